/*
 * Declares the singleton effect that corrects hue, saturation and value in one pass, with its
 * state hidden behind a pointer to Work.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "Xellib/Source/Graphic/PostEffectBase.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

class ColorTarget;
class DepthTarget;

// Hue, saturation and value correction. Main (drawing) thread only.
class Dx11HsvCorrect final : public PostEffectBase {
public:
    static Dx11HsvCorrect* getInstance();
    // Defined in the .cpp, because unique_ptr can only destroy Work where that type is complete.
    ~Dx11HsvCorrect() override;
    const char* getClassName() const override { return "Dx11HsvCorrect"; }
    void setup(std::int32_t width, std::int32_t height) override;
    void release() override;
    void create() override;
    void resize(std::int32_t width, std::int32_t height) override;
    void apply(const ColorTarget* source, const ColorTarget* destination);
    void setHsv(float hue, float saturation, float value);
    float getHue() const;
    float getSaturation() const;
    float getValue() const;

private:
    // The constructor is private, so the singleton holder needs this to build the instance.
    friend class Xellib::Singleton<Dx11HsvCorrect>;
    Dx11HsvCorrect();

    struct Work;
    std::unique_ptr<Work> _work; // made by setup
};

} // namespace Xellib
