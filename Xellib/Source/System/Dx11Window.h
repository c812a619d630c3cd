#pragma once

#include <atomic>
#include <cstdint>

#include "Xellib/Source/System/Singleton.h"

struct HWND__;
struct HINSTANCE__;

namespace Xellib {

// The application window: class registration, creation, placement on the monitor, style per mode.
// Main thread only, except that setWindowMode writes the mode and sizes from the Update thread too.
class Dx11Window {
public:
    struct Rect {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;
    };
    using WindowProcedure = std::intptr_t (*)(HWND__*, std::uint32_t, std::uintptr_t, std::intptr_t);

    static Dx11Window* getInstance();

    Dx11Window(const Dx11Window&) = delete;
    Dx11Window& operator=(const Dx11Window&) = delete;
    virtual ~Dx11Window();
    virtual const char* getClassName() const;

    void initPlacement(std::int32_t mode, std::int32_t width, std::int32_t height);
    // Registers the class and creates the window; throws std::runtime_error when either fails.
    void create();
    void apply();
    bool getMonitorRect(Rect& out) const;

    // Mode, style and client size for a mode change; apply() carries them to the window.
    void setMode(std::int32_t mode);
    void setClientSize(std::int32_t width, std::int32_t height);

    void setWindowProcedure(WindowProcedure procedure) { _block.procedure = procedure; }
    HWND__* getWindowHandle() const { return _block.window; }
    HINSTANCE__* getInstanceHandle() const { return _block.instance; }
    std::uint32_t getStyle() const { return _block.style.load(std::memory_order_relaxed); }
    std::int32_t getMode() const { return _block.mode.load(std::memory_order_relaxed); }
    std::int32_t getWindowWidth() const { return _block.windowWidth; }
    std::int32_t getWindowHeight() const { return _block.windowHeight; }
    std::int32_t getClientWidth() const { return _block.clientWidth.load(std::memory_order_relaxed); }
    std::int32_t getClientHeight() const { return _block.clientHeight.load(std::memory_order_relaxed); }
    std::int32_t getRequestedWidth() const { return _block.requestedWidth.load(std::memory_order_relaxed); }
    std::int32_t getRequestedHeight() const { return _block.requestedHeight.load(std::memory_order_relaxed); }
    std::int32_t getMonitorWidth() const { return _block.monitorWidth; }
    std::int32_t getMonitorHeight() const { return _block.monitorHeight; }

    // Tests only: back to the construction state (the window itself is left to the platform).
    static void resetForTesting();

private:
    friend class Xellib::Singleton<Dx11Window>;
    Dx11Window();
    void resetBlock();

    // Mode changes on the Update thread touch style, mode, client and requested size too.
    struct Block {
        HINSTANCE__* instance = nullptr;
        HWND__* window = nullptr;
        WindowProcedure procedure = nullptr;
        std::atomic<std::uint32_t> style{0};
        std::int32_t windowWidth = 1920;
        std::int32_t windowHeight = 1080;
        std::atomic<std::int32_t> clientWidth{1920};
        std::atomic<std::int32_t> clientHeight{1080};
        std::atomic<std::int32_t> requestedWidth{1920};
        std::atomic<std::int32_t> requestedHeight{1080};
        std::int32_t screenWidth = 0;
        std::int32_t screenHeight = 0;
        std::int32_t monitorWidth = 1920;
        std::int32_t monitorHeight = 1080;
        std::atomic<std::int32_t> mode{0};
    };
    Block _block;
};

} // namespace Xellib
