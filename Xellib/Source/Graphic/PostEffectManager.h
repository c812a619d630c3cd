#pragma once

#include <atomic>
#include <cstdint>

#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

// The post-processing chain. The chain's effects and layers are not built yet: frames pass through.
// Main thread, except update (Update thread).
class PostEffectManager {
public:
    // Four option bytes of finishFrame; the second and fourth are read.
    struct FinishOptions {
        std::uint8_t finalCopy = 0;
        std::uint8_t presentToBackBuffer = 0;
        std::uint8_t sceneCapture = 0;
        std::uint8_t restoreDepth = 0;
    };

    static PostEffectManager* getInstance();
    PostEffectManager(const PostEffectManager&) = delete;
    PostEffectManager& operator=(const PostEffectManager&) = delete;

    virtual ~PostEffectManager();
    virtual const char* getClassName() const { return "PostEffectManager"; }

    void build();
    void shutdown();
    void update(float step);
    void beginFrame();
    void finishFrame(const FinishOptions& options);
    // The next beginFrame applies the new size.
    void requestResize(std::int32_t width, std::int32_t height);

    bool isBuilt() const { return _built; }
    bool isFrameOpen() const { return _frameOpen; }
    std::int32_t requestedWidth() const { return _requestedWidth.load(std::memory_order_relaxed); }
    std::int32_t requestedHeight() const { return _requestedHeight.load(std::memory_order_relaxed); }

private:
    friend class Xellib::Singleton<PostEffectManager>;
    PostEffectManager() = default;

    bool _built = false;
    bool _frameOpen = false;
    std::atomic<std::int32_t> _requestedWidth{1920};
    std::atomic<std::int32_t> _requestedHeight{1080};
};

} // namespace Xellib
