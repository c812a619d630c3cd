#pragma once

#include "Xellib/Source/DevTool/PerformanceBase.h"
#include "Xellib/Source/DevTool/PerformanceCpu.h"
#include "Xellib/Source/System/Singleton.h"

#include <atomic>
#include <cstdint>

// The frame performance meter: whole frame, Update pass (CPU), main-thread draw pass (CMD) and Sync
// pass (SYNC). Created by the frame driver's start; kept until exit.
// Threads: nextFrame, startFrame, stop, cmd and draw on the main thread; cpu on the Update thread;
// sync on the Sync thread.
class PerformanceTotal : public PerformanceBase {
public:
    static PerformanceTotal& getInstance();
    PerformanceTotal(const PerformanceTotal&) = delete;
    PerformanceTotal& operator=(const PerformanceTotal&) = delete;

    // The frame timer: advance moves to the other slot, getMilliseconds answers the previous one.
    void advance() override;
    void start() override;
    void stop() override;
    float getMilliseconds() const override;

    void setDoubleBuffered(bool on) { _doubleBuffered.store(on, std::memory_order_relaxed); }
    bool isDoubleBuffered() const { return _doubleBuffered.load(std::memory_order_relaxed); }

    // Start of every frame: flips the double buffer and clears the timers written this frame.
    void nextFrame();
    // Stamps the frame start after the window messages of an active frame.
    void startFrame();

    PerformanceBase& cpu() { return _cpu[current()]; }
    PerformanceBase& sync() { return _sync[current()]; }
    PerformanceBase& cmd() { return _cmd; }
    // The figures the threads finished last frame.
    float cpuMilliseconds() const { return _cpu[completed()].getMilliseconds(); }
    float syncMilliseconds() const { return _sync[completed()].getMilliseconds(); }

    // End of the main-thread draw pass; the display and the table are not built yet.
    void draw();

private:
    friend class Xellib::Singleton<PerformanceTotal>;
    PerformanceTotal() = default;
    int current() const { return _current.load(std::memory_order_relaxed); }
    int completed() const { return isDoubleBuffered() ? 1 - current() : 0; }

    std::int64_t _frameStart = 0;
    std::int64_t _frameSlots[2] = {0, 0};
    std::int32_t _frameSlot = 0;
    PerformanceCpu _cpu[2];
    PerformanceCpu _cmd;
    PerformanceCpu _sync[2];
    std::atomic<bool> _doubleBuffered{false};
    std::atomic<int> _current{0};
};
