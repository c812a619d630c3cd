#include "Xellib/Source/Private/Graphic/PostEffect/Dx11ColorGrading.h"

#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/Private/Graphic/PostEffect/PostEffectPass.h"
#include "Xellib/Source/System/HashName.h"

namespace Xellib {

struct Dx11ColorGrading::Work {
    std::int32_t width = 0;
    std::int32_t height = 0;
    const Texture* texture = nullptr;
    std::int32_t a = -1;
    std::int32_t b = -1;
    std::int32_t c = -1;
    std::int32_t d = -1;
    float blend = 0.0f;
};

Dx11ColorGrading* Dx11ColorGrading::getInstance() {
    return &Xellib::Singleton<Dx11ColorGrading>::instance();
}

Dx11ColorGrading::Dx11ColorGrading() = default;
Dx11ColorGrading::~Dx11ColorGrading() = default;

void Dx11ColorGrading::setup(std::int32_t width, std::int32_t height) {
    _work = std::make_unique<Work>();
    _work->width = width;
    _work->height = height;
}

void Dx11ColorGrading::release() {
    if (_work) {
        _work->texture = nullptr;
    }
}

void Dx11ColorGrading::create() {
    _created = 1;
}

void Dx11ColorGrading::resize(std::int32_t width, std::int32_t height) {
    if (_work) {
        _work->width = width;
        _work->height = height;
    }
}

void Dx11ColorGrading::setLookup(const Texture* texture, std::int32_t a, std::int32_t b, std::int32_t c,
                                 std::int32_t d, float blend) {
    if (_work) {
        _work->texture = texture;
        _work->a = a;
        _work->b = b;
        _work->c = c;
        _work->d = d;
        _work->blend = blend;
    }
}

void Dx11ColorGrading::apply(const ColorTarget* source, const ColorTarget* destination) {
    if (!isActive() || !_work) {
        return;
    }
    const Work& w = *_work;
    const float color[4] = {w.blend, w.blend, w.blend, w.blend};
    PostEffectPass::setFloat4(hashName("Color"), color);
    PostEffectRenderer* renderer = PostEffectRenderer::getInstance();
    renderer->setTargets(nullptr, 0, nullptr);
    renderer->bindTarget(destination, nullptr);

    RenderState* state = RenderState::getInstance();
    RenderState::Description& pending = state->pending();
    pending.blendEnable = 0;
    pending.depthEnable = 0;
    pending.depthWrite = 0;
    pending.cullMode = 0;
    for (std::size_t slot = 0; slot < 6; ++slot) {
        RenderState::Sampler& sampler = pending.samplers[slot];
        sampler.mipFilter = 2;
        sampler.filter = 1;
        sampler.addressU = 2;
        sampler.addressV = 2;
        sampler.addressW = 2;
    }

    const bool hasA = w.a != -1;
    const bool hasB = w.b != -1;
    const bool hasC = w.c != -1;
    const bool hasD = w.d != -1;
    const int key = (hasA ? 1 : 0) + (hasC ? 2 : 0) + (hasB ? 4 : 0) + (hasD ? 8 : 0);
    struct Binding {
        std::int32_t slot;
        std::int32_t index;
    };
    ShaderCode pass = 0;
    Binding bindings[4] = {};
    int count = 0;
    switch (key) {
    case 1:
    case 9:
        pass = shaderCode("CLG4");
        bindings[count++] = {1, w.a};
        break;
    case 2:
    case 6:
        pass = shaderCode("CLG2");
        bindings[count++] = {1, w.c};
        break;
    case 3:
    case 7:
    case 11:
        if (w.a != w.c) {
            pass = shaderCode("CLG6");
            bindings[count++] = {1, w.a};
            bindings[count++] = {2, w.c};
        } else {
            pass = shaderCode("CLG0");
            bindings[count++] = {1, w.c};
        }
        break;
    case 5:
    case 13:
        pass = shaderCode("CLG5");
        bindings[count++] = {1, w.a};
        bindings[count++] = {3, w.b};
        break;
    case 10:
    case 14:
        pass = shaderCode("CLG3");
        bindings[count++] = {1, w.c};
        bindings[count++] = {3, w.d};
        break;
    case 15:
        if (w.a == w.c && w.b == w.d) {
            pass = shaderCode("CLG1");
            bindings[count++] = {1, w.c};
            bindings[count++] = {3, w.d};
        } else {
            pass = shaderCode("CLG7");
            bindings[count++] = {1, w.a};
            bindings[count++] = {2, w.c};
            bindings[count++] = {3, w.b};
            bindings[count++] = {4, w.d};
        }
        break;
    default:
        break;
    }
    // Neither A nor C set, or nothing to look up in: a plain copy.
    if (pass == 0 || w.texture == nullptr) {
        renderer->copyTexture(PostEffectRenderer::textureOf(source),
                              static_cast<std::int32_t>(shaderCode("PECP")), false);
        return;
    }
    PostEffectRenderer::bindTexture(source, 0);
    for (int i = 0; i < count; ++i) {
        w.texture->bind(bindings[i].index, bindings[i].slot);
    }
    renderer->drawFullScreen(pass);
}

} // namespace Xellib
