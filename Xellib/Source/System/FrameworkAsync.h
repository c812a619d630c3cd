#pragma once

#include "Xellib/Source/System/FrameServices.h"
#include "Xellib/Source/System/Framework.h"

#include <cstdint>
#include <memory>

namespace Xellib {

// Runs the task tree at 60 frames a second: the main thread pumps messages, draws, presents and
// reaps; "FrameworkAsync_Update" runs the update walk; "FrameworkAsync_Sync" the sync walk.
// Frame: pump -> phase 1 (update | draw) -> phase 2 (sync | present, clock) -> pace -> reap.
// Threads: construction, start, frame, finish and isQuitRequested on the main thread only;
// currentThreadKind on any thread.
class FrameworkAsync final : public Framework {
public:
    enum Phase : std::uint32_t {
        UpdatePhase = 1,
        SyncPhase = 2,
        ShutDown = 3,
        PhaseDone = 4,
    };

    FrameworkAsync();
    explicit FrameworkAsync(const FrameServices& services);
    ~FrameworkAsync() override;

    const char* className() const override { return "FrameworkAsync"; }
    // Takes ownership of the root task.
    void start(Task* root) override;
    void finish() override;
    void frame() override;
    bool isQuitRequested() override;
    int currentThreadKind() const override;

private:
    struct Impl;
    void updateThreadMain();
    void syncThreadMain();
    void activeFrame();
    void inactiveFrame();
    void drawPass();

    std::unique_ptr<Impl> _impl;
};

// Names the calling thread for debuggers; without one the call changes nothing the program sees.
void setCurrentThreadName(const char* name);

// Seconds of active play; advanced by frame step / 60 in every active frame. Any thread.
float gameClock();
// Performance-counter time of the pacing reference, in nanoseconds. Any thread.
std::int64_t lastFrameTime();
// The root of the task tree, or null when the driver has none.
Task* rootTask();

// The store overlay state as the framework sees it: WinMain copies the store's flag once per loop
// pass (main thread); any thread reads it.
bool overlayState();
void setOverlayState(bool shown);

} // namespace Xellib
