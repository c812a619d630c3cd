#pragma once

#include <cstdint>
#include <memory>

#include "Xellib/Source/Graphic/PostEffectBase.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

class ColorTarget;
class DepthTarget;

// Gamma correction, used by the manager's end of frame to present. Main (drawing) thread only.
class Dx11GammaCorrect final : public PostEffectBase {
public:
    static Dx11GammaCorrect* getInstance();
    ~Dx11GammaCorrect() override;
    const char* getClassName() const override { return "Dx11GammaCorrect"; }
    void setup(std::int32_t width, std::int32_t height) override;
    void release() override;
    void create() override;
    void resize(std::int32_t width, std::int32_t height) override;
    void apply(const ColorTarget* source, const ColorTarget* destination);
    // The gamma pass into whatever target is bound.
    void applyToBound(const ColorTarget* source, bool flip);
    void setMode(std::int32_t mode);
    void setMask(bool r, bool g, bool b, bool a);

private:
    friend class Xellib::Singleton<Dx11GammaCorrect>;
    Dx11GammaCorrect();

    struct Work;
    std::unique_ptr<Work> _work; // made by setup
};

} // namespace Xellib
