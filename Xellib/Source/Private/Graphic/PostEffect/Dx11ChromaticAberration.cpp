#include "Xellib/Source/Private/Graphic/PostEffect/Dx11ChromaticAberration.h"

#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Private/Graphic/PostEffect/PostEffectPass.h"
#include "Xellib/Source/System/HashName.h"

namespace Xellib {

struct Dx11ChromaticAberration::Work {
    std::int32_t mode = 0;
    float param[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::uint32_t paramHash = hashName("PostEffectParam");
};

Dx11ChromaticAberration* Dx11ChromaticAberration::getInstance() {
    return &Xellib::Singleton<Dx11ChromaticAberration>::instance();
}

Dx11ChromaticAberration::Dx11ChromaticAberration() = default;
Dx11ChromaticAberration::~Dx11ChromaticAberration() = default;

void Dx11ChromaticAberration::setup(std::int32_t, std::int32_t) {
    _work = std::make_unique<Work>();
}

void Dx11ChromaticAberration::release() {}

void Dx11ChromaticAberration::create() {
    _created = 1;
}

void Dx11ChromaticAberration::resize(std::int32_t, std::int32_t) {}

void Dx11ChromaticAberration::apply(const ColorTarget* source, const ColorTarget* destination) {
    if (!isActive() || !_work) {
        return;
    }
    const ShaderCode code = _work->mode == 1   ? shaderCode("CAS5")
                            : _work->mode == 2 ? shaderCode("CAS7")
                                               : shaderCode("CAS3");
    PostEffectPass::setFloat4(_work->paramHash, _work->param);
    PostEffectPass::setPlainState();
    PostEffectPass::clampSampler(0);
    PostEffectPass::bindSourceAndTarget(source, destination);
    PostEffectRenderer::getInstance()->drawFullScreen(code);
}

} // namespace Xellib
