#pragma once

#include "Platform/PostKit/PostKit.h"
#include "Xellib/Source/System/IncrementAllocator.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace Xellib {
struct TextureRecord;
class Texture;
} // namespace Xellib

namespace Yebis {

// What the kit is started with.
struct InitializeDesc {
    std::int32_t width = 1920;
    std::int32_t height = 1080;
    void* cpuHeap = nullptr;
    std::uint64_t cpuHeapSize = 0;
    void* gpuHeap = nullptr;
    std::uint64_t gpuHeapSize = 0;
    std::array<std::int32_t, 3> startup{640, 5, 14};
};

// The camera data the post-effect task hands over before each render.
struct CameraBlock {
    float nearCurrent = 1.0f;
    float farCurrent = 8500.0f;
    float fovCurrent = 0.6981317f;
    float nearPrevious = 1.0f;
    float farPrevious = 8500.0f;
    float fovPrevious = 0.6981317f;
    std::array<float, 16> viewCurrent{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 16> viewPrevious{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// Serves the kit from the CPU heap's bump allocator; nothing returns before the heap is freed.
class MyCpuAllocator final : public PPFX::CPfxMemoryAllocator {
public:
    void* AllocMemory(std::size_t size, const char* sourceFile, int line) override;
    void FreeMemory(void*) override {}

    Xellib::IncrementAllocator* heap = nullptr;
};

// Kit-ready: set while the kit is started, cleared before a swap-chain resize and at shutdown. Written on
// the update and main threads, read while drawing.
std::atomic<bool>& kitReady();

// Threads: Update thread (the wrapper's start) or main thread (the after-resize restart).
void initialize(InitializeDesc* desc);
void initializeContext();
// Threads: main thread (before a resize) or Update thread (shutdown).
void finalize();

// Threads: main thread, while drawing.
void render(const Xellib::TextureRecord& colour, const Xellib::TextureRecord& depth);
void pushFrame(const Xellib::TextureRecord& colour, const Xellib::TextureRecord& depth);
void pushDepthOfField();
void pushSsao();
void pushTonemap();
void pushGlare();
void pushDistortion();
void pushLightshaft();
void pushChromaticAberration();
void pushColorGrading();
void pushFeedback();
void pushAnamorphic();
void pushVignette();
void pushGaussianBlur();
void pushMotionBlur();

// Threads: main thread, while drawing (the post-effect task's Draw), before render.
void setCamera(float fovCurrent, const std::array<float, 16>& viewCurrent, float fovPrevious,
               const std::array<float, 16>& viewPrevious);
void setLightShaftCenter(float x, float y);

// Threads: Sync thread (the colour-grading update task).
void setColorGradingTexture(const Xellib::Texture* texture);
void setColorGradingLut(const Xellib::TextureRecord* record);

// Read access for the post-effect task and tests.
const CameraBlock& camera();
float focusDistance();
std::array<float, 2> lightShaftCenter();
const Xellib::TextureRecord* colorGradingLut();
PPFX::IPfxContext_Dx11* context();
bool isInitialized();
const InitializeDesc& startupDesc();

} // namespace Yebis

namespace Xellib {
class Task;
} // namespace Xellib

// The event the kit wrapper posts to its task once the kit has restarted after a resize.
constexpr std::int32_t kKitRestartedEvent = 1;

// The post-effect task's hold on the kit: its two heaps, and the start and restarts around resizes.
class CYebisSystem {
public:
    CYebisSystem() = default;
    CYebisSystem(const CYebisSystem&) = delete;
    CYebisSystem& operator=(const CYebisSystem&) = delete;
    ~CYebisSystem();

    // Threads: Update thread (the post-effect task's first update).
    void Init();
    // Threads: main thread (two frames after a swap-chain resize).
    void CallBackFuncAfter();

    // The task told through its event (kKitRestartedEvent) when the kit has come back after a resize.
    void SetRestartTask(Xellib::Task* task) { _restartTask = task; }
    // True once after each restart. Update thread.
    bool TakeRestarted() { return _restarted.exchange(false); }

    void* cpuHeap() const { return _cpuHeap; }
    void* gpuHeap() const { return _gpuHeap; }

private:
    void start(const char* function, std::int32_t cpuLine, std::int32_t gpuLine);

    void* _cpuHeap = nullptr;
    void* _gpuHeap = nullptr;
    std::uint8_t _started = 1;
    std::atomic<bool> _restarted{false};
    Xellib::Task* _restartTask = nullptr;
};
