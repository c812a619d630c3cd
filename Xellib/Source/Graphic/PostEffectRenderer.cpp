/*
 * Draws full-screen passes and manages the Direct3D 11 output state around them: render targets,
 * viewport, scissor rectangle and texture slots. Binding a target or a set goes through
 * setTargets, which takes the screen size from the first colour target, empties texture slots that
 * read the new targets and then binds the views. A pass is drawn either by drawFullScreen, from
 * the buffers kept here, or by copyTexture, through the Render2D batcher. Buffers, saved views and
 * sizes sit in one state object, while the device and context are fetched from the current swap
 * chain at each use.
 */
#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Graphic/D3DResult.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/DepthTarget.h"
#include "Xellib/Source/Graphic/Dx11SemanticsManager.h"
#include "Xellib/Source/Graphic/PostEffectRenderTarget.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/System/Dx11Window.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/SafeRelease.h"

namespace Xellib {

namespace {

struct QuadVertex {
    float position[3];
    float color[4];
    float uv[2];
};
// Nine floats: 12 bytes of position, 16 of colour and 8 of uv. drawFullScreen passes this size as
// the stride, so padding would shift every vertex after the first.
static_assert(sizeof(QuadVertex) == 36);

using Quad = std::array<QuadVertex, 4>;

// The corners run top left, top right, bottom left, bottom right, the order in which a triangle
// strip covers the whole of clip space. Unflipped, v is 0 at the top edge and 1 at the bottom;
// flip swaps them and turns the image upside down.
Quad quad(bool flip) {
    const float top = flip ? 1.0f : 0.0f;
    const float bottom = flip ? 0.0f : 1.0f;
    return {{{{-1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, top}},
             {{1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, top}},
             {{-1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, bottom}},
             {{1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, bottom}}}};
}

// These two codes are for Render2D::draw; drawFullScreen names its topology with the Direct3D
// constant instead.
constexpr std::int32_t kPositionColourTexture = 2;
constexpr std::int32_t kTriangleStrip = 5;

ID3D11DeviceContext* rendererContext() {
    SwapChain* chain = getCurrentSwapChain();
    return chain != nullptr ? chain->getContext() : nullptr;
}

ID3D11Device* device() {
    SwapChain* chain = getCurrentSwapChain();
    return chain != nullptr ? chain->getDevice() : nullptr;
}

ID3D11Resource* resourceOf(ID3D11View* view) {
    ID3D11Resource* resource = nullptr;
    if (view != nullptr) {
        view->GetResource(&resource);
        if (resource != nullptr) {
            resource->Release(); // the view keeps it alive; only its identity is wanted
        }
    }
    return resource;
}

// Direct3D takes a texture as a target only while no stage reads it: it unbinds the reading views itself
// (and warns), or, the other way round, refuses a view of a bound target. Unbinding the views of the
// coming targets first keeps every stage's slots as this program set them.
void unbindReadersOf(ID3D11DeviceContext* c, ID3D11RenderTargetView* const* views, UINT count,
                     ID3D11DepthStencilView* depth) {
    // The extra place is for depth, so four colours and a depth target still fit. The pointers
    // hold no reference and serve only for comparison.
    std::array<ID3D11Resource*, PostEffectRenderTarget::kMaxColors + 1> targets{};
    UINT targetCount = 0;
    for (UINT i = 0; i < count && targetCount < PostEffectRenderTarget::kMaxColors; ++i) {
        if (ID3D11Resource* r = resourceOf(views[i])) {
            targets[targetCount++] = r;
        }
    }
    if (ID3D11Resource* r = resourceOf(depth)) {
        targets[targetCount++] = r;
    }
    if (targetCount == 0) {
        return;
    }
    constexpr UINT kSlots = 16;
    for (const bool pixel : {false, true}) {
        // The Get calls add a reference to each view they return, so every entry is released in
        // the loop below, whether or not it matches a target.
        std::array<ID3D11ShaderResourceView*, kSlots> bound{};
        if (pixel) {
            c->PSGetShaderResources(0, kSlots, bound.data());
        } else {
            c->VSGetShaderResources(0, kSlots, bound.data());
        }
        for (UINT slot = 0; slot < kSlots; ++slot) {
            ID3D11Resource* read = resourceOf(bound[slot]);
            safeRelease(bound[slot]);
            if (read == nullptr || std::find(targets.begin(), targets.begin() + targetCount, read) ==
                                       targets.begin() + targetCount) {
                continue;
            }
            ID3D11ShaderResourceView* none = nullptr;
            if (pixel) {
                c->PSSetShaderResources(slot, 1, &none);
            } else {
                c->VSSetShaderResources(slot, 1, &none);
            }
        }
    }
}

// The target accessors are not const but change nothing.
ID3D11RenderTargetView* viewOf(const ColorTarget* color) {
    RenderTargetViews* views = color != nullptr ? const_cast<ColorTarget*>(color)->getViews() : nullptr;
    return views != nullptr ? views->current() : nullptr;
}

ID3D11DepthStencilView* viewOf(const DepthTarget* depth) {
    return depth != nullptr ? depth->getView() : nullptr;
}

void setFloat4(const char* name, const float (&values)[4]) {
    ConstantEngine::getInstance()->set(ConstantEngine::kFloat4, hashName(name), values, 1);
}

} // namespace

PostEffectRenderer* PostEffectRenderer::getInstance() {
    return &Xellib::Singleton<PostEffectRenderer>::instance();
}

PostEffectRenderer::PostEffectRenderer() : _state(std::make_unique<PostEffectRendererState>()) {}

// The state holds plain COM pointers, so their references are given back here. The saved views
// matter only when a saveTargets was not followed by restoreTargets.
PostEffectRenderer::~PostEffectRenderer() {
    safeRelease(_state->vertexBuffer);
    safeRelease(_state->indexBuffer);
    safeRelease(_state->savedTarget);
    safeRelease(_state->savedDepth);
}

void PostEffectRenderer::createBuffers() {
    ID3D11Device* d = device();
    if (d == nullptr) {
        return;
    }
    // Releasing first lets the buffers be created again without leaking the earlier pair.
    safeRelease(_state->vertexBuffer);
    safeRelease(_state->indexBuffer);
    D3D11_BUFFER_DESC vertexDesc{};
    vertexDesc.ByteWidth = sizeof(Quad);
    // drawFullScreen maps this buffer with WRITE_DISCARD, which Direct3D allows only for a dynamic
    // buffer with CPU write access. It holds four 36-byte vertices, 144 bytes, and needs no
    // initial data because the draw writes them.
    vertexDesc.Usage = D3D11_USAGE_DYNAMIC;
    vertexDesc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    vertexDesc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    checkD3D(d->CreateBuffer(&vertexDesc, nullptr, &_state->vertexBuffer), "CreateBuffer");

    static constexpr std::uint16_t kIndices[4] = {0, 1, 2, 3};
    D3D11_BUFFER_DESC indexDesc{};
    indexDesc.ByteWidth = sizeof kIndices;
    indexDesc.Usage = D3D11_USAGE_DEFAULT;
    indexDesc.BindFlags = D3D11_BIND_INDEX_BUFFER;
    D3D11_SUBRESOURCE_DATA data{};
    data.pSysMem = kIndices;
    checkD3D(d->CreateBuffer(&indexDesc, &data, &_state->indexBuffer), "CreateBuffer");
}

// Nothing here chooses an output or a texture, so targets, textures, render state and constant
// values must be set before the call. State and constants are applied just ahead of the draw.
void PostEffectRenderer::drawFullScreen(ShaderCode code) {
    ID3D11DeviceContext* c = rendererContext();
    if (c == nullptr) {
        return;
    }
    Shader::getInstance()->bind(code, kVariant);
    RenderState::getInstance()->apply();
    ConstantEngine::getInstance()->commit();
    if (const Dx11Semantics* semantics =
            Dx11SemanticsManager::getInstance()->find(code, kVariant, kVariant)) {
        semantics->bind();
    }
    c->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    c->IASetIndexBuffer(_state->indexBuffer, DXGI_FORMAT_R16_UINT, 0);
    if (_state->vertexBuffer != nullptr) {
        D3D11_MAPPED_SUBRESOURCE mapped{};
        // WRITE_DISCARD hands out fresh memory, so an earlier draw can still be reading the
        // previous vertices. Unmap is valid only after a Map that succeeded, hence both it and the
        // copy sit under the check.
        if (checkD3D(c->Map(_state->vertexBuffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), "Map") >= 0) {
            const Quad vertices = quad(false);
            std::memcpy(mapped.pData, vertices.data(), sizeof vertices);
            c->Unmap(_state->vertexBuffer, 0);
        }
    }
    const UINT stride = sizeof(QuadVertex);
    const UINT offset = 0;
    c->IASetVertexBuffers(0, 1, &_state->vertexBuffer, &stride, &offset);
    // Four strip indices give two triangles, from vertices 0, 1, 2 and 1, 2, 3.
    c->DrawIndexed(4, 0, 0);
}

void PostEffectRenderer::copyTexture(const Texture* texture, std::int32_t code, bool flip) {
    const ShaderCode shader = code == kDefaultCopy ? shaderCode("2D00") : static_cast<ShaderCode>(code);
    const Quad vertices = quad(flip);
    RenderState::Description& pending = RenderState::getInstance()->pending();
    // With blending off the copy replaces the target's pixels instead of mixing with them, and
    // with depth writes off the bound depth buffer keeps its values. This method does not put the
    // earlier settings back, so a later draw that needs others has to set them.
    pending.cullMode = 0;
    pending.blendEnable = 0;
    pending.depthWrite = 0;
    Shader::getInstance()->bind(shader, kVariant);
    ConstantEngine::getInstance()->commit();
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    Render2D* batcher = Render2D::getInstance();
    batcher->setTexture(texture, texture != nullptr ? 0 : -1);
    batcher->setColor(kWhite);
    batcher->draw(vertices.data(), 4, kPositionColourTexture, kTriangleStrip, shader);
    // Targets come and go with resizes: the batcher keeps no pointer to one.
    batcher->setTexture(nullptr, -1);
}

// The ScreenSize constant carries the full size and its reciprocals, while viewport and scissor
// cover only the current fraction. For 1920 by 1080 with both fractions at 0.5, the shader still
// sees 1920 and 1080 but the viewport is 960 by 540; the casts drop any remainder. Both sizes must
// be non-zero for finite reciprocals.
void PostEffectRenderer::setScreenSize(std::int32_t width, std::int32_t height) {
    _state->screenWidth = width;
    _state->screenHeight = height;
    _state->viewportWidth = static_cast<std::int32_t>(static_cast<float>(width) * _state->fractionX);
    _state->viewportHeight = static_cast<std::int32_t>(static_cast<float>(height) * _state->fractionY);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    setFloat4("ScreenSize", {w, h, 1.0f / w, 1.0f / h});
    ID3D11DeviceContext* c = rendererContext();
    if (c == nullptr) {
        return;
    }
    const D3D11_VIEWPORT viewport{
        0.0f, 0.0f, static_cast<float>(_state->viewportWidth), static_cast<float>(_state->viewportHeight),
        0.0f, 1.0f};
    c->RSSetViewports(1, &viewport);
    const D3D11_RECT scissor{0, 0, _state->viewportWidth, _state->viewportHeight};
    c->RSSetScissorRects(1, &scissor);
}

// Takes effect at the next setScreenSize, which setTargets calls while binding; the viewport
// already in place does not change. Set the fraction before binding the target it is meant for.
void PostEffectRenderer::setFraction(float x, float y) {
    _state->fractionX = x;
    _state->fractionY = y;
}

// Only publishes the values to the shaders; unlike setFraction, it has no influence on the
// viewport.
void PostEffectRenderer::setSizePercentage(float x, float y) {
    setFloat4("InTextureSizePercentage", {x, y, 0.0f, 0.0f});
}

// Centres the largest 16:9 area in the window. A 2560 by 1080 window compares 23040 with 17280, so
// the area becomes 1920 by 1080 starting at x 320; a 1280 by 1024 window compares 11520 with 16384
// and gets 1280 by 720 starting at y 152. Only the viewport is set: the scissor rectangle,
// ScreenSize and the recorded sizes keep their previous values.
void PostEffectRenderer::setLetterboxViewport() {
    const Dx11Window* window = Dx11Window::getInstance();
    const std::int64_t w = window->getClientWidth();
    const std::int64_t h = window->getClientHeight();
    std::int64_t areaWidth = w;
    std::int64_t areaHeight = h;
    // Compared as w / h against 16 / 9 without dividing.
    if (w * 9 > h * 16) {
        areaWidth = h * 16 / 9;
    } else if (w * 9 < h * 16) {
        areaHeight = w * 9 / 16;
    }
    ID3D11DeviceContext* c = rendererContext();
    if (c == nullptr) {
        return;
    }
    const D3D11_VIEWPORT viewport{static_cast<float>((w - areaWidth) / 2),
                                  static_cast<float>((h - areaHeight) / 2),
                                  static_cast<float>(areaWidth),
                                  static_cast<float>(areaHeight),
                                  0.0f,
                                  1.0f};
    c->RSSetViewports(1, &viewport);
}

// A null colour leaves only the depth target bound, and the viewport stays as it was.
void PostEffectRenderer::bindTarget(const ColorTarget* color, const DepthTarget* depth) {
    setTargets(&color, 1, depth);
}

void PostEffectRenderer::bindTargets(const PostEffectRenderTarget* set) {
    if (set != nullptr) {
        bindTargetsWithDepth(set, set->getDepth());
    }
}

// The depth target comes from the caller, so a set can be drawn against depth that belongs to
// another one. Direct3D requires the views bound together to match in size.
void PostEffectRenderer::bindTargetsWithDepth(const PostEffectRenderTarget* set, const DepthTarget* depth) {
    if (set == nullptr) {
        return;
    }
    std::array<const ColorTarget*, PostEffectRenderTarget::kMaxColors> colors{};
    const std::int32_t count = std::min(set->getCount(), PostEffectRenderTarget::kMaxColors);
    for (std::int32_t i = 0; i < count; ++i) {
        colors[static_cast<std::size_t>(i)] = set->getColor(i);
    }
    setTargets(colors.data(), count, depth);
}

void PostEffectRenderer::setTargets(const ColorTarget* const* colors, std::int32_t count,
                                    const DepthTarget* depth) {
    std::array<ID3D11RenderTargetView*, PostEffectRenderTarget::kMaxColors> views{};
    UINT bound = 0;
    for (std::int32_t i = 0; i < count && i < PostEffectRenderTarget::kMaxColors; ++i) {
        if (colors[i] != nullptr) {
            // Null entries are closed up, so the output slot can differ from the index: for A,
            // null, B the view of B lands in slot 1, not 2.
            views[bound++] = viewOf(colors[i]);
        }
    }
    if (bound > 0) {
        // The size comes from entry 0, not from the first entry that is present. If entry 0 is
        // null or its texture has no view in record 0, viewport, scissor and ScreenSize stay as
        // they were.
        const Texture* first = textureOf(colors[0]);
        if (first != nullptr && first->getRecord(0) != nullptr && first->getRecord(0)->view != nullptr) {
            setScreenSize(static_cast<std::int32_t>(first->getWidth(0)),
                          static_cast<std::int32_t>(first->getHeight(0)));
        }
    }
    if (ID3D11DeviceContext* c = rendererContext()) {
        // Has to come before the bind, while the slots still hold what was set. When bound is 0,
        // the call below removes all colour targets and sets just the depth view.
        unbindReadersOf(c, views.data(), bound, viewOf(depth));
        c->OMSetRenderTargets(bound, views.data(), viewOf(depth));
    }
}

// OMGetRenderTargets adds references, which the state owns until restoreTargets releases them.
// There is room for one save, so a second one replaces the first, and of the colour outputs only
// slot 0 is kept.
void PostEffectRenderer::saveTargets() {
    safeRelease(_state->savedTarget);
    safeRelease(_state->savedDepth);
    if (ID3D11DeviceContext* c = rendererContext()) {
        c->OMGetRenderTargets(1, &_state->savedTarget, &_state->savedDepth);
    }
}

// Without withDepth the colour target returns with no depth bound. Viewport, scissor and
// ScreenSize are not part of the save, so a caller that changed them must set them again. The
// saved references are released either way, so one save serves one restore.
void PostEffectRenderer::restoreTargets(bool withDepth) {
    if (ID3D11DeviceContext* c = rendererContext()) {
        unbindReadersOf(c, &_state->savedTarget, 1, withDepth ? _state->savedDepth : nullptr);
        c->OMSetRenderTargets(1, &_state->savedTarget, withDepth ? _state->savedDepth : nullptr);
    }
    safeRelease(_state->savedTarget);
    safeRelease(_state->savedDepth);
}

// The target need not be bound. Direct3D clears the entire view whatever the viewport and scissor
// are, so a fraction below 1 does not limit the cleared area.
void PostEffectRenderer::clearTarget(const ColorTarget* color, float r, float g, float b, float a) {
    ID3D11DeviceContext* c = rendererContext();
    ID3D11RenderTargetView* view = viewOf(color);
    if (c == nullptr || view == nullptr) {
        return;
    }
    const float rgba[4] = {r, g, b, a};
    c->ClearRenderTargetView(view, rgba);
}

void PostEffectRenderer::clearTargets(const PostEffectRenderTarget* set, float r, float g, float b, float a) {
    if (set == nullptr) {
        return;
    }
    for (std::int32_t i = 0; i < set->getCount(); ++i) {
        clearTarget(set->getColor(i), r, g, b, a); // an absent entry is skipped
    }
}

// Empties the slot for the vertex and pixel stages, the same two that unbindReadersOf searches; a
// negative slot is ignored.
void PostEffectRenderer::unbindTexture(std::int32_t slot) {
    ID3D11DeviceContext* c = rendererContext();
    if (c == nullptr || slot < 0) {
        return;
    }
    ID3D11ShaderResourceView* none = nullptr;
    c->VSSetShaderResources(static_cast<UINT>(slot), 1, &none);
    c->PSSetShaderResources(static_cast<UINT>(slot), 1, &none);
}

void PostEffectRenderer::unbindAllTextures() {
    // Covers the slots that unbindReadersOf inspects; Direct3D has more per stage, and those keep
    // their views.
    for (std::int32_t slot = 0; slot < 16; ++slot) {
        unbindTexture(slot);
    }
}

const Texture* PostEffectRenderer::textureOf(const ColorTarget* color) {
    return color != nullptr ? const_cast<ColorTarget*>(color)->getTexture() : nullptr;
}

const Texture* PostEffectRenderer::textureOf(const DepthTarget* depth) {
    return depth != nullptr ? const_cast<DepthTarget*>(depth)->getTexture() : nullptr;
}

// A null target, or one without a texture, leaves the slot unchanged, so whatever was bound there
// earlier can still be read by the next draw.
void PostEffectRenderer::bindTexture(const ColorTarget* color, std::int32_t slot) {
    if (const Texture* texture = textureOf(color)) {
        texture->bind(0, slot);
    }
}

void PostEffectRenderer::bindTexture(const DepthTarget* depth, std::int32_t slot) {
    if (const Texture* texture = textureOf(depth)) {
        texture->bind(0, slot);
    }
}

} // namespace Xellib
