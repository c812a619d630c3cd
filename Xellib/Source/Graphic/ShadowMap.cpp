/*
 * Renders the light's shadow map into an offscreen colour and depth target and hands both to later
 * draws as textures. Beginning a pass frees the texture slots, binds and clears the targets and
 * saves the screen size; ending it restores that size and the scene target and fills the slots
 * again, so the two calls must come in pairs. The variance kind blurs its colour target before the
 * pass ends. ShadowMap forwards to one implementation, which setup replaces, and the passes work
 * through shared renderer singletons.
 */
#include "Xellib/Source/Graphic/ShadowMap.h"

#include <array>
#include <cstring>

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/DepthTarget.h"
#include "Xellib/Source/Graphic/PostEffectManager.h"
#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11GaussianBlur.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

namespace {

// Two 32-bit float channels.
constexpr std::uint32_t kShadowColourFormat = 202;
constexpr std::int32_t kTexturedVertex = 2;
constexpr std::int32_t kTriangleStrip = 5;

// Null while there is no current swap chain; callers have to check.
ID3D11DeviceContext* shadowContext() {
    SwapChain* chain = getCurrentSwapChain();
    return chain != nullptr ? chain->getContext() : nullptr;
}

// create takes no arguments, so format and size must be set before it.
std::unique_ptr<ColorTarget> makeColourTarget(std::uint32_t width, std::uint32_t height) {
    auto target = std::make_unique<ColorTarget>();
    target->setFormat(kShadowColourFormat);
    target->setSize(width, height);
    target->create();
    return target;
}

// Must get the same size as the colour target, since Direct3D 11 requires views bound together to
// match.
std::unique_ptr<DepthTarget> makeDepthTarget(std::uint32_t width, std::uint32_t height) {
    auto target = std::make_unique<DepthTarget>();
    target->setSize(width, height);
    target->create();
    return target;
}

} // namespace

void drawTargetToScreen(RenderTarget* target, float x, float y, float width, float height) {
    struct Vertex {
        float position[3];
        float colour[4];
        float uv[2];
    };
    // Three position, four colour and two uv floats: 12 + 16 + 8 bytes with no padding.
    static_assert(sizeof(Vertex) == 36);
    // Maps the virtual screen to clip space, with y flipped because it grows downwards on screen.
    // A 480x270 rectangle at (0, 0) gives x from -1 to -0.5 and y from 1 to 0.5.
    const float x0 = 2.0f * x / 1920.0f - 1.0f;
    const float y0 = -(2.0f * y / 1080.0f - 1.0f);
    const float x1 = 2.0f * (x + width) / 1920.0f - 1.0f;
    const float y1 = -(2.0f * (y + height) / 1080.0f - 1.0f);
    const std::array<Vertex, 4> vertices{{{{x0, y0, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f}},
                                          {{x1, y0, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.0f}},
                                          {{x0, y1, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 1.0f}},
                                          {{x1, y1, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f}}}};
    // Nothing here turns depth testing back on, so a later draw that needs it must set it.
    RenderState::getInstance()->pending().depthEnable = 0;
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    Render2D* batcher = Render2D::getInstance();
    batcher->clearTextures();
    batcher->setTexture(target != nullptr ? target->getTexture() : nullptr, 0);
    batcher->setColor(kWhite);
    batcher->draw(vertices.data(), 4, kTexturedVertex, kTriangleStrip, shaderCode("2D00"));
    // The targets go with their shadow map: the batcher keeps no pointer to one.
    batcher->setTexture(nullptr, -1);
}

void bindShadowTexture(RenderTarget* target, std::int32_t slot) {
    // The slot indexes the sampler array, so one outside it changes neither sampler nor texture.
    if (slot < 0 || slot >= RenderState::kSamplerCount) {
        return;
    }
    RenderState::Sampler& sampler =
        RenderState::getInstance()->pending().samplers[static_cast<std::size_t>(slot)];
    sampler.mipFilter = 2;
    sampler.filter = 3;
    sampler.spare0 = 3;
    sampler.addressU = 2;
    sampler.addressV = 2;
    sampler.addressW = 2;
    // Without a texture the sampler settings above still apply, but the slot's texture is left
    // alone.
    if (Texture* texture = target != nullptr ? target->getTexture() : nullptr) {
        texture->bind(0, slot);
    }
}

// ---- ShadowMap::Impl -----------------------------------------------------------------------------

ShadowMap::Impl::Impl(const ShadowMapDesc& desc)
    : _width(desc.width), _height(desc.height), _reserved(desc.reserved), _variance(desc.variance) {}

ShadowMap::Impl::~Impl() = default;

void ShadowMap::Impl::beginPass(ColorTarget& colour, DepthTarget& depth) {
    PostEffectRenderer* renderer = PostEffectRenderer::getInstance();
    // The last pass left these targets bound as textures, and Direct3D 11 does not allow a
    // resource to be read and rendered to at once.
    renderer->unbindTexture(_depthSlot);
    renderer->unbindTexture(_colourSlot);
    ID3D11DeviceContext* c = shadowContext();
    ID3D11RenderTargetView* view = colour.getViews()->current();
    if (c != nullptr) {
        c->OMSetRenderTargets(1, &view, depth.getView());
    }
    const PostEffectManager* manager = PostEffectManager::getInstance();
    // Saved even without a device context, so that endPass always has the matching size to
    // restore.
    _savedWidth = manager->getWidth();
    _savedHeight = manager->getHeight();
    renderer->setScreenSize(static_cast<std::int32_t>(_width), static_cast<std::int32_t>(_height));
    if (c == nullptr) {
        return;
    }
    // Texels that nothing is drawn into keep 100, well past the depth buffer's clear value of 1.
    static constexpr float kFar[4] = {100.0f, 100.0f, 100.0f, 100.0f};
    if (view != nullptr) {
        c->ClearRenderTargetView(view, kFar);
    }
    if (depth.getView() != nullptr) {
        c->ClearDepthStencilView(depth.getView(), D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0);
    }
}

void ShadowMap::Impl::endPass(ColorTarget& colour, DepthTarget& depth) {
    PostEffectRenderer::getInstance()->setScreenSize(_savedWidth, _savedHeight);
    // Has to come before the textures are bound: while the shadow targets are still outputs,
    // Direct3D 11 would put null in their slots instead.
    PostEffectManager::getInstance()->bindSceneTarget();
    bindShadowTexture(&depth, _depthSlot);
    bindShadowTexture(&colour, _colourSlot);
}

// ---- ShadowMap -----------------------------------------------------------------------------------

ShadowMap::Impl* ShadowMap::sharedDefault() {
    // Every ShadowMap without its own implementation shares this object, so a blur sigma or slot
    // set through one shows in the others.
    return &Singleton<Impl>::instance();
}

ShadowMap::ShadowMap() : _impl(sharedDefault()) {}

ShadowMap::~ShadowMap() {
    setup(nullptr);
}

// Settings do not carry over: a new implementation starts with sigma 3 and slots 14 and 15, so
// callers set theirs after this call.
void ShadowMap::setup(const ShadowMapDesc* desc) {
    if (_owned) {
        delete _impl;
    }
    // Falling back to the default before building leaves a valid, unowned pointer if a constructor
    // below throws.
    _impl = sharedDefault();
    _owned = false;
    if (desc == nullptr) {
        return;
    }
    if (desc->variance != 0) {
        _impl = new VarianceShadowMapImpl(*desc);
    } else {
        _impl = new DepthShadowMapImpl(*desc);
    }
    _owned = true;
}

// ---- Depth and variance --------------------------------------------------------------------------

TargetShadowMapImpl::TargetShadowMapImpl(const ShadowMapDesc& desc)
    : Impl(desc), _depth(makeDepthTarget(desc.width, desc.height)),
      _colour(makeColourTarget(desc.width, desc.height)) {}

// Defined here because the header only forward-declares the target types, and unique_ptr needs
// them complete to delete them.
TargetShadowMapImpl::~TargetShadowMapImpl() = default;

void TargetShadowMapImpl::beginShadowMapPass() {
    beginPass(*_colour, *_depth);
}

void TargetShadowMapImpl::endShadowMapPass() {
    endPass(*_colour, *_depth);
}

void TargetShadowMapImpl::drawColourTarget(float x, float y, float width, float height) {
    drawTargetToScreen(_colour.get(), x, y, width, height);
}

void TargetShadowMapImpl::drawDepthTarget(float x, float y, float width, float height) {
    drawTargetToScreen(_depth.get(), x, y, width, height);
}

VarianceShadowMapImpl::VarianceShadowMapImpl(const ShadowMapDesc& desc)
    : TargetShadowMapImpl(desc), _work(makeColourTarget(desc.width, desc.height)) {}

VarianceShadowMapImpl::~VarianceShadowMapImpl() = default;

ColorTarget* VarianceShadowMapImpl::getColourTarget(int index) {
    // Index 0 reaches the base's colour target; anything other than 0 and 1 ends up null.
    return index == 1 ? _work.get() : TargetShadowMapImpl::getColourTarget(index);
}

void VarianceShadowMapImpl::endShadowMapPass() {
    ColorTarget* colour = getColourTarget(0);
    Dx11GaussianBlur* blur = Dx11GaussianBlur::getInstance();
    // The blur object is shared, so the sigma is set before each use.
    blur->setSigma(getBlurSigma());
    // The two one-dimensional passes go through the work target and finish in the colour target,
    // which is the one the base call binds as a texture. That call comes last because it also
    // restores the screen size and the scene target.
    blur->blurHorizontal(colour, _work.get());
    blur->blurVertical(_work.get(), colour);
    TargetShadowMapImpl::endShadowMapPass();
}

} // namespace Xellib
