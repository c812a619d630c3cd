// One send to a hub with eight handlers under the name, against calling the same eight callables
// straight from a vector: the cost of the table look-up and the deferred-request check.
#include "Xellib/Source/System/Event.h"

#include "bench/BenchClock.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kHandlers = 8;

double g_sendNanoseconds = 0.0;
double g_baselineNanoseconds = 0.0;

bool addOne(void* data) {
    ++*static_cast<int*>(data);
    return false;
}

void BM_DirectCalls(benchmark::State& state) {
    std::vector<std::function<bool(void*)>> handlers(kHandlers, &addOne);
    int block = 0;
    timeIterations(state, g_baselineNanoseconds, [&] {
        for (auto& handler : handlers) {
            handler(&block);
        }
        benchmark::DoNotOptimize(block);
    });
}
BENCHMARK(BM_DirectCalls);

void BM_EventSend(benchmark::State& state) {
    CEvent hub;
    const CHashWrap name("UpdateFrame");
    for (int i = 0; i < kHandlers; ++i) {
        hub.Bind(name, std::function<bool(void*)>(&addOne));
    }
    // A few other names, as a real hub holds.
    for (const char* other : {"Damage", "Build", "Deactive", "Active"}) {
        hub.Bind(CHashWrap(other), std::function<bool(void*)>(&addOne));
    }
    int block = 0;
    hub.Send(name, &block);
    timeIterations(state, g_sendNanoseconds, [&] {
        hub.Send(name, &block);
        benchmark::DoNotOptimize(block);
    });
}
BENCHMARK(BM_EventSend);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        if (g_sendNanoseconds > 0.0 && g_baselineNanoseconds > 0.0) {
            std::printf("send to %d handlers: %.1f ns; direct calls: %.1f ns; send / direct = %.2f\n",
                        kHandlers, g_sendNanoseconds, g_baselineNanoseconds,
                        g_sendNanoseconds / g_baselineNanoseconds);
        }
    });
}
