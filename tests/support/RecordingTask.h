#pragma once

#include "Xellib/Source/System/CTask.h"

#include <cstdint>
#include <vector>

namespace TestSupport {

// A task that keeps running and records every event delivered to it, in order.
class RecordingTask : public CTask {
public:
    std::int32_t first() override { return Running; }
    std::int32_t update() override { return Running; }
    std::int32_t event(std::int32_t argument) override {
        events.push_back(argument);
        return state();
    }

    std::vector<std::int32_t> events;
};

} // namespace TestSupport
