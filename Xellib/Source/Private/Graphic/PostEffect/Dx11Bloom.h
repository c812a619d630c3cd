#pragma once

#include <cstdint>
#include <memory>

#include "Xellib/Source/Graphic/PostEffectBase.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

class ColorTarget;
class DepthTarget;

// Bright pass, Gaussian blur and additive composite. Main (drawing) thread only.
class Dx11Bloom final : public PostEffectBase {
public:
    static Dx11Bloom* getInstance();
    ~Dx11Bloom() override;
    const char* getClassName() const override { return "Dx11Bloom"; }
    void setup(std::int32_t width, std::int32_t height) override;
    void release() override;
    void create() override;
    void resize(std::int32_t width, std::int32_t height) override;
    void apply(const ColorTarget* source, const ColorTarget* destination);
    void setSpareValue(float value);
    float getSpareValue() const;
    // Forwarded to the Gaussian blur.
    void setBlurSigma(float sigma);
    float getBlurSigma() const;
    void setBrightPassValue(float value);
    float getBrightPassValue() const;

private:
    friend class Xellib::Singleton<Dx11Bloom>;
    Dx11Bloom();

    struct Work;
    std::unique_ptr<Work> _work; // made by setup
};

} // namespace Xellib
