#include "Xellib/Source/Private/Graphic/PostEffect/Dx11Bloom.h"

#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11GaussianBlur.h"
#include "Xellib/Source/Private/Graphic/PostEffect/PostEffectPass.h"
#include "Xellib/Source/System/HashName.h"

namespace Xellib {

struct Dx11Bloom::Work {
    std::int32_t width = 0;
    std::int32_t height = 0;
    float spareValue = 0.8f; // kept for whoever reads it back; the passes do not use it
    float brightPass = 0.95f;
    ColorTarget a;
    ColorTarget b;
};

Dx11Bloom* Dx11Bloom::getInstance() {
    return &Xellib::Singleton<Dx11Bloom>::instance();
}

Dx11Bloom::Dx11Bloom() = default;
Dx11Bloom::~Dx11Bloom() = default;

void Dx11Bloom::setup(std::int32_t width, std::int32_t height) {
    _work = std::make_unique<Work>();
    _work->width = width;
    _work->height = height;
    PostEffectPass::sizeTarget(_work->a, width, height);
    PostEffectPass::sizeTarget(_work->b, width, height);
}

void Dx11Bloom::release() {
    if (_work) {
        _work->a.release();
        _work->b.release();
    }
}

void Dx11Bloom::create() {
    if (!_work) {
        return;
    }
    _work->a.create();
    _work->b.create();
    _created = 1;
}

void Dx11Bloom::resize(std::int32_t width, std::int32_t height) {
    if (!_work || (width == _work->width && height == _work->height)) {
        return;
    }
    _work->width = width;
    _work->height = height;
    PostEffectPass::resizeTarget(_work->a, width, height);
    PostEffectPass::resizeTarget(_work->b, width, height);
}

void Dx11Bloom::apply(const ColorTarget* source, const ColorTarget* destination) {
    if (!isActive() || !_work) {
        return;
    }
    PostEffectRenderer* renderer = PostEffectRenderer::getInstance();
    Dx11GaussianBlur* blur = Dx11GaussianBlur::getInstance();
    const ShaderCode copy = shaderCode("PECP");
    if (!blur->isActive()) {
        PostEffectPass::run(copy, source, destination);
        return;
    }
    renderer->clearTarget(&_work->a, 0.0f, 0.0f, 0.0f, 1.0f);
    renderer->clearTarget(&_work->b, 0.0f, 0.0f, 0.0f, 1.0f);

    const float bright[4] = {_work->brightPass, 0.0f, 0.0f, 0.0f};
    PostEffectPass::setFloat4(hashName("Color"), bright);
    PostEffectPass::setBlendState(0);
    PostEffectPass::bindSourceAndTarget(source, &_work->a);
    renderer->drawFullScreen(shaderCode("HILM"));

    blur->blurHorizontal(&_work->a, &_work->b);
    blur->blurVertical(&_work->b, &_work->a);

    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    PostEffectPass::setFloat4(hashName("Color"), white);
    PostEffectPass::run(copy, source, destination);

    // The blurred bright parts added over the copy.
    PostEffectPass::setBlendState(1);
    PostEffectRenderer::bindTexture(&_work->a, 0);
    renderer->drawFullScreen(copy);

    RenderState::Description& pending = RenderState::getInstance()->pending();
    pending.blendEnable = 0;
    pending.blendMode = 0;
}

void Dx11Bloom::setSpareValue(float value) {
    if (_work) {
        _work->spareValue = value;
    }
}

float Dx11Bloom::getSpareValue() const {
    return _work ? _work->spareValue : 0.8f;
}

void Dx11Bloom::setBlurSigma(float sigma) {
    Dx11GaussianBlur::getInstance()->setSigma(sigma);
}

float Dx11Bloom::getBlurSigma() const {
    return Dx11GaussianBlur::getInstance()->getSigma();
}

void Dx11Bloom::setBrightPassValue(float value) {
    if (_work) {
        _work->brightPass = value;
    }
}

float Dx11Bloom::getBrightPassValue() const {
    return _work ? _work->brightPass : 0.95f;
}

} // namespace Xellib
