/*
 * Redraws the source into the destination through a distortion shader that gets the frame's aspect
 * ratio as a parameter. Setup and resize both go through Work::setSize, which keeps the size and
 * the aspect in step, and apply uploads the four parameters and picks one of two shaders by mode.
 * Without Work, apply does nothing and getAspect returns the default ratio.
 */
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11LensDistortion.h"

#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Private/Graphic/PostEffect/PostEffectPass.h"
#include "Xellib/Source/System/HashName.h"

namespace Xellib {

struct Dx11LensDistortion::Work {
    std::int32_t mode = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    float param[4] = {0.0f, 0.0f, 1.7777770f, 1.0f}; // the third is the aspect
    std::uint32_t paramHash = hashName("PostEffectParam");

    void setSize(std::int32_t w, std::int32_t h) {
        width = w;
        height = h;
        // Mode has to be set before this runs, since it decides which way the ratio goes: 1920 by
        // 1080 gives 1.778, or 0.5625 in mode 1. The casts keep the fraction that integer division
        // would drop.
        param[2] = mode == 1 ? static_cast<float>(h) / static_cast<float>(w)
                             : static_cast<float>(w) / static_cast<float>(h);
    }
};

Dx11LensDistortion* Dx11LensDistortion::getInstance() {
    return &Xellib::Singleton<Dx11LensDistortion>::instance();
}

Dx11LensDistortion::Dx11LensDistortion() = default;
Dx11LensDistortion::~Dx11LensDistortion() = default;

void Dx11LensDistortion::setup(std::int32_t width, std::int32_t height) {
    _work = std::make_unique<Work>();
    _work->setSize(width, height);
}

void Dx11LensDistortion::release() {}

void Dx11LensDistortion::create() {
    _created = 1;
}

void Dx11LensDistortion::resize(std::int32_t width, std::int32_t height) {
    if (_work) {
        _work->setSize(width, height);
    }
}

float Dx11LensDistortion::getAspect() const {
    return _work ? _work->param[2] : 1.7777770f;
}

void Dx11LensDistortion::apply(const ColorTarget* source, const ColorTarget* destination) {
    if (!isActive() || !_work) {
        return;
    }
    PostEffectPass::setFloat4(_work->paramHash, _work->param);
    PostEffectPass::setPlainState();
    PostEffectPass::clampSampler(0);
    PostEffectPass::bindSourceAndTarget(source, destination);
    // The same mode test as in setSize, so the shader and the direction of the ratio match.
    PostEffectRenderer::getInstance()->drawFullScreen(_work->mode == 1 ? shaderCode("LDTV")
                                                                       : shaderCode("LDTH"));
}

} // namespace Xellib
