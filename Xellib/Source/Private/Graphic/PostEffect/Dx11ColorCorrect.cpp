#include "Xellib/Source/Private/Graphic/PostEffect/Dx11ColorCorrect.h"

#include "Xellib/Source/Private/Graphic/PostEffect/PostEffectPass.h"
#include "Xellib/Source/System/HashName.h"

namespace Xellib {

struct Dx11ColorCorrect::Work {
    std::int32_t width = 0;
    std::int32_t height = 0;
    float factors[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

Dx11ColorCorrect* Dx11ColorCorrect::getInstance() {
    return &Xellib::Singleton<Dx11ColorCorrect>::instance();
}

Dx11ColorCorrect::Dx11ColorCorrect() = default;
Dx11ColorCorrect::~Dx11ColorCorrect() = default;

void Dx11ColorCorrect::setup(std::int32_t width, std::int32_t height) {
    _work = std::make_unique<Work>();
    _work->width = width;
    _work->height = height;
}

void Dx11ColorCorrect::release() {}

void Dx11ColorCorrect::create() {
    _created = 1;
}

void Dx11ColorCorrect::resize(std::int32_t width, std::int32_t height) {
    if (_work) {
        _work->width = width;
        _work->height = height;
    }
}

void Dx11ColorCorrect::apply(const ColorTarget* source, const ColorTarget* destination) {
    if (!isActive() || !_work) {
        return;
    }
    PostEffectPass::setFloat4(hashName("Color"), _work->factors);
    PostEffectPass::run(shaderCode("CLCR"), source, destination);
}

} // namespace Xellib
