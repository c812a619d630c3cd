/*
 * Draws into extra off-screen layers and runs the post-effect chain on them. requestLayers only
 * parks descriptions; applyResizeRequests, called by the manager at the start of its frame,
 * registers them and then works through the queued sizes. Between those points beginFrame selects
 * and binds one layer, and endFrame runs the chain over it in place and hands drawing back to the
 * scene target. The first _count layers are the registered ones, and one shared spare target
 * carries a layer's image across a resize.
 */
#include <algorithm>

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/DepthTarget.h"
#include "Xellib/Source/Graphic/PostEffectManager.h"
#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/Private/Graphic/PostEffect/PostEffectPass.h"
#include "Xellib/Source/System/HashName.h"

namespace Xellib {

namespace {

using LayerManager = PostEffectManager::LayerManager;

// The array-reference parameter fixes the length at four floats, which is exactly the one kFloat4
// element handed on.
void setSizePercentage(const float (&fraction)[4]) {
    ConstantEngine::getInstance()->set(ConstantEngine::kFloat4, hashName("InTextureSizePercentage"), fraction,
                                       1);
}

// Adding a half before the truncating cast rounds a non-negative size to the nearest integer: 1081
// at scale 0.5 gives 540.5, then 541.0, so 541.
std::int32_t roundScaled(std::int32_t value, float scale) {
    return static_cast<std::int32_t>(static_cast<float>(value) * scale + 0.5f);
}

} // namespace

// The layer objects exist from the start, so getLayer can return one before anything is
// registered. The spare is only an object here; saveToSpare creates its texture on first use.
LayerManager::LayerManager() : _spare(std::make_unique<ColorTarget>()) {
    for (auto& layer : _layers) {
        layer = std::make_unique<Layer>();
    }
}

LayerManager::~LayerManager() {
    _queue.clear();
    // Only saveToSpare creates the spare, so it is released only if a resize has ever needed it.
    if (_spareCreated != 0) {
        _spare->release();
    }
}

// The limit is kMaxLayers, not _count, so an index past the registered layers still yields an
// object. Code that needs a registered layer has to compare with _count itself, as
// requestLayerSize and applyResizeRequests do.
LayerManager::Layer* LayerManager::getLayer(std::int32_t index) const {
    return index >= 0 && index < kMaxLayers ? _layers[static_cast<std::size_t>(index)].get() : nullptr;
}

const ColorTarget* LayerManager::getSpareTarget() const {
    return _spareCreated != 0 ? _spare.get() : nullptr;
}

// Descriptions beyond kMaxLayers are dropped, and _count holds what remains.
void LayerManager::registerLayers(const std::vector<PostEffectTargetDesc>& descriptions) {
    _count = static_cast<std::int32_t>(std::min<std::size_t>(descriptions.size(), kMaxLayers));
    for (std::int32_t i = 0; i < _count; ++i) {
        const PostEffectTargetDesc& desc = descriptions[static_cast<std::size_t>(i)];
        Layer& layer = *_layers[static_cast<std::size_t>(i)];
        layer.width = desc.width;
        layer.height = desc.height;
        layer.allocWidth = desc.allocWidth;
        layer.allocHeight = desc.allocHeight;
        layer.requestedWidth = desc.width;
        layer.requestedHeight = desc.height;
        layer.scaleX = 1.0f;
        layer.scaleY = 1.0f;
        const bool anyColor =
            std::any_of(desc.colors.begin(), desc.colors.end(), [](const auto& c) { return c.enabled != 0; });
        // A description with neither colour nor depth still takes up an index and records its
        // sizes, but gets no target.
        if (anyColor || desc.depth != 0) {
            layer.target.create(desc);
            layer.created = 1;
        }
    }
    PostEffectManager::getInstance()->setLayersRegistered(true);
}

void LayerManager::releaseLayers() {
    // A parked request is dropped too; otherwise the next applyResizeRequests would register
    // layers again.
    _requestedLayers.clear();
    _layersRequested = 0;
    for (std::int32_t i = 0; i < _count; ++i) {
        Layer& layer = *_layers[static_cast<std::size_t>(i)];
        layer.target.release();
        layer.created = 0;
    }
    // A layer frame left open would point at released targets.
    _current = nullptr;
    _currentDepth = nullptr;
    // Cleared only after the loop above, which uses it to find the layers to release.
    _count = 0;
    PostEffectManager::getInstance()->setLayersRegistered(false);
}

void LayerManager::beginFrame(const PostEffectFrameRequest& request) {
    PostEffectManager* manager = PostEffectManager::getInstance();
    // The request decides each effect's switch for this layer, overwriting what was set before; an
    // effect whose entry is zero is turned off.
    for (int i = 0; i < PostEffectManager::kEffectCount; ++i) {
        if (PostEffectBase* effect = manager->getEffect(i)) {
            effect->setEnabled(request.effects[static_cast<std::size_t>(i)] != 0);
        }
    }
    // An index outside the registered layers leaves no current layer; the clear and the binding
    // below are then skipped, and endFrame runs no chain.
    const bool colorInRange = request.colorLayer >= 0 && request.colorLayer < _count;
    _current = colorInRange ? _layers[static_cast<std::size_t>(request.colorLayer)].get() : nullptr;
    // -1 borrows the scene's depth, 0 to _count - 1 takes that layer's own depth, and other values
    // mean no depth target.
    if (request.depthLayer == -1) {
        const PostEffectRenderTarget* scene = manager->getSceneTarget();
        _currentDepth = scene != nullptr ? scene->getDepth() : nullptr;
    } else if (request.depthLayer >= 0 && request.depthLayer < _count) {
        _currentDepth = _layers[static_cast<std::size_t>(request.depthLayer)]->target.getDepth();
    } else {
        _currentDepth = nullptr;
    }
    _currentIndex = request.colorLayer;

    PostEffectRenderer* renderer = PostEffectRenderer::getInstance();
    if (request.clearColor != 0 && _current != nullptr) {
        renderer->clearTargets(&_current->target, request.color[0], request.color[1], request.color[2],
                               request.color[3]);
    }
    if (request.clearDepth != 0 && _currentDepth != nullptr && _currentDepth->getView() != nullptr) {
        SwapChain* chain = getCurrentSwapChain();
        if (ID3D11DeviceContext* c = chain != nullptr ? chain->getContext() : nullptr) {
            // A D3D11 stencil value has eight bits, so only the low byte is passed: 0x1FF clears
            // to 0xFF.
            c->ClearDepthStencilView(_currentDepth->getView(), D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL,
                                     request.depth, static_cast<std::uint8_t>(request.stencil & 0xFF));
        }
    }
    if (_current != nullptr) {
        renderer->setFraction(_current->fraction[0], _current->fraction[1]);
        renderer->applyScreenSize();
        renderer->bindTargetsWithDepth(&_current->target, _currentDepth);
    }
    // The chain runs on the layer when the frame closes.
    manager->setLayerChainRunning(true);
    _frameOpen = 1;
}

void LayerManager::endFrame() {
    PostEffectManager* manager = PostEffectManager::getInstance();
    // Without a current layer there is nothing to run the chain on.
    if (_current != nullptr) {
        setSizePercentage(_current->fraction);
        const ColorTarget* color = _current->target.getColor(0);
        if (manager->isLayerChainRunning()) {
            // Source and destination are the same target; applyChain goes through a work target
            // when no effect has moved the image. A null depth makes applyChain use the scene's
            // depth.
            manager->applyChain(color, _currentDepth, color);
        }
    }
    manager->setLayerChainRunning(false);
    // Later draws go to the scene again, with the scene's own fraction instead of the layer's.
    manager->bindSceneTarget();
    _frameOpen = 0;
}

void LayerManager::requestLayerSize(std::int32_t index, std::int32_t width, std::int32_t height) {
    Layer* layer = getLayer(index);
    if (layer == nullptr) {
        return;
    }
    // The unscaled size is remembered for a layer that is not registered yet, but only a
    // registered one is queued. With scaleX 0.5, a width of 1920 is stored as 1920 and queued as
    // 960.
    layer->requestedWidth = width;
    layer->requestedHeight = height;
    if (index < _count) {
        _queue.push_back({index, roundScaled(width, layer->scaleX), roundScaled(height, layer->scaleY), 1});
    }
}

void LayerManager::saveToSpare(const Layer& layer) {
    PostEffectRenderer* renderer = PostEffectRenderer::getInstance();
    // Created once at the scene's allocation size and then reused for whichever layer is being
    // resized.
    if (_spareCreated == 0) {
        const PostEffectTargetDesc& scene = PostEffectManager::getInstance()->getSceneDescription();
        PostEffectPass::sizeTarget(*_spare, scene.allocWidth, scene.allocHeight);
        _spare->create();
        _spareCreated = 1;
    }
    // The spare is filled completely, while the layer's own fraction is passed separately to
    // describe the source being read.
    renderer->setFraction(1.0f, 1.0f);
    renderer->applyScreenSize();
    setSizePercentage(layer.fraction);
    renderer->bindTarget(_spare.get(), nullptr);
    renderer->copyTexture(PostEffectRenderer::textureOf(layer.target.getColor(0)),
                          static_cast<std::int32_t>(shaderCode("PECP")), false);
}

void LayerManager::requestLayers(std::vector<PostEffectTargetDesc> descriptions) {
    // A second request before the next frame replaces the first instead of adding to it.
    _requestedLayers = std::move(descriptions);
    _layersRequested = 1;
}

void LayerManager::applyResizeRequests() {
    // Registration comes first because it sets _count, which bounds the loop below and decides
    // which queued indices are valid.
    if (_layersRequested != 0) {
        registerLayers(_requestedLayers);
        _requestedLayers.clear();
        _layersRequested = 0;
    }
    PostEffectRenderer* renderer = PostEffectRenderer::getInstance();
    // One call takes at most _count requests, skipped ones included; with two layers and five
    // requests, three wait for a later call.
    for (std::int32_t round = 0; round < _count && !_queue.empty(); ++round) {
        const PostEffectResizeRequest request = _queue.front();
        _queue.pop_front();
        Layer* layer = request.index < _count ? getLayer(request.index) : nullptr;
        if (layer == nullptr || (request.width == layer->width && request.height == layer->height)) {
            continue;
        }
        // A layer without a first colour target has no image to carry over and is only resized.
        const bool keep = request.keepImage != 0 && layer->target.getColor(0) != nullptr;
        if (keep) {
            saveToSpare(*layer);
        }
        layer->target.resize(request.width, request.height);
        // After the resize the picture covers the whole new texture, so the old fraction must not
        // survive.
        layer->fraction[0] = 1.0f;
        layer->fraction[1] = 1.0f;
        layer->fraction[2] = 0.0f;
        layer->fraction[3] = 0.0f;
        layer->width = request.width;
        layer->height = request.height;
        if (keep) {
            renderer->setFraction(layer->fraction[0], layer->fraction[1]);
            renderer->applyScreenSize();
            setSizePercentage({1.0f, 1.0f, 0.0f, 0.0f});
            renderer->bindTarget(layer->target.getColor(0), nullptr);
            renderer->copyTexture(PostEffectRenderer::textureOf(_spare.get()),
                                  static_cast<std::int32_t>(shaderCode("PECP")), false);
            // The spare must not stay bound for reading, since the next request may bind it as a
            // render target.
            renderer->unbindTexture(0);
        }
    }
}

} // namespace Xellib
