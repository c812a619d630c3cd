/*
 * Owns the scene target, two work targets, the capture targets and the list of effects, and drives
 * them through a frame. beginFrame saves the bound targets, applies waiting resizes and binds the
 * scene; applyChain passes an image through the active effects by alternating between the work
 * targets; captureScene copies the current picture aside; finishFrame restores the saved targets
 * and can present the scene. finishFrame does not run applyChain, so the caller runs the scene's
 * chain before it. _frameOpen, set by beginFrame, gates captureScene and finishFrame.
 */
#include "Xellib/Source/Graphic/PostEffectManager.h"

#include <algorithm>
#include <string>

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/DevTool/PerformanceTotal.h"
#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/DepthTarget.h"
#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11Bloom.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11ChromaticAberration.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11ColorCorrect.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11ColorGrading.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11DepthOfField.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11Fxaa.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11GammaCorrect.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11GaussianBlur.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11HsvCorrect.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11LensDistortion.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11RadialBlur.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11ScaleBufferBloom.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11Smaa.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11Tonemap.h"
#include "Xellib/Source/Private/Graphic/PostEffect/PostEffectPass.h"
#include "Xellib/Source/System/Config.h"
#include "Xellib/Source/System/HashName.h"

namespace Xellib {

namespace {

constexpr float kHalf = 0.5019608f;
constexpr float kThreeQuarter = 0.7529412f;

struct Marker {
    std::string name;
    float color[4];
};

// In registration order after "PostEff"; built once so a frame allocates no names.
const std::array<Marker, 13>& markers() {
    static const std::array<Marker, 13> kMarkers{{
        {"SMAA", {1.0f, 1.0f, 1.0f, 1.0f}},
        {"FXAA", {kHalf, kHalf, 0.0f, 1.0f}},
        {"Tonemap", {1.0f, 1.0f, 0.0f, 1.0f}},
        {"ColorCorrect", {1.0f, 0.0f, 1.0f, 1.0f}},
        {"Bloom", {kThreeQuarter, kThreeQuarter, kThreeQuarter, 1.0f}},
        {"SBBloom", {0.0f, 1.0f, 1.0f, 1.0f}},
        {"ColorGrading", {0.0f, 1.0f, 0.0f, 1.0f}},
        {"HsvCorrect", {1.0f, 0.0f, 0.0f, 1.0f}},
        {"DepthOfField", {kHalf, kHalf, kHalf, 1.0f}},
        {"RadialBlur", {0.0f, 0.0f, 1.0f, 1.0f}},
        {"CustomPass", {0.0f, kHalf, 0.0f, 1.0f}},
        {"ChromaticAberration", {kHalf, 0.0f, kHalf, 1.0f}},
        {"LensDistortion", {0.0f, 0.0f, 0.0f, 1.0f}},
    }};
    return kMarkers;
}

// Returns a reference to a stored string, so timing an effect builds no new one. A name missing
// from the table falls back to the parent marker's text.
const std::string& markerName(const char* name) {
    for (const Marker& marker : markers()) {
        if (marker.name == name) {
            return marker.name;
        }
    }
    static const std::string kPostEff = "PostEff";
    return kPostEff;
}

const std::string& postEffMarker() {
    static const std::string kName = "PostEff";
    return kName;
}

// The custom loop is timed under the name the meter registers, so it shows up.
const std::string& customMarker() {
    // Index 10 is the CustomPass entry; adding or removing a table row before it means changing
    // this number too.
    return markers()[10].name;
}

// Null when there is no current swap chain, so callers test the result before drawing.
ID3D11DeviceContext* context() {
    SwapChain* chain = getCurrentSwapChain();
    return chain != nullptr ? chain->getContext() : nullptr;
}

std::int32_t readSetting(const char* key, std::int32_t fallback) {
    // The fallback is stored first and the result of the lookup is not checked, so a lookup that
    // leaves value alone yields the fallback.
    std::int32_t value = fallback;
    Config::get("System", key, value);
    return value;
}

// Half away from zero for the sizes the window hands over (never negative in practice).
std::int32_t managerRoundScaled(std::int32_t value, float scale) {
    return static_cast<std::int32_t>(static_cast<float>(value) * scale + 0.5f);
}

} // namespace

// ---- custom passes ----

void CustomPassInstance::setup(std::int32_t width, std::int32_t height) {
    _width = width;
    _height = height;
}

void CustomPassInstance::release() {
    _width = 0;
    _height = 0;
    // The pass is only forgotten, not deleted; the instance does not own it.
    _pass = nullptr;
}

void CustomPassInstance::resize(std::int32_t width, std::int32_t height) {
    _width = width;
    _height = height;
}

void CustomPassInstance::apply(const ColorTarget* source, const ColorTarget* destination) {
    // Tested before _pass is touched. applyChain makes the same test, because it must also know
    // whether to swap its work targets.
    if (!isActive()) {
        return;
    }
    // prepare runs before the shader code is asked for and the pass is drawn.
    _pass->prepare();
    PostEffectPass::run(_pass->getShaderCode(), source, destination);
}

// ---- the manager ----

PostEffectManager* PostEffectManager::getInstance() {
    return &Xellib::Singleton<PostEffectManager>::instance();
}

PostEffectManager::PostEffectManager()
    : _scene(std::make_unique<PostEffectRenderTarget>()), _captureColor(std::make_unique<ColorTarget>()),
      _captureDepth(std::make_unique<ColorTarget>()), _layers(std::make_unique<LayerManager>()) {
    // Effects count as in use unless setEffectInUse says otherwise before createResources reads
    // these flags.
    _inUse.fill(1);
    for (auto& work : _work) {
        work = std::make_unique<ColorTarget>();
    }
    for (auto& custom : _custom) {
        custom = std::make_unique<CustomPassInstance>();
    }
}

PostEffectManager::~PostEffectManager() = default;

void PostEffectManager::setupEffects() {
    // The window size from the settings, allocated at no less than 1920x1080 so targets only ever resize.
    const std::int32_t windowWidth = readSetting("WindowWidth", 1920);
    const std::int32_t windowHeight = readSetting("WindowHeight", 1080);
    _sceneDesc = PostEffectTargetDesc{};
    _sceneDesc.width = windowWidth;
    _sceneDesc.height = windowHeight;
    // A 1280x720 window is allocated 1920x1080, while a 2560x1440 window is allocated its own
    // size. Each axis is decided separately.
    _sceneDesc.allocWidth = std::max(windowWidth, 1920);
    _sceneDesc.allocHeight = std::max(windowHeight, 1080);

    const std::int32_t w = _sceneDesc.allocWidth;
    const std::int32_t h = _sceneDesc.allocHeight;
    // The current size starts as the allocation size, not the window size, so that resizeScene,
    // called from createResources, sees a difference and does not return early.
    _width = w;
    _height = h;
    for (auto& work : _work) {
        PostEffectPass::sizeTarget(*work, w, h);
    }
    PostEffectPass::sizeTarget(*_captureColor, w, h);
    // Captured depth lives in a colour target, because copyToCapture draws it with a shader. The
    // format is set before createResources creates the target.
    _captureDepth->setFormat(191);
    PostEffectPass::sizeTarget(*_captureDepth, w, h);

    // The order is a contract: createResources finds the depth of field and the blur by their
    // index constants, and a layer's frame request switches effects by the same positions. It is
    // not the order in which applyChain runs them.
    _effects = {Dx11Smaa::getInstance(),
                Dx11Fxaa::getInstance(),
                Dx11Tonemap::getInstance(),
                Dx11ColorCorrect::getInstance(),
                Dx11Bloom::getInstance(),
                Dx11ScaleBufferBloom::getInstance(),
                Dx11GaussianBlur::getInstance(),
                Dx11ColorGrading::getInstance(),
                Dx11HsvCorrect::getInstance(),
                Dx11DepthOfField::getInstance(),
                Dx11RadialBlur::getInstance(),
                Dx11GammaCorrect::getInstance(),
                Dx11ChromaticAberration::getInstance(),
                Dx11LensDistortion::getInstance()};
    for (PostEffectBase* effect : _effects) {
        effect->setup(w, h);
    }
    for (auto& custom : _custom) {
        custom->setup(w, h);
    }
}

void PostEffectManager::createResources() {
    _scene->create(_sceneDesc);
    for (auto& work : _work) {
        work->create();
    }
    _captureColor->create();
    _captureDepth->create();
    // Works on a copy, so forcing the blur on below does not change what setEffectInUse recorded.
    std::array<std::uint8_t, kEffectCount> inUse = _inUse;
    if (inUse[kDepthOfField] != 0) {
        inUse[kGaussianBlur] = 1; // the depth of field borrows the blur
    }
    for (int i = 0; i < kEffectCount; ++i) {
        // An effect not in use is set up but never created here, and isCreated is part of the base
        // isActive test, so enabling it alone does not make it run.
        if (inUse[static_cast<std::size_t>(i)] != 0 && _effects[static_cast<std::size_t>(i)] != nullptr) {
            _effects[static_cast<std::size_t>(i)]->create();
        }
    }
    for (auto& custom : _custom) {
        custom->create();
    }
    // Targets were made at allocation size and are now brought down to the window: for a 1280x720
    // window this resizes from 1920x1080. When both sizes agree nothing is left to do.
    if (_sceneDesc.width != _sceneDesc.allocWidth || _sceneDesc.height != _sceneDesc.allocHeight) {
        resizeScene(_sceneDesc.width, _sceneDesc.height);
    }
}

void PostEffectManager::registerMarkers() {
    PerformanceTotal& meter = PerformanceTotal::getInstance();
    // The parent is registered before the markers that name it as theirs.
    meter.registerMarker({"root", postEffMarker(), {0.6f, 0.6f, 0.6f, 1.0f}});
    for (const Marker& marker : markers()) {
        PerformanceTotal::MarkerRecord record{postEffMarker(), marker.name, {}};
        // The record's colour is an array and cannot be assigned, so its four floats are copied.
        std::copy(marker.color, marker.color + 4, record.color);
        meter.registerMarker(record);
    }
}

// The order matters: setupEffects sets the target sizes and fills _effects, and createResources
// uses both.
void PostEffectManager::build() {
    setupEffects();
    createResources();
    registerMarkers();
}

void PostEffectManager::shutdown() {
    // Runs roughly opposite to createResources, so the passes and effects let go before the shared
    // targets are released.
    for (auto& custom : _custom) {
        custom->release();
    }
    for (PostEffectBase* effect : _effects) {
        if (effect != nullptr) {
            effect->release();
        }
    }
    _captureDepth->release();
    _captureColor->release();
    for (auto& work : _work) {
        work->release();
    }
    _scene->release();
}

// Brings the scene, work and capture targets, the effects and the custom passes to one size
// together, since the chain reads and writes across them. The size check makes a repeated call
// cheap.
void PostEffectManager::resizeScene(std::int32_t width, std::int32_t height) {
    if (width == _width && height == _height) {
        return;
    }
    _width = width;
    _height = height;
    _scene->resize(width, height);
    for (auto& work : _work) {
        PostEffectPass::resizeTarget(*work, width, height);
    }
    for (PostEffectBase* effect : _effects) {
        if (effect != nullptr) {
            effect->resize(width, height);
        }
    }
    for (auto& custom : _custom) {
        custom->resize(width, height);
    }
    PostEffectPass::resizeTarget(*_captureColor, width, height);
    PostEffectPass::resizeTarget(*_captureDepth, width, height);
}

void PostEffectManager::requestSceneSize(std::int32_t width, std::int32_t height) {
    _requestedWidth = width;
    _requestedHeight = height;
    // Only recorded here; applySceneResize acts on it at the next beginFrame. A 1920x1080 request
    // at scale 0.75 becomes 1440x810. A newer request overwrites a waiting one, unlike the layers'
    // requests, which queue up.
    _pendingWidth = managerRoundScaled(width, _scaleX);
    _pendingHeight = managerRoundScaled(height, _scaleY);
    _pending = 1;
}

void PostEffectManager::requestResize(std::int32_t width, std::int32_t height) {
    requestSceneSize(width, height);
    // The layers receive the same unscaled size, and each applies its own scale to it.
    for (std::int32_t i = 0; i < _layers->getLayerCount(); ++i) {
        _layers->requestLayerSize(i, width, height);
    }
}

void PostEffectManager::applySceneResize() {
    if (_pending == 0) {
        return;
    }
    // Cleared even if the size turns out to be unchanged, so a request is looked at once.
    _pending = 0;
    if (_pendingWidth != _width || _pendingHeight != _height) {
        resizeScene(_pendingWidth, _pendingHeight);
        // Only a real resize resets the fraction; a request for the current size leaves it as it
        // was.
        _fractionX = 1.0f;
        _fractionY = 1.0f;
    }
}

void PostEffectManager::beginFrame() {
    PostEffectRenderer* renderer = PostEffectRenderer::getInstance();
    // Saved before the resizes, because copying layer images binds other targets. finishFrame
    // returns to what is saved here.
    renderer->saveTargets();
    applySceneResize();
    _layers->applyResizeRequests();
    // Set after the layer resizes, which leave the renderer with their own fraction.
    renderer->setFraction(_fractionX, _fractionY);
    renderer->applyScreenSize();
    const PostEffectFrameRequest& request = _defaultRequest;
    if (request.clearColor != 0) {
        renderer->clearTargets(_scene.get(), request.color[0], request.color[1], request.color[2],
                               request.color[3]);
    }
    if (request.clearDepth != 0) {
        ID3D11DeviceContext* c = context();
        const DepthTarget* depth = _scene->getDepth();
        if (c != nullptr && depth != nullptr && depth->getView() != nullptr) {
            c->ClearDepthStencilView(depth->getView(), D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, request.depth,
                                     static_cast<std::uint8_t>(request.stencil & 0xFF));
        }
    }
    // D3D11 does not allow a texture to be a shader input and a render target at once, so inputs
    // left over from earlier drawing are removed before the scene is bound.
    renderer->unbindAllTextures();
    renderer->bindTargets(_scene.get());
    _frameOpen = 1;
    // Depth capture is switched on again for each frame, and the previous frame's capture no
    // longer counts.
    _depthCapture = 1;
    _captured = 0;
}

void PostEffectManager::applyChain(const ColorTarget* source, const DepthTarget* depth,
                                   const ColorTarget* destination) {
    PerformanceTotal& meter = PerformanceTotal::getInstance();
    PostEffectRenderer* renderer = PostEffectRenderer::getInstance();
    meter.beginDrawMarker(postEffMarker());
    // A null source, depth or destination stands for the scene's own.
    if (source == nullptr) {
        source = _scene->getColor(0);
    }
    if (depth == nullptr) {
        depth = _scene->getDepth();
    }
    const ColorTarget* work[2] = {_work[0].get(), _work[1].get()};
    // The first active effect reads the source itself and writes work[1]; the source is not
    // written while the effects run.
    const ColorTarget* current = source;
    const ColorTarget* next = work[1];
    int k = 0;
    // Makes the target just written the next input. Starting from k = 0, the first swap reads
    // work[1] and writes work[0], the second reads work[0] and writes work[1], so no pass reads
    // the target it writes.
    const auto swap = [&] {
        k ^= 1;
        current = work[k];
        next = work[k ^ 1];
    };

    // Lens distortion runs before the other effects. Its assignments leave the same state as one
    // swap.
    Dx11LensDistortion* lens = Dx11LensDistortion::getInstance();
    if (lens->isActive()) {
        meter.beginDrawMarker(markerName("LensDistortion"));
        lens->apply(current, work[1]);
        meter.endDrawMarker(markerName("LensDistortion"));
        current = work[1];
        next = work[0];
        k = 1;
    }
    const auto run = [&](auto* effect, const char* name) {
        // An inactive effect must not swap either, or the next one would read a work target that
        // holds no result of this chain.
        if (!effect->isActive()) {
            return;
        }
        const std::string& marker = markerName(name);
        meter.beginDrawMarker(marker);
        effect->apply(current, next);
        meter.endDrawMarker(marker);
        swap();
    };
    run(Dx11Smaa::getInstance(), "SMAA");
    run(Dx11Fxaa::getInstance(), "FXAA");
    run(Dx11Tonemap::getInstance(), "Tonemap");
    run(Dx11ColorCorrect::getInstance(), "ColorCorrect");
    run(Dx11Bloom::getInstance(), "Bloom");
    run(Dx11ScaleBufferBloom::getInstance(), "SBBloom");
    run(Dx11ColorGrading::getInstance(), "ColorGrading");
    run(Dx11HsvCorrect::getInstance(), "HsvCorrect");
    // Written out instead of using run because this effect also takes the depth.
    if (Dx11DepthOfField* dof = Dx11DepthOfField::getInstance(); dof->isActive()) {
        meter.beginDrawMarker(markerName("DepthOfField"));
        dof->apply(current, depth, next);
        meter.endDrawMarker(markerName("DepthOfField"));
        swap();
    }
    // Needs a blur in progress besides the active test inside run; otherwise the image passes on
    // untouched.
    if (Dx11RadialBlur* radial = Dx11RadialBlur::getInstance(); radial->isBlurring()) {
        run(radial, "RadialBlur");
    }
    // One marker spans the whole loop, so the custom passes are timed together, and it opens and
    // closes even when none is active.
    meter.beginDrawMarker(customMarker());
    for (auto& custom : _custom) {
        if (custom->isActive()) {
            custom->apply(current, next);
            swap();
        }
    }
    meter.endDrawMarker(customMarker());
    run(Dx11ChromaticAberration::getInstance(), "ChromaticAberration");

    const auto copy = static_cast<std::int32_t>(shaderCode("PECP"));
    if (destination == nullptr) {
        destination = _scene->getColor(0);
    }
    // Happens when no effect ran and source and destination are the same target, as
    // LayerManager::endFrame passes them. A target cannot be copied onto itself, so the image goes
    // to a work target first and comes back below.
    if (destination == current) {
        renderer->bindTarget(next, nullptr);
        renderer->copyTexture(PostEffectRenderer::textureOf(current), copy, false);
        current = next;
    }
    // The destination may still be bound as the input of an earlier pass, and has to be unbound
    // before it becomes the render target.
    renderer->unbindTexture(0);
    renderer->bindTarget(destination, nullptr);
    renderer->copyTexture(PostEffectRenderer::textureOf(current), copy, false);
    meter.endDrawMarker(postEffMarker());
}

// Advances the effects that change over time and draws nothing, so it uses beginMarker and not the
// draw markers of applyChain.
void PostEffectManager::update(float frameStep) {
    PerformanceTotal& meter = PerformanceTotal::getInstance();
    meter.beginMarker(postEffMarker());
    if (Dx11Tonemap* tonemap = Dx11Tonemap::getInstance(); tonemap->isActive()) {
        tonemap->adapt();
    }
    if (Dx11RadialBlur* radial = Dx11RadialBlur::getInstance(); radial->isActive()) {
        // The decay is counted in sixtieths: a frameStep of 1/60 gives 1, and 1/30 gives 2.
        radial->decay(frameStep * 60.0f);
    }
    meter.endMarker(postEffMarker());
}

void PostEffectManager::captureScene() {
    if (_frameOpen == 0) {
        return;
    }
    // While a layer frame is open the picture comes from that layer, otherwise from the scene. An
    // open layer frame without a current layer has no colour, and nothing is captured.
    const bool layerOpen = _layers->isFrameOpen();
    const ColorTarget* color = nullptr;
    if (layerOpen) {
        LayerManager::Layer* layer = _layers->getCurrentLayer();
        color = layer != nullptr ? layer->target.getColor(0) : nullptr;
    } else {
        color = _scene->getColor(0);
    }
    if (color == nullptr) {
        return;
    }
    const DepthTarget* depth = nullptr;
    // Depth is left null when depth capture is off, and copyToCapture then skips its depth step.
    if (_depthCapture != 0) {
        depth = layerOpen ? _layers->getCurrentDepth() : _scene->getDepth();
    }
    PostEffectRenderer* renderer = PostEffectRenderer::getInstance();
    const Texture* colorTexture = PostEffectRenderer::textureOf(color);
    const Texture* depthTexture = PostEffectRenderer::textureOf(depth);
    copyToCapture(colorTexture, depthTexture);
    if (colorTexture == nullptr && depthTexture == nullptr) {
        return;
    }
    // Back to drawing into what the capture was taken from.
    renderer->unbindTexture(0);
    renderer->bindTarget(color, _depthCapture != 0 ? depth : nullptr);
    // Set only once a copy was made; the early returns above leave it unchanged.
    _captured = 1;
}

void PostEffectManager::copyToCapture(const Texture* color, const Texture* depth) {
    PostEffectRenderer* renderer = PostEffectRenderer::getInstance();
    // Read before setFraction overwrites them: they describe the part of the source in use during
    // the copy and are put back at the end.
    const float fractionX = renderer->state().fractionX;
    const float fractionY = renderer->state().fractionY;
    // The capture targets are filled completely, whatever fraction the source was drawn with.
    renderer->setFraction(1.0f, 1.0f);
    renderer->applyScreenSize();
    renderer->setSizePercentage(fractionX, fractionY);
    const auto copy = static_cast<std::int32_t>(shaderCode("PECP"));
    if (color != nullptr) {
        renderer->bindTarget(_captureColor.get(), nullptr);
        renderer->copyTexture(color, copy, false);
    }
    if (depth != nullptr) {
        renderer->bindTarget(_captureDepth.get(), nullptr);
        renderer->copyTexture(depth, static_cast<std::int32_t>(shaderCode("2DDC")), false);
    }
    // The caller goes on drawing into its own target, so its fraction and the neutral size
    // percentage must be back in place.
    renderer->setFraction(fractionX, fractionY);
    renderer->applyScreenSize();
    renderer->setSizePercentage(1.0f, 1.0f);
}

void PostEffectManager::finishFrame(const FinishOptions& options) {
    if (_frameOpen == 0) {
        return;
    }
    PostEffectRenderer* renderer = PostEffectRenderer::getInstance();
    // Comes before presenting, because the draw below binds no target of its own and lands in
    // whatever beginFrame had saved.
    renderer->restoreTargets(options.restoreDepth != 0);
    if (options.presentToBackBuffer != 0) {
        const ColorTarget* scene = _scene->getColor(0);
        renderer->setFraction(1.0f, 1.0f);
        renderer->applyScreenSize();
        renderer->setLetterboxViewport();
        // Gamma correction takes the place of the plain copy here and is not part of applyChain,
        // so it affects only the presented image.
        if (Dx11GammaCorrect* gamma = Dx11GammaCorrect::getInstance(); gamma->isActive()) {
            gamma->applyToBound(scene, false);
        } else {
            renderer->copyTexture(PostEffectRenderer::textureOf(scene),
                                  static_cast<std::int32_t>(shaderCode("PECP")), false);
        }
    }
    _frameOpen = 0;
}

// Also the way back from a layer: LayerManager::endFrame calls it so that later draws use the
// scene's target and fraction.
void PostEffectManager::bindSceneTarget() {
    PostEffectRenderer* renderer = PostEffectRenderer::getInstance();
    renderer->setFraction(_fractionX, _fractionY);
    renderer->applyScreenSize();
    renderer->bindTargets(_scene.get());
}

// The flag is read only by createResources; changing it afterwards neither creates nor releases an
// effect. An index out of range is ignored.
void PostEffectManager::setEffectInUse(int index, bool inUse) {
    if (index >= 0 && index < kEffectCount) {
        _inUse[static_cast<std::size_t>(index)] = inUse ? 1 : 0;
    }
}

// Null for an index out of range; before setupEffects there is no effect to return either, so
// callers test the result.
PostEffectBase* PostEffectManager::getEffect(int index) const {
    return index >= 0 && index < kEffectCount ? _effects[static_cast<std::size_t>(index)] : nullptr;
}

CustomPassInstance* PostEffectManager::getCustomPass(int index) const {
    return index >= 0 && index < kCustomCount ? _custom[static_cast<std::size_t>(index)].get() : nullptr;
}

// The contents last only until the next applyChain, which may overwrite both work targets.
const ColorTarget* PostEffectManager::getWorkTarget(int index) const {
    return index == 0 || index == 1 ? _work[static_cast<std::size_t>(index)].get() : nullptr;
}

} // namespace Xellib
