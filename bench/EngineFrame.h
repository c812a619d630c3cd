#pragma once
// What the whole-engine-frame benchmarks share: the phases of one frame run in order on the calling
// thread, and frames timed a real frame apart by wall clock and by the CPU of every thread.

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/SyncVariable.h"
#include "Xellib/Source/System/Framework.h"
#include "bench/BenchClock.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

// Answers the thread kind each phase of a benchmark frame declares, so the draw walks the sync-phase
// snapshot as on the main thread of a real frame. The kind is the declaring thread's own: the
// manager's workers and the pool answer none, as in a real frame, whatever phase the frame is in.
class PhaseFramework : public Xellib::Framework {
public:
    PhaseFramework() { setInstance(this); }
    ~PhaseFramework() override { setInstance(nullptr); }
    void start(Xellib::Task*) override {}
    void finish() override {}
    void frame() override {}
    bool isQuitRequested() override { return false; }
    int currentThreadKind() const override { return kind; }
    static inline thread_local int kind = 0;
};

inline constexpr double kFrameBudgetNs = 1e9 / 60.0;

struct FrameFigures {
    double wallNs = 0.0;
    double cpuNs = 0.0;
    // The median frame: the mean above also carries the frames another process preempted.
    double medianWallNs = 0.0;
    double medianCpuNs = 0.0;
    double phaseNs[3] = {}; // update, draw, sync: mean wall per frame
};

// One engine frame: the manager's update, the draw of every layer, the sync with the synchronised
// variables. Adds each phase's wall time to phaseNs when given.
inline void runEngineFrame(PhaseFramework& framework, XelEngine::ComponentManager& manager,
                           double* phaseNs = nullptr) {
    using Clock = std::chrono::steady_clock;
    auto mark = Clock::now();
    const auto lap = [&](int phase) {
        const auto now = Clock::now();
        if (phaseNs != nullptr) {
            phaseNs[phase] += std::chrono::duration<double, std::nano>(now - mark).count();
        }
        mark = now;
    };
    framework.kind = 1;
    manager.update(1.0f);
    lap(0);
    framework.kind = 2;
    manager.draw(-1);
    lap(1);
    framework.kind = 3;
    manager.sync();
    XelEngine::SyncVariableManager::getInstance()->sync();
    lap(2);
    framework.kind = 0;
}

// Times frame(phaseNs) once per iteration, each a real frame's gap (16 ms, untimed) after the last.
template <typename Frame> FrameFigures timeEngineFrames(benchmark::State& state, Frame frame) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> walls, cpus;
    double phaseNs[3] = {};
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        state.ResumeTiming();
        const std::int64_t cpuBegin = processCpuNanoseconds();
        const auto begin = Clock::now();
        frame(phaseNs);
        walls.push_back(std::chrono::duration<double, std::nano>(Clock::now() - begin).count());
        cpus.push_back(static_cast<double>(processCpuNanoseconds() - cpuBegin));
    }
    FrameFigures figures;
    const auto frames = static_cast<double>(walls.size());
    for (std::size_t i = 0; i < walls.size(); ++i) {
        figures.wallNs += walls[i] / frames;
        figures.cpuNs += cpus[i] / frames;
    }
    figures.medianWallNs = median(walls);
    figures.medianCpuNs = median(cpus);
    for (int phase = 0; phase < 3; ++phase) {
        figures.phaseNs[phase] = phaseNs[phase] / frames;
    }
    state.counters["budget_pct_wall"] = 100.0 * figures.wallNs / kFrameBudgetNs;
    state.counters["budget_pct_cpu"] = 100.0 * figures.cpuNs / kFrameBudgetNs;
    return figures;
}
