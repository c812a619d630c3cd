#pragma once

#include <cstdint>

namespace Xellib {

// Everything a frame calls outside the task tree and the performance meter. The frame driver uses
// platform() unless it is built with another set, which is how tests run frames on a fake clock
// without a window or a device.
struct FrameServices {
    // Performance counter ticks and ticks per second.
    std::int64_t (*counter)();
    std::int64_t (*frequency)();
    void (*sleep)(std::uint32_t milliseconds);
    void (*beginTimerPeriod)(std::uint32_t milliseconds);
    void (*endTimerPeriod)(std::uint32_t milliseconds);

    void (*startGraphics)();
    void (*stopGraphics)();
    void (*beginDraw)();
    void (*endDraw)();

    // One removal from the window message queue within the filter range, translated and dispatched.
    void (*pumpMessage)(std::uint32_t filterMin, std::uint32_t filterMax);

    bool (*hasFocus)();
    bool (*overlayShown)();
    bool (*quitRequested)();
    bool (*hasSwapChain)();
    // Presents, applies a pending resize and recomputes the frame step.
    void (*flip)();
    float (*frameStep)();

    void (*updateMouse)();
    void (*updatePads)();
    void (*updatePostEffects)(float step);

    // The window, device, input and post-effect services of the running program.
    static const FrameServices& platform();
};

} // namespace Xellib
