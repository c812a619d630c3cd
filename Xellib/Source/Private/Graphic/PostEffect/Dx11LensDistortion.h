/*
 * Declares the singleton lens distortion effect, whose size, mode and shader parameters sit in a
 * Work known only to the .cpp.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "Xellib/Source/Graphic/PostEffectBase.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

class ColorTarget;
class DepthTarget;

// Barrel distortion of the frame. Main (drawing) thread only.
class Dx11LensDistortion final : public PostEffectBase {
public:
    static Dx11LensDistortion* getInstance();
    // Kept out of line because Work is incomplete here and unique_ptr needs the full type to
    // delete it.
    ~Dx11LensDistortion() override;
    const char* getClassName() const override { return "Dx11LensDistortion"; }
    void setup(std::int32_t width, std::int32_t height) override;
    void release() override;
    void create() override;
    void resize(std::int32_t width, std::int32_t height) override;
    void apply(const ColorTarget* source, const ColorTarget* destination);
    float getAspect() const;

private:
    friend class Xellib::Singleton<Dx11LensDistortion>;
    Dx11LensDistortion();

    struct Work;
    std::unique_ptr<Work> _work; // made by setup
};

} // namespace Xellib
