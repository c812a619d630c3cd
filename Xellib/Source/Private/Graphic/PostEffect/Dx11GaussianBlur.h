#pragma once

#include <cstdint>
#include <memory>

#include "Xellib/Source/Graphic/PostEffectBase.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

class ColorTarget;
class DepthTarget;

// Separable Gaussian blur, a tool of the other effects and the shadow maps. Switches itself on when
// created. Main (drawing) thread only.
class Dx11GaussianBlur final : public PostEffectBase {
public:
    static Dx11GaussianBlur* getInstance();
    ~Dx11GaussianBlur() override;
    const char* getClassName() const override { return "Dx11GaussianBlur"; }
    void setup(std::int32_t width, std::int32_t height) override;
    void release() override;
    void create() override;
    void resize(std::int32_t width, std::int32_t height) override;
    void setSigma(float sigma);
    float getSigma() const;
    void setPassValue(float value);
    float getPassValue() const;
    // Each pass only while active.
    void blurHorizontal(const ColorTarget* source, const ColorTarget* destination);
    void blurVertical(const ColorTarget* source, const ColorTarget* destination);
    // Horizontal into the internal target, then vertical into the destination.
    void blur(const ColorTarget* source, const ColorTarget* destination);
    // The eight weights of the last pass (sum one half).
    const float* getWeights() const;
    std::int32_t getWidth() const;
    std::int32_t getHeight() const;

private:
    friend class Xellib::Singleton<Dx11GaussianBlur>;
    Dx11GaussianBlur();

    struct Work;
    std::unique_ptr<Work> _work; // made by setup
};

} // namespace Xellib
