// Cost of one frame of the frame driver as the game sees it: frames a real 16.67 ms apart (the workers
// sleep between frames, as in the game), over a nested tree of about 1,100 idle tasks whose objects were
// allocated apart among other blocks. Reports the frame's wall time on the main thread and the CPU time of
// every thread per frame, each as a share of the 16.67 ms budget. Baseline: the four walks over the same
// tree on one thread, with the same gaps.
#include "Xellib/Source/System/FrameworkAsync.h"
#include "Xellib/Source/System/Task.h"

#include "bench/BenchClock.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kFanOut = 10;
constexpr int kDepth = 3; // 10 + 100 + 1000 tasks under the root
constexpr int kFrames = 300;
constexpr std::int64_t kBudgetNanoseconds = 16'666'667;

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

void sleepUntil(std::int64_t nanoseconds) {
    timespec until{};
    until.tv_sec = static_cast<decltype(until.tv_sec)>(nanoseconds / 1'000'000'000);
    until.tv_nsec = static_cast<decltype(until.tv_nsec)>(nanoseconds % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
    }
}

// No window, device or input; the benchmark keeps the frame gap itself, so the driver's pacing sleep is
// never due.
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

// The tasks are created in a shuffled order with blocks of other sizes between them, then linked in tree
// order, as in a running game: the tasks' own slots keep them out of the other blocks' way, but a walk
// still jumps around among them.
struct ScatteredTree {
    ScatteredTree() {
        int count = 0;
        for (int level = 1, width = 1; level <= kDepth; ++level) {
            width *= kFanOut;
            count += width;
        }
        std::mt19937 random(7);
        std::vector<Xellib::Task*> tasks;
        for (int i = 0; i <= count; ++i) {
            tasks.push_back(new IdleTask());
            for (int k = 0; k < 3; ++k) {
                filler.push_back(std::make_unique<char[]>(32 + random() % 2048));
            }
        }
        std::shuffle(tasks.begin() + 1, tasks.end(), random);
        root = tasks.front();
        // Breadth-first: task i (from 1) hangs under task (i - 1) / kFanOut.
        for (std::size_t i = 1; i < tasks.size(); ++i) {
            tasks[(i - 1) / kFanOut]->appendChild(tasks[i]);
        }
        taskCount = count;
    }
    Xellib::Task* root = nullptr;
    int taskCount = 0;
    std::vector<std::unique_ptr<char[]>> filler;
};

struct FrameFigures {
    std::vector<std::int64_t> wall; // per frame, main thread
    std::int64_t cpu = 0;           // every thread, all frames and gaps
};

template <typename Body> FrameFigures timeFrames(benchmark::State& state, Body body) {
    FrameFigures figures;
    figures.wall.reserve(kFrames);
    const std::int64_t cpuBegin = processCpuNanoseconds();
    std::int64_t next = steadyNanoseconds();
    for (auto _ : state) {
        sleepUntil(next);
        const std::int64_t begin = steadyNanoseconds();
        body();
        const std::int64_t end = steadyNanoseconds();
        figures.wall.push_back(end - begin);
        state.SetIterationTime(static_cast<double>(end - begin) * 1e-9);
        next = begin + kBudgetNanoseconds;
    }
    figures.cpu = processCpuNanoseconds() - cpuBegin;
    return figures;
}

FrameFigures g_frame;
FrameFigures g_walks;
int g_tasks = 0;

void BM_TreeWalksOneThread(benchmark::State& state) {
    ScatteredTree tree;
    g_tasks = tree.taskCount;
    g_walks = timeFrames(state, [&] {
        tree.root->updateTree();
        tree.root->drawTree();
        tree.root->syncTree();
        tree.root->reapTree();
    });
    tree.root->deleteSubtree();
}
BENCHMARK(BM_TreeWalksOneThread)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_FrameworkAsyncFrame(benchmark::State& state) {
    ScatteredTree tree;
    Xellib::FrameworkAsync driver(kHeadless);
    driver.start(tree.root);
    g_frame = timeFrames(state, [&] { driver.frame(); });
    driver.finish();
}
BENCHMARK(BM_FrameworkAsyncFrame)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

struct Summary {
    double median;
    double p99;
    double worst;
    double cpu;
};

Summary summarise(FrameFigures figures) {
    std::sort(figures.wall.begin(), figures.wall.end());
    const auto at = [&](double q) {
        return static_cast<double>(
            figures.wall[static_cast<std::size_t>(q * static_cast<double>(figures.wall.size() - 1))]);
    };
    return {at(0.5), at(0.99), static_cast<double>(figures.wall.back()),
            static_cast<double>(figures.cpu) / static_cast<double>(figures.wall.size())};
}

void report() {
    if (g_frame.wall.empty() || g_walks.wall.empty()) {
        return;
    }
    const Summary f = summarise(g_frame);
    const Summary w = summarise(g_walks);
    const auto share = [](double ns) { return ns / static_cast<double>(kBudgetNanoseconds) * 100.0; };
    std::printf("frame with %d nested idle tasks, 16.67 ms apart: median %.1f us = %.3f%% of the budget "
                "(target < 1%%), p99 %.1f us, worst %.1f us; CPU of all threads %.1f us per frame = %.3f%%\n",
                g_tasks, f.median / 1000.0, share(f.median), f.p99 / 1000.0, f.worst / 1000.0, f.cpu / 1000.0,
                share(f.cpu));
    std::printf("baseline, the four walks on one thread: median %.1f us, CPU %.1f us per frame; frame / "
                "baseline (median) = %.2f\n",
                w.median / 1000.0, w.cpu / 1000.0, f.median / w.median);
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, report);
}
