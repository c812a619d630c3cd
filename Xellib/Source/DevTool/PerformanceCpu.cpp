#include "Xellib/Source/DevTool/PerformanceCpu.h"

#include <chrono>

std::int64_t PerformanceCpu::now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void PerformanceCpu::advance() {
    _total = 0;
}

void PerformanceCpu::start() {
    _start = now();
}

void PerformanceCpu::stop() {
    _total += now() - _start;
}

float PerformanceCpu::getMilliseconds() const {
    return static_cast<float>(static_cast<double>(_total) / 1e9 * 1000.0);
}
