// Cost of one frame of the frame driver with 1,000 idle tasks in the tree, as a share of the 16.67 ms
// frame budget. Baseline: the same four walks over the same tree on one thread, without the driver.
#include "Xellib/Source/System/FrameworkAsync.h"
#include "Xellib/Source/System/Task.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kTasks = 1000;
constexpr double kBudgetNanoseconds = 1e9 / 60.0;

// Runs every frame but does nothing of its own.
class IdleTask final : public Xellib::Task {
public:
    std::int32_t first() override { return Running; }
    std::int32_t update() override { return Running; }
};

std::int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// No window, device or input; the pacing sleep is skipped so only the driver's own work is timed.
const Xellib::FrameServices kHeadless{
    .counter = steadyNanoseconds,
    .frequency = [] { return std::int64_t{1'000'000'000}; },
    .sleep = [](std::uint32_t) {},
    .beginTimerPeriod = [](std::uint32_t) {},
    .endTimerPeriod = [](std::uint32_t) {},
    .startGraphics = [] {},
    .stopGraphics = [] {},
    .beginDraw = [] {},
    .endDraw = [] {},
    .pumpMessage = [](std::uint32_t, std::uint32_t) {},
    .hasFocus = [] { return true; },
    .overlayShown = [] { return false; },
    .quitRequested = [] { return false; },
    .hasSwapChain = [] { return true; },
    .flip = [] {},
    .frameStep = [] { return 1.0f; },
    .updateMouse = [] {},
    .updatePads = [] {},
    .updatePostEffects = [](float) {},
};

Xellib::Task* makeTree() {
    auto* root = new IdleTask();
    for (int i = 0; i < kTasks; ++i) {
        root->appendChild(new IdleTask());
    }
    return root;
}

double g_frameNanoseconds = 0.0;
double g_walksNanoseconds = 0.0;

template <typename Body> void timeIterations(benchmark::State& state, double& perIteration, Body body) {
    std::int64_t total = 0;
    std::int64_t count = 0;
    for (auto _ : state) {
        const std::int64_t begin = steadyNanoseconds();
        body();
        total += steadyNanoseconds() - begin;
        ++count;
    }
    perIteration = count > 0 ? static_cast<double>(total) / static_cast<double>(count) : 0.0;
    state.counters["budget_%"] = perIteration / kBudgetNanoseconds * 100.0;
}

void BM_TreeWalksOneThread(benchmark::State& state) {
    Xellib::Task* root = makeTree();
    timeIterations(state, g_walksNanoseconds, [&] {
        root->updateTree();
        root->drawTree();
        root->syncTree();
        root->reapTree();
    });
    root->deleteSubtree();
}
BENCHMARK(BM_TreeWalksOneThread);

void BM_FrameworkAsyncFrame(benchmark::State& state) {
    Xellib::FrameworkAsync driver(kHeadless);
    driver.start(makeTree());
    timeIterations(state, g_frameNanoseconds, [&] { driver.frame(); });
    driver.finish();
}
BENCHMARK(BM_FrameworkAsyncFrame)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        if (g_frameNanoseconds > 0.0 && g_walksNanoseconds > 0.0) {
            std::printf("frame with %d idle tasks: %.1f us = %.3f%% of the 16.67 ms budget (target < 1%%)\n",
                        kTasks, g_frameNanoseconds / 1000.0, g_frameNanoseconds / kBudgetNanoseconds * 100.0);
            std::printf("baseline, the four walks on one thread: %.1f us; frame / baseline = %.2f\n",
                        g_walksNanoseconds / 1000.0, g_frameNanoseconds / g_walksNanoseconds);
        }
    });
}
