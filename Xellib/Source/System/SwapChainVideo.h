#pragma once

#include "Xellib/Source/Graphic/SwapChain.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace Xellib {

// The video swap chain: the device-level swap chain plus the window size, focus, resize requests and
// the frame step of the display hardware.
// Main thread: construction, initialize, flip, shutdown and the device operations. The plain values
// (focus, frame step, window size, resize pending) are read by any thread and written by the main
// thread, except setWindowSize/requestResize, which the options screen also calls on the Update thread.
class SwapChainVideo final : public SwapChain {
public:
    SwapChainVideo();
    ~SwapChainVideo() override;
    SwapChainVideo(const SwapChainVideo&) = delete;
    SwapChainVideo& operator=(const SwapChainVideo&) = delete;

    const char* getClassName() const override;
    void setup(std::uint32_t bufferCount, std::uint32_t width, std::uint32_t height, HWND__* window) override;
    void release() override;
    void create(IncrementAllocator* allocator, IncrementAllocator* secondAllocator) override;
    void beginFrame() override;
    void endFrame() override;
    void present() override;
    void deactivate() override;
    void activate() override;
    void resize(std::uint32_t width, std::uint32_t height) override;
    ID3D11Device* getDevice() const override;
    ID3D11DeviceContext* getContext() const override;
    IDXGISwapChain* getSwapChain() const override;
    FrameBufferPair* getFrameBuffers() const override;
    DepthTarget* getDepthTarget() const override;
    Size getSize() const override;
    void setSyncInterval(std::uint32_t interval) override;
    std::uint32_t getSyncInterval() const override;
    std::int32_t reservedQuery0() const override { return 0; }
    std::int32_t reservedQuery1() const override { return -1; }
    std::int32_t reservedQuery2() const override { return 0; }
    std::int32_t reservedQuery3() const override { return -1; }

    // Graphics start-up: memory blocks, window, device and swap chain.
    void initialize();
    // Graphics shut-down: releases the device-level objects and frees both memory blocks.
    void shutdown();
    // End of every frame: present, flip interval, pending resize, frame step.
    void flip();

    // Duration of the last frame in 1/60 s units.
    float getFrameStep() const { return _frameStep.load(std::memory_order_relaxed); }
    bool hasFocus() const { return _focus.load(std::memory_order_relaxed); }
    void setFocus(bool focus) { _focus.store(focus, std::memory_order_relaxed); }
    bool isDemoted() const { return _demoted.load(std::memory_order_relaxed); }
    void setDemoted(bool demoted) { _demoted.store(demoted, std::memory_order_relaxed); }

    // The requested back-buffer size; the change is carried out at the next flip once requested.
    std::int32_t getWindowWidth() const { return _windowWidth.load(std::memory_order_relaxed); }
    std::int32_t getWindowHeight() const { return _windowHeight.load(std::memory_order_relaxed); }
    void setWindowSize(std::int32_t width, std::int32_t height);
    void requestResize() { _resizePending.store(true, std::memory_order_relaxed); }
    bool isResizePending() const { return _resizePending.load(std::memory_order_relaxed); }
    // True while the after-resize callable has not run yet.
    bool isResizing() const { return _afterResizeCountdown > 0; }

    // 0, 1 or 4 as chosen from "VSync" and "FPS" at the last flip.
    std::int32_t getPresentSelector() const { return _presentSelector; }

    void setResizeCallbacks(std::function<void()> before, std::function<void()> after);

private:
    struct DeviceBlock;
    struct Memory;

    std::unique_ptr<DeviceBlock> _block;
    std::unique_ptr<Memory> _memory;
    std::int64_t _lastFlipTime = 0;
    std::atomic<float> _frameStep{1.0f};
    std::int32_t _presentSelector = 0;
    std::atomic<std::int32_t> _windowWidth{1920};
    std::atomic<std::int32_t> _windowHeight{1080};
    std::atomic<bool> _resizePending{false};
    std::atomic<bool> _focus{false};
    std::atomic<bool> _demoted{false};
    std::function<void()> _beforeResize;
    std::function<void()> _afterResize;
    std::atomic<std::int32_t> _afterResizeCountdown{0};
};

} // namespace Xellib
