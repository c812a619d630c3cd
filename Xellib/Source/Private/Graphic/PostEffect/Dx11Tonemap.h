#pragma once

#include <cstdint>
#include <memory>

#include "Xellib/Source/Graphic/PostEffectBase.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

class ColorTarget;
class DepthTarget;

// Exposure with a value that adapts a little every frame: the post-effect manager moves it on the Update
// thread, apply reads it on the drawing thread; everything else runs on the drawing thread.
class Dx11Tonemap final : public PostEffectBase {
public:
    static Dx11Tonemap* getInstance();
    ~Dx11Tonemap() override;
    const char* getClassName() const override { return "Dx11Tonemap"; }
    void setup(std::int32_t width, std::int32_t height) override;
    void release() override;
    void create() override;
    void resize(std::int32_t width, std::int32_t height) override;
    void apply(const ColorTarget* source, const ColorTarget* destination);
    float getTargetExposure() const;
    float getCurrentExposure() const;
    // One adaptation step: current moves 1% of the way toward the target. Update thread.
    void adapt();
    void setValues(float b, float c, float d);

private:
    friend class Xellib::Singleton<Dx11Tonemap>;
    Dx11Tonemap();

    struct Work;
    std::unique_ptr<Work> _work; // made by setup
};

} // namespace Xellib
