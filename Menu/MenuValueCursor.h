#pragma once

#include <cstdint>

// A menu value between a minimum and a maximum: mode 0 clamps a step to the range, mode 1 wraps it
// (below the minimum gives the maximum, above the maximum the minimum). The callback hears each change.
// Threads: Update thread.
struct MenuValueCursor {
    using ChangeCallback = void (*)(std::int32_t value, void* context);
    enum Mode : std::int32_t { kClamp = 0, kWrap = 1 };

    std::int32_t value = 0;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t mode = kClamp;
    ChangeCallback onChange = nullptr;
    void* context = nullptr;

    void StepUp() { StepBy(1); }
    void StepDown() { StepBy(-1); }
    void StepBy(std::int32_t n);
};

// The story-mode screen's cursor: 0 in 0-2, wrapping, a callback that does nothing.
MenuValueCursor& StoryModeCursor();
