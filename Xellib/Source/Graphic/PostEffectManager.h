#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Xellib/Source/Graphic/PostEffectBase.h"
#include "Xellib/Source/Graphic/PostEffectRenderTarget.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

class ColorTarget;
class DepthTarget;
class Texture;

// One layer frame: which layer is drawn into, which depth target is used, what is cleared and which
// in-house effects run (one switch per effect, in the effect table's order).
struct PostEffectFrameRequest {
    std::int32_t colorLayer = 0;
    std::int32_t depthLayer = -1; // -1: the scene target's depth
    std::uint8_t clearColor = 1;
    std::uint8_t clearDepth = 1;
    std::array<std::uint8_t, 14> effects{};
    float color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float depth = 1.0f;
    std::uint32_t stencil = 0; // the low byte is used
};

struct PostEffectResizeRequest {
    std::int32_t index = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t keepImage = 1;
};

// A full-screen pass installed into one of the manager's sixteen custom slots.
class CustomPass {
public:
    virtual ~CustomPass() = default;
    // Sets the pass's shader constants.
    virtual void prepare() = 0;
    virtual ShaderCode getShaderCode() const = 0;
};

// A custom slot of the chain: active once enabled, created and given a pass. Main (drawing) thread.
class CustomPassInstance final : public PostEffectBase {
public:
    CustomPassInstance() = default;
    const char* getClassName() const override { return "CustomPassInstance"; }
    void setup(std::int32_t width, std::int32_t height) override;
    // Also forgets the installed pass.
    void release() override;
    void create() override { _created = 1; }
    void resize(std::int32_t width, std::int32_t height) override;
    bool isActive() const override { return _enabled != 0 && _created != 0 && _pass != nullptr; }
    void setPass(CustomPass* pass) { _pass = pass; }
    void apply(const ColorTarget* source, const ColorTarget* destination);

private:
    std::int32_t _width = 0;
    std::int32_t _height = 0;
    CustomPass* _pass = nullptr; // not owned
};

// The post-processing of the rendered frame: the scene target, two work targets the fixed effect chain
// ping-pongs through, the capture targets, the layers, the fourteen in-house effects and sixteen custom
// slots. Main (drawing) thread, except update (Update thread).
class PostEffectManager {
public:
    static constexpr int kEffectCount = 14;
    static constexpr int kCustomCount = 16;
    static constexpr int kMaxLayers = 128;
    enum Effect : int {
        kSmaa = 0,
        kFxaa = 1,
        kTonemap = 2,
        kColorCorrect = 3,
        kBloom = 4,
        kScaleBufferBloom = 5,
        kGaussianBlur = 6,
        kColorGrading = 7,
        kHsvCorrect = 8,
        kDepthOfField = 9,
        kRadialBlur = 10,
        kGammaCorrect = 11,
        kChromaticAberration = 12,
        kLensDistortion = 13,
    };

    // Four option bytes of finishFrame; the second and fourth are read.
    struct FinishOptions {
        std::uint8_t finalCopy = 0;
        std::uint8_t presentToBackBuffer = 0;
        std::uint8_t sceneCapture = 0;
        std::uint8_t restoreDepth = 0;
    };

    // Up to 128 off-screen layers drawn into and run through the chain in place. Main (drawing) thread.
    class LayerManager {
    public:
        struct Layer {
            PostEffectRenderTarget target;
            std::int32_t width = 0; // used size
            std::int32_t height = 0;
            std::int32_t allocWidth = 1920;
            std::int32_t allocHeight = 1080;
            std::int32_t requestedWidth = 0;
            std::int32_t requestedHeight = 0;
            float scaleX = 1.0f;
            float scaleY = 1.0f;
            float fraction[4] = {1.0f, 1.0f, 0.0f, 0.0f};
            std::uint8_t created = 0;
        };

        LayerManager();
        LayerManager(const LayerManager&) = delete;
        LayerManager& operator=(const LayerManager&) = delete;
        virtual ~LayerManager();
        virtual const char* getClassName() const { return "LayerManager"; }

        // At most 128 descriptions are used.
        void registerLayers(const std::vector<PostEffectTargetDesc>& descriptions);
        // From outside the drawing thread (a sync step, beside the present): the layers are registered by
        // the next applyResizeRequests, on the drawing thread, which alone reads them.
        void requestLayers(std::vector<PostEffectTargetDesc> descriptions);
        // Also drops layers asked for and not yet registered.
        void releaseLayers();
        void beginFrame(const PostEffectFrameRequest& request);
        void endFrame();
        void requestLayerSize(std::int32_t index, std::int32_t width, std::int32_t height);
        // Called by the manager's beginFrame: at most one request per layer each time.
        void applyResizeRequests();

        std::int32_t getLayerCount() const { return _count; }
        bool isFrameOpen() const { return _frameOpen != 0; }
        Layer* getCurrentLayer() const { return _current; }
        const DepthTarget* getCurrentDepth() const { return _currentDepth; }
        std::int32_t getCurrentIndex() const { return _currentIndex; }
        // Null outside 0..127.
        Layer* getLayer(std::int32_t index) const;
        std::size_t pendingRequests() const { return _queue.size(); }
        const ColorTarget* getSpareTarget() const;

    private:
        void saveToSpare(const Layer& layer);

        std::uint8_t _frameOpen = 0;
        Layer* _current = nullptr;
        const DepthTarget* _currentDepth = nullptr;
        std::int32_t _currentIndex = 0;
        std::int32_t _count = 0;
        std::array<std::unique_ptr<Layer>, kMaxLayers> _layers;
        std::unique_ptr<ColorTarget> _spare;
        std::uint8_t _spareCreated = 0;
        std::deque<PostEffectResizeRequest> _queue;
        std::vector<PostEffectTargetDesc> _requestedLayers;
        std::uint8_t _layersRequested = 0;
    };

    static PostEffectManager* getInstance();
    PostEffectManager(const PostEffectManager&) = delete;
    PostEffectManager& operator=(const PostEffectManager&) = delete;
    virtual ~PostEffectManager();
    virtual const char* getClassName() const { return "PostEffectManager"; }

    // Graphics start-up: effects set up, resources created, performance markers registered.
    void build();
    void shutdown();
    void beginFrame();
    void finishFrame(const FinishOptions& options);
    // Null arguments fall back to the scene target; the result always lands in the destination.
    void applyChain(const ColorTarget* source, const DepthTarget* depth, const ColorTarget* destination);
    // Update thread: the tone map's adaptation and the radial blur's decay (step in seconds).
    void update(float frameStep);
    void captureScene();
    void copyToCapture(const Texture* color, const Texture* depth);
    void bindSceneTarget();
    // Recorded only; the next beginFrame applies it.
    void requestResize(std::int32_t width, std::int32_t height);
    void requestSceneSize(std::int32_t width, std::int32_t height);
    void applySceneResize();
    void resizeScene(std::int32_t width, std::int32_t height);

    // Which effects createResources creates (all by default).
    void setEffectInUse(int index, bool inUse);
    PostEffectBase* getEffect(int index) const;
    CustomPassInstance* getCustomPass(int index) const;

    std::int32_t getWidth() const { return _width; }
    std::int32_t getHeight() const { return _height; }
    const PostEffectRenderTarget* getSceneTarget() const { return _scene.get(); }
    const PostEffectTargetDesc& getSceneDescription() const { return _sceneDesc; }
    const ColorTarget* getWorkTarget(int index) const;
    const ColorTarget* getCaptureColor() const { return _captureColor.get(); }
    const ColorTarget* getCaptureDepth() const { return _captureDepth.get(); }
    LayerManager& getLayerManager() { return *_layers; }
    PostEffectFrameRequest& getDefaultRequest() { return _defaultRequest; }
    bool isFrameOpen() const { return _frameOpen != 0; }
    bool isCaptured() const { return _captured != 0; }
    bool isDepthCaptureOn() const { return _depthCapture != 0; }
    std::int32_t requestedWidth() const { return _requestedWidth; }
    std::int32_t requestedHeight() const { return _requestedHeight; }
    bool isResizePending() const { return _pending != 0; }
    float getFractionX() const { return _fractionX; }
    float getFractionY() const { return _fractionY; }

    // Layer manager hooks.
    void setLayersRegistered(bool registered) { _layersRegistered = registered ? 1 : 0; }
    bool areLayersRegistered() const { return _layersRegistered != 0; }
    void setLayerChainRunning(bool running) { _layerChainRunning = running ? 1 : 0; }
    bool isLayerChainRunning() const { return _layerChainRunning != 0; }

private:
    friend class Xellib::Singleton<PostEffectManager>;
    PostEffectManager();

    void setupEffects();
    void createResources();
    void registerMarkers();

    std::array<std::uint8_t, kEffectCount> _inUse{};
    std::int32_t _width = 1920;
    std::int32_t _height = 1080;
    std::unique_ptr<PostEffectRenderTarget> _scene;
    std::array<std::unique_ptr<ColorTarget>, 2> _work;
    std::unique_ptr<ColorTarget> _captureColor;
    std::unique_ptr<ColorTarget> _captureDepth;
    std::uint8_t _captured = 0;
    std::array<PostEffectBase*, kEffectCount> _effects{};
    std::array<std::unique_ptr<CustomPassInstance>, kCustomCount> _custom;
    std::uint8_t _frameOpen = 0;
    std::uint8_t _depthCapture = 0;
    PostEffectFrameRequest _defaultRequest;
    PostEffectTargetDesc _sceneDesc;
    std::unique_ptr<LayerManager> _layers;
    std::uint8_t _layersRegistered = 0;
    std::uint8_t _layerChainRunning = 0;
    std::int32_t _pendingWidth = 0;
    std::int32_t _pendingHeight = 0;
    std::uint8_t _pending = 0;
    std::int32_t _requestedWidth = 1920;
    std::int32_t _requestedHeight = 1080;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _fractionX = 1.0f;
    float _fractionY = 1.0f;
};

} // namespace Xellib
