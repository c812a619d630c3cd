#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <vector>

// CPU time of every thread of the process: the cost a benchmark pays, whichever thread pays it.
inline std::int64_t processCpuNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// CPU time of the calling thread: the cost of work that stays on it, whatever else the machine runs.
inline double threadCpuNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

inline double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + std::ssize(values) / 2, values.end());
    return values[values.size() / 2];
}

// Mean wall time per pass of the state's loop, in Unit (nanoseconds unless said); returns the passes.
template <typename Unit = std::nano, typename Body>
std::int64_t timeIterations(benchmark::State& state, double& perIteration, Body body) {
    const auto begin = std::chrono::steady_clock::now();
    std::int64_t count = 0;
    for (auto _ : state) {
        body();
        ++count;
    }
    const auto total = std::chrono::duration<double, Unit>(std::chrono::steady_clock::now() - begin).count();
    perIteration = count > 0 ? total / static_cast<double>(count) : 0.0;
    return count;
}
