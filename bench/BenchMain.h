#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

// CI runs every benchmark once, at its smallest, to show that it still builds and runs: the variable
// SABRELUNE_BENCH_SMOKE is then set.
inline bool isSmokeRun() {
    static const bool smoke = std::getenv("SABRELUNE_BENCH_SMOKE") != nullptr;
    return smoke;
}

// A benchmark's fixed iteration count, or a single iteration in the smoke run.
inline benchmark::IterationCount iterationsOrOne(benchmark::IterationCount iterations) {
    return isSmokeRun() ? 1 : iterations;
}

// Runs the registered benchmarks, then lets the program print its comparison with the baseline it
// measured in the same run.
template <typename Report> int runBenchmarks(int argc, char** argv, Report report) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    report();
    return 0;
}
