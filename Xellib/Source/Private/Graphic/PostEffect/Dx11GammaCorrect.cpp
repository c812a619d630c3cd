#include "Xellib/Source/Private/Graphic/PostEffect/Dx11GammaCorrect.h"

#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Private/Graphic/PostEffect/PostEffectPass.h"
#include "Xellib/Source/System/HashName.h"

namespace Xellib {

struct Dx11GammaCorrect::Work {
    std::int32_t mode = 0;
    float mask[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

Dx11GammaCorrect* Dx11GammaCorrect::getInstance() {
    return &Xellib::Singleton<Dx11GammaCorrect>::instance();
}

Dx11GammaCorrect::Dx11GammaCorrect() = default;
Dx11GammaCorrect::~Dx11GammaCorrect() = default;

void Dx11GammaCorrect::setup(std::int32_t, std::int32_t) {
    _work = std::make_unique<Work>();
}

void Dx11GammaCorrect::release() {}

void Dx11GammaCorrect::create() {
    _created = 1;
}

void Dx11GammaCorrect::resize(std::int32_t, std::int32_t) {}

void Dx11GammaCorrect::apply(const ColorTarget* source, const ColorTarget* destination) {
    if (!isActive()) {
        return;
    }
    PostEffectRenderer* renderer = PostEffectRenderer::getInstance();
    renderer->setTargets(nullptr, 0, nullptr);
    renderer->bindTarget(destination, nullptr);
    applyToBound(source, false);
}

void Dx11GammaCorrect::applyToBound(const ColorTarget* source, bool flip) {
    if (!_work) {
        return;
    }
    const float param[4] = {_work->mode == 1 ? 2.2f : 0.45454544f, 0.0f, 0.0f, 0.0f};
    PostEffectPass::setFloat4(hashName("PostEffectParam"), param);
    PostEffectPass::setFloat4(hashName("PostEffectMask"), _work->mask);
    PostEffectPass::setPlainState();
    PostEffectRenderer::getInstance()->copyTexture(PostEffectRenderer::textureOf(source),
                                                   static_cast<std::int32_t>(shaderCode("GMMC")), flip);
}

void Dx11GammaCorrect::setMode(std::int32_t mode) {
    if (_work) {
        _work->mode = mode;
    }
}

void Dx11GammaCorrect::setMask(bool r, bool g, bool b, bool a) {
    if (_work) {
        _work->mask[0] = r ? 1.0f : 0.0f;
        _work->mask[1] = g ? 1.0f : 0.0f;
        _work->mask[2] = b ? 1.0f : 0.0f;
        _work->mask[3] = a ? 1.0f : 0.0f;
    }
}

} // namespace Xellib
