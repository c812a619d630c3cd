#pragma once

#include "Xellib/Source/System/CTask.h"

#include <atomic>
#include <cstdint>

// Covers the screen with a coloured quad whose alpha runs from one value to another, then tells its
// parent. Created -> started (timer child) -> event 0 -> optional hold -> event 1: report -> finished.
// Update thread, except draw (main thread) and sync (Sync thread).
class TFade : public CTask {
public:
    // Its parent waits for the report it asked for.
    bool reportsToParent() const override { return report; }
    // A fade with its defaults, not attached to any parent yet.
    static TFade* Create();

    // Restarts the fade; earlier timers are finished without posting.
    void Start(float startAlpha, float endAlpha, float duration, std::int32_t reportEvent);

    std::int32_t first() override;
    std::int32_t update() override;
    void sync() override;
    void draw() override;
    std::int32_t event(std::int32_t argument) override;

    float startColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float endColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float currentColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float duration = 1.0f;
    // Written by the timer child through its elapsed pointer.
    float elapsed = 0.0f;
    // Seconds to wait at the end colour before reporting.
    float hold = 0.0f;
    std::int32_t reportEvent = 0;
    bool report = true;
    bool finishWhenDone = true;

    float drawColor(int channel) const { return _drawColor[channel].load(std::memory_order_relaxed); }

private:
    TFade() = default;

    // Written by the update walk while the main thread draws.
    std::atomic<float> _drawColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// Creates a fade as the last child of parent and returns it.
TFade* CreateFadeTask(Xellib::Task* parent);
