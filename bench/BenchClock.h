#pragma once

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

// CPU time of every thread of the process: the cost a benchmark pays, whichever thread pays it.
inline std::int64_t processCpuNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

inline double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + std::ssize(values) / 2, values.end());
    return values[values.size() / 2];
}
