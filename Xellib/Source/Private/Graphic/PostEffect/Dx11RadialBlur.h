#pragma once

#include <cstdint>
#include <memory>

#include "Xellib/Source/Graphic/PostEffectBase.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

class ColorTarget;
class DepthTarget;
class Camera;

// A transient zoom blur around a screen point that fades out by itself. The manager decays it on the
// Update thread; the rest runs on the drawing thread.
class Dx11RadialBlur final : public PostEffectBase {
public:
    static Dx11RadialBlur* getInstance();
    ~Dx11RadialBlur() override;
    const char* getClassName() const override { return "Dx11RadialBlur"; }
    void setup(std::int32_t width, std::int32_t height) override;
    void release() override;
    void create() override;
    void resize(std::int32_t width, std::int32_t height) override;
    void apply(const ColorTarget* source, const ColorTarget* destination);
    // Update thread.
    void decay(float frames);
    bool isBlurring() const;
    // Fractions of the screen, clamped to -0.2 .. 1.2 of it.
    void setCenter(float x, float y);
    void setCenterFromWorld(float x, float y, float z, const Camera* camera);
    void start(float strength, float duration);
    void setStoredValue(float value);
    void setPassCount(std::uint32_t count);
    float getStrength() const;
    float getCenterX() const;
    float getCenterY() const;
    std::uint32_t getPassCount() const;
    const ColorTarget* getTarget(int index) const;

private:
    friend class Xellib::Singleton<Dx11RadialBlur>;
    Dx11RadialBlur();

    struct Work;
    std::unique_ptr<Work> _work; // made by setup
};

} // namespace Xellib
