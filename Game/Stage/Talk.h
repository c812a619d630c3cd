#pragma once

#include "Xellib/Source/System/CTask.h"

#include <cstdint>

// Least form: the in-stage talk task's pause (event 3), resume and shut-down switches; the talks
// themselves come with the in-stage talk. Update thread.
class TTalk : public CTask {
public:
    std::int32_t first() override { return Running; }
    std::int32_t event(std::int32_t argument) override {
        if (argument == 3) {
            paused = true;
        }
        return state();
    }
    void Resume() { paused = false; }
    void Shutdown() { shutDown = true; }

    bool paused = false;
    bool shutDown = false;
};
