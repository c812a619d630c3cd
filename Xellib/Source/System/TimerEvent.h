#pragma once

#include "Xellib/Source/System/Timer.h"

#include <utility>

// A timer bound to a callable run once per expiry.
template <typename F> class CTimerEvent : public CTimer {
public:
    explicit CTimerEvent(F function) : callable(std::move(function)) {}

    bool Tick(float step) override {
        elapsed = *elapsedPointer;
        if (Update(step)) {
            return true;
        }
        if (fired > 0) {
            if (!repeat) {
                // Exactly the interval, so a progress reader sees 1 once it has expired.
                *elapsedPointer = interval;
                active = false;
                done = true;
            }
            for (int i = 0; i < fired; ++i) {
                callable();
            }
            if (!repeat) {
                return false;
            }
        }
        *elapsedPointer = elapsed;
        return false;
    }

    F callable;
    // Read and written back at every tick, so an owner may show or change the progress from outside.
    float* elapsedPointer = &ownElapsed;
    float ownElapsed = 0.0f;
    bool repeat = false;
    bool done = false;
};
