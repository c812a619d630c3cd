#include "Xellib/Source/Private/Graphic/PostEffect/Dx11DepthOfField.h"

#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11GaussianBlur.h"
#include "Xellib/Source/Private/Graphic/PostEffect/PostEffectPass.h"
#include "Xellib/Source/System/HashName.h"

namespace Xellib {

struct Dx11DepthOfField::Work {
    std::int32_t width = 0;
    std::int32_t height = 0;
    float focus[4] = {5.0f, 100.0f, 500.0f, 5000.0f};
    float projection[4] = {1.0f, 8500.0f, 1.0f, 0.0f}; // near, far
    std::uint8_t mode = 0;
    ColorTarget target; // the blurred copy
};

Dx11DepthOfField* Dx11DepthOfField::getInstance() {
    return &Xellib::Singleton<Dx11DepthOfField>::instance();
}

Dx11DepthOfField::Dx11DepthOfField() = default;
Dx11DepthOfField::~Dx11DepthOfField() = default;

void Dx11DepthOfField::setup(std::int32_t width, std::int32_t height) {
    _work = std::make_unique<Work>();
    _work->width = width;
    _work->height = height;
    PostEffectPass::sizeTarget(_work->target, width, height);
}

void Dx11DepthOfField::release() {
    if (_work) {
        _work->target.release();
    }
}

void Dx11DepthOfField::create() {
    if (!_work) {
        return;
    }
    _work->target.create();
    _created = 1;
}

void Dx11DepthOfField::resize(std::int32_t width, std::int32_t height) {
    if (!_work) {
        return;
    }
    if (PostEffectPass::takeWeightedSize(_work->width, _work->height, width, height, _weight)) {
        PostEffectPass::resizeTarget(_work->target, _work->width, _work->height);
    }
}

const ColorTarget* Dx11DepthOfField::getTarget() const {
    return _work ? &_work->target : nullptr;
}

void Dx11DepthOfField::apply(const ColorTarget* source, const DepthTarget* depth,
                             const ColorTarget* destination) {
    if (!isActive() || !_work) {
        return;
    }
    Work& w = *_work;
    Dx11GaussianBlur* blur = Dx11GaussianBlur::getInstance();
    const bool blurWasEnabled = blur->isEnabled();
    blur->setEnabled(true);
    blur->blur(source, &w.target);

    const float range = w.projection[1] - w.projection[0];
    const float focus[4] = {w.focus[0] / range, w.focus[1] / range, w.focus[2] / range, w.focus[3] / range};
    PostEffectPass::setFloat4(hashName("Focus"), focus);
    PostEffectPass::setFloat4(hashName("Projection"), w.projection);
    PostEffectPass::setPlainState();
    PostEffectRenderer* renderer = PostEffectRenderer::getInstance();
    PostEffectPass::bindSourceAndTarget(source, destination);
    PostEffectRenderer::bindTexture(&w.target, 1);
    PostEffectRenderer::bindTexture(depth, 2);
    renderer->drawFullScreen(w.mode != 0 ? shaderCode("DOF1") : shaderCode("DOF0"));
    for (int slot = 0; slot < 3; ++slot) {
        renderer->unbindTexture(slot);
    }
    blur->setEnabled(blurWasEnabled);
}

} // namespace Xellib
