#pragma once

#include "Xellib/Source/DevTool/PerformanceBase.h"

#include <cstdint>

// CPU time of one section per frame, summed over its start/stop pairs.
// Started and stopped by the one thread that runs the section.
class PerformanceCpu : public PerformanceBase {
public:
    void advance() override;
    void start() override;
    void stop() override;
    float getMilliseconds() const override;

    // Steady-clock nanoseconds, the time base of every meter timer.
    static std::int64_t now();

private:
    std::int64_t _start = 0;
    std::int64_t _total = 0;
};
