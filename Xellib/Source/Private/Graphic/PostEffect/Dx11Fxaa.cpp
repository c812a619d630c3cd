#include "Xellib/Source/Private/Graphic/PostEffect/Dx11Fxaa.h"

#include "Xellib/Source/Private/Graphic/PostEffect/PostEffectPass.h"

namespace Xellib {

struct Dx11Fxaa::Work {
    std::int32_t width = 1920;
    std::int32_t height = 1080;
};

Dx11Fxaa* Dx11Fxaa::getInstance() {
    return &Xellib::Singleton<Dx11Fxaa>::instance();
}

Dx11Fxaa::Dx11Fxaa() : _work(std::make_unique<Work>()) {}
Dx11Fxaa::~Dx11Fxaa() = default;

void Dx11Fxaa::setup(std::int32_t width, std::int32_t height) {
    _work = std::make_unique<Work>();
    _work->width = width;
    _work->height = height;
}

void Dx11Fxaa::release() {}

void Dx11Fxaa::create() {
    _created = 1;
}

void Dx11Fxaa::resize(std::int32_t width, std::int32_t height) {
    _work->width = width;
    _work->height = height;
}

void Dx11Fxaa::apply(const ColorTarget* source, const ColorTarget* destination) {
    if (isActive()) {
        // The renderer's screen size constants are all the shader needs.
        PostEffectPass::run(shaderCode("FXA0"), source, destination);
    }
}

} // namespace Xellib
