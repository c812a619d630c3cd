#pragma once

#include "Xellib/Source/DevTool/PerformanceBase.h"
#include "Xellib/Source/DevTool/PerformanceCpu.h"
#include "Xellib/Source/DevTool/PerformanceGpu.h"
#include "Xellib/Source/System/Singleton.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

// One named section of the meter, timed by the threads that run it.
struct PerformanceMarker {
    PerformanceCpu cpu[2];
    PerformanceCpu cmd;
    PerformanceCpu sync[2]; // no operation starts them: they read 0
    PerformanceGpu gpu;
    std::string name;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool doubleBuffered = false;
    std::atomic<int> current{0};
    std::vector<PerformanceMarker*> children; // registration order
};

// The frame performance meter: whole frame, Update pass (CPU), main-thread draw pass (CMD), Sync pass
// (SYNC) and the draw pass on the GPU, plus the same for named markers; drawn as bars and text, and
// written as a table to the text debug log. Created by the frame driver's start; kept until exit.
// Threads: nextFrame, startFrame, stop, cmd, gpu, the draw markers, draw and dump on the main thread;
// cpu on the Update thread; sync on the Sync thread; begin/end markers on the thread running the
// section; registerMarker on any thread.
class PerformanceTotal : public PerformanceBase {
public:
    struct MarkerRecord {
        std::string parent;
        std::string name;
        float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    };

    static PerformanceTotal& getInstance();
    PerformanceTotal(const PerformanceTotal&) = delete;
    PerformanceTotal& operator=(const PerformanceTotal&) = delete;
    ~PerformanceTotal() override;

    // The frame timer: advance moves to the other slot, getMilliseconds answers the previous one.
    void advance() override;
    void start() override;
    void stop() override;
    float getMilliseconds() const override;

    void setDoubleBuffered(bool on) { _doubleBuffered.store(on, std::memory_order_relaxed); }
    bool isDoubleBuffered() const { return _doubleBuffered.load(std::memory_order_relaxed); }

    // Start of every frame: flips the double buffers, clears the timers written this frame and
    // advances the GPU rings.
    void nextFrame();
    // Stamps the frame start after the window messages of an active frame.
    void startFrame();

    PerformanceBase& cpu() { return _cpu[current()]; }
    PerformanceBase& sync() { return _sync[current()]; }
    PerformanceBase& cmd() { return _cmd; }
    PerformanceBase& gpu() { return _gpu; }
    // The figures the threads finished last frame.
    float cpuMilliseconds() const { return _cpu[completed()].getMilliseconds(); }
    float syncMilliseconds() const { return _sync[completed()].getMilliseconds(); }

    // A repeated name changes nothing; an unregistered parent leaves the marker out of display and table.
    void registerMarker(const MarkerRecord& record);
    bool hasMarker(const std::string& name) const;
    void beginMarker(const std::string& name);
    void endMarker(const std::string& name);
    void beginDrawMarker(const std::string& name);
    void endDrawMarker(const std::string& name);
    void endScope(std::string name) { endMarker(name); }
    void endDrawScope(std::string name) { endDrawMarker(name); }
    // Figures of a marker: its CPU and SYNC of the completed buffer, CMD, GPU; 0 when unknown.
    float markerCpuMilliseconds(const std::string& name) const;
    float markerCmdMilliseconds(const std::string& name) const;
    float markerGpuMilliseconds(const std::string& name) const;

    // End of the main-thread draw pass: the table when requested, then the display when visible.
    void draw();
    // Writes the table to the text debug log's performance channel.
    void dump();

    void setVisible(bool on) { _visible.store(on, std::memory_order_relaxed); }
    bool isVisible() const { return _visible.load(std::memory_order_relaxed); }
    void requestDump() { _dumpRequested.store(1, std::memory_order_relaxed); }
    void setFocusName(std::string name) { _focusName = std::move(name); }
    void setOrigin(float x, float y) {
        _origin[0] = x;
        _origin[1] = y;
    }

private:
    friend class Xellib::Singleton<PerformanceTotal>;
    PerformanceTotal();
    int current() const { return _current.load(std::memory_order_relaxed); }
    int completed() const { return isDoubleBuffered() ? 1 - current() : 0; }
    PerformanceMarker* find(const std::string& name) const;
    void drawDisplay();
    void dumpChildren(const PerformanceMarker& marker, int level, int column);

    std::int64_t _frameStart = 0;
    std::int64_t _frameSlots[2] = {0, 0};
    std::int32_t _frameSlot = 0;
    PerformanceCpu _cpu[2];
    PerformanceCpu _cmd;
    PerformanceCpu _sync[2];
    PerformanceGpu _gpu;
    mutable std::shared_mutex _markersMutex;
    std::unordered_map<std::uint32_t, std::unique_ptr<PerformanceMarker>> _markers;
    std::atomic<bool> _visible{false};
    std::string _focusName = "root";
    float _origin[2] = {16.0f, 0.0f};
    std::string _fontSetName = "XelDebug";
    std::atomic<std::uint32_t> _dumpRequested{0};
    std::atomic<bool> _doubleBuffered{false};
    std::atomic<int> _current{0};
};
