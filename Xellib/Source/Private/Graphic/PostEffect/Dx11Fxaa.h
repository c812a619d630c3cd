#pragma once

#include <cstdint>
#include <memory>

#include "Xellib/Source/Graphic/PostEffectBase.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

class ColorTarget;
class DepthTarget;

// Single-pass anti-aliasing. Main (drawing) thread only.
class Dx11Fxaa final : public PostEffectBase {
public:
    static Dx11Fxaa* getInstance();
    ~Dx11Fxaa() override;
    const char* getClassName() const override { return "Dx11Fxaa"; }
    void setup(std::int32_t width, std::int32_t height) override;
    void release() override;
    void create() override;
    void resize(std::int32_t width, std::int32_t height) override;
    void apply(const ColorTarget* source, const ColorTarget* destination);

private:
    friend class Xellib::Singleton<Dx11Fxaa>;
    Dx11Fxaa();

    struct Work;
    std::unique_ptr<Work> _work; // made by setup
};

} // namespace Xellib
