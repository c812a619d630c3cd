#pragma once

#include <cstdint>
#include <memory>

#include "Xellib/Source/Graphic/PostEffectBase.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

class ColorTarget;
class DepthTarget;

// Glow from a six-level pyramid of blurred, successively halved images. Main (drawing) thread only.
class Dx11ScaleBufferBloom final : public PostEffectBase {
public:
    static Dx11ScaleBufferBloom* getInstance();
    ~Dx11ScaleBufferBloom() override;
    const char* getClassName() const override { return "Dx11ScaleBufferBloom"; }
    void setup(std::int32_t width, std::int32_t height) override;
    void release() override;
    void create() override;
    void resize(std::int32_t width, std::int32_t height) override;
    static constexpr int kLevels = 6;
    void apply(const ColorTarget* source, const ColorTarget* destination);
    void setWeightX(float value);
    float getWeightX() const;
    void setSpareValue(float value);
    float getSpareValue() const;
    void setWeightY(float value);
    float getWeightY() const;
    void setWeightZ(float value);
    float getWeightZ() const;
    void setWeightW(float value);
    float getWeightW() const;
    // Level k's A or B target (k below kLevels).
    const ColorTarget* getLevel(int k, bool second) const;

private:
    friend class Xellib::Singleton<Dx11ScaleBufferBloom>;
    Dx11ScaleBufferBloom();

    struct Work;
    std::unique_ptr<Work> _work; // made by setup
};

} // namespace Xellib
