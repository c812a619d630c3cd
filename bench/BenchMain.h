#pragma once

#include <benchmark/benchmark.h>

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
