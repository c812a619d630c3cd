#pragma once

#include <cstdint>
#include <memory>

#include "Xellib/Source/Graphic/PostEffectBase.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

class ColorTarget;
class DepthTarget;

// Three-pass morphological anti-aliasing with two lookup textures read once from disk. Without them
// the effect stays off. Main (drawing) thread only.
class Dx11Smaa final : public PostEffectBase {
public:
    static Dx11Smaa* getInstance();
    ~Dx11Smaa() override;
    const char* getClassName() const override { return "Dx11Smaa"; }
    void setup(std::int32_t width, std::int32_t height) override;
    void release() override;
    void create() override;
    void resize(std::int32_t width, std::int32_t height) override;
    void apply(const ColorTarget* source, const ColorTarget* destination);
    const ColorTarget* getEdges() const;
    const ColorTarget* getBlendWeights() const;

private:
    friend class Xellib::Singleton<Dx11Smaa>;
    Dx11Smaa();

    struct Work;
    std::unique_ptr<Work> _work; // made by setup
};

} // namespace Xellib
