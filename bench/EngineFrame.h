#pragma once
// What the whole-engine-frame benchmarks share: the phases of one frame run in order on the calling
// thread, or on the threads of a real frame, and frames timed a real frame apart by wall clock and by
// the CPU of every thread.

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Component/Move/Movement.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/SyncVariable.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/System/WaitBell.h"
#include "bench/BenchClock.h"
#include "tests/Runtime/Private/KindFramework.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <type_traits>
#include <vector>

// The draw walks the sync-phase snapshot as on the main thread of a real frame. The kind is the
// declaring thread's own: the manager's workers and the pool answer none, as in a real frame.
using PhaseFramework = EngineTest::KindFramework;

inline constexpr double kFrameBudgetNs = 1e9 / 60.0;

struct FrameFigures {
    double wallNs = 0.0;
    double cpuNs = 0.0;
    // The median frame: the mean above also carries the frames another process preempted.
    double medianWallNs = 0.0;
    double medianCpuNs = 0.0;
    double phaseNs[3] = {}; // update, draw, sync: mean wall per frame
};

// Adds the wall time since the last lap (or since made) to the phase's sum, when sums are kept.
class PhaseLaps {
public:
    explicit PhaseLaps(double* phaseNs) : _phaseNs(phaseNs) {}
    void operator()(int phase) {
        const auto now = std::chrono::steady_clock::now();
        if (_phaseNs != nullptr) {
            _phaseNs[phase] += std::chrono::duration<double, std::nano>(now - _mark).count();
        }
        _mark = now;
    }

private:
    double* _phaseNs;
    std::chrono::steady_clock::time_point _mark = std::chrono::steady_clock::now();
};

// One engine frame: the manager's update, the draw of every layer, the sync with the synchronised
// variables. Adds each phase's wall time to phaseNs when given.
inline void runEngineFrame(PhaseFramework& framework, XelEngine::ComponentManager& manager,
                           double* phaseNs = nullptr) {
    PhaseLaps lap(phaseNs);
    framework.t_kind = 1;
    manager.update(1.0f);
    lap(0);
    framework.t_kind = 2;
    manager.draw(-1);
    lap(1);
    framework.t_kind = 3;
    manager.sync();
    XelEngine::SyncVariableManager::getInstance()->sync();
    lap(2);
    framework.t_kind = 0;
}

// The threads of a real frame, run as the framework's frame driver runs them: the Update thread
// updates while the calling (main) thread draws what the last sync prepared; once both are done the
// Sync thread synchronises while the main thread waits (it presents in a real frame). Each hand-off
// wakes the thread it is for on a bell, so its cost is in the frame.
class FrameThreads {
public:
    FrameThreads(PhaseFramework& framework, XelEngine::ComponentManager& manager)
        : _framework(framework), _manager(manager) {
        _update = std::thread([this] { run(1, _updateAsked, _updateBell, _updateDone); });
        _sync = std::thread([this] { run(3, _syncAsked, _syncBell, _syncDone); });
    }
    FrameThreads(const FrameThreads&) = delete;
    FrameThreads& operator=(const FrameThreads&) = delete;
    ~FrameThreads() {
        _stop.store(true, std::memory_order_release);
        _updateBell.ring();
        _syncBell.ring();
        _update.join();
        _sync.join();
    }

    // One frame from the main thread. Adds each phase's wall time to phaseNs when given: the update
    // from its hand-off to its end (the draw runs meanwhile), the draw, and the sync from its
    // hand-off to its end.
    void frame(double* phaseNs = nullptr) {
        using Clock = std::chrono::steady_clock;
        const std::uint32_t number = ++_frames;
        const auto begin = Clock::now();
        _updateAsked.store(number, std::memory_order_release);
        _updateBell.ring();
        _framework.t_kind = 2;
        _manager.draw(-1);
        _framework.t_kind = 0;
        const auto drawn = Clock::now();
        waitFor(_updateDone, number);
        const auto updated = std::max(_updateEnd, drawn);
        _syncAsked.store(number, std::memory_order_release);
        _syncBell.ring();
        waitFor(_syncDone, number);
        const auto synced = Clock::now();
        if (phaseNs != nullptr) {
            phaseNs[0] += std::chrono::duration<double, std::nano>(_updateEnd - begin).count();
            phaseNs[1] += std::chrono::duration<double, std::nano>(drawn - begin).count();
            phaseNs[2] += std::chrono::duration<double, std::nano>(synced - updated).count();
        }
    }

private:
    void run(int kind, const std::atomic<std::uint32_t>& asked, const Xellib::WaitBell& bell,
             std::atomic<std::uint32_t>& done) {
        _framework.t_kind = kind;
        std::uint32_t served = 0;
        for (;;) {
            const std::uint32_t seen = bell.read();
            if (_stop.load(std::memory_order_acquire)) {
                return;
            }
            const std::uint32_t number = asked.load(std::memory_order_acquire);
            if (number == served) {
                bell.waitPast(seen);
                continue;
            }
            served = number;
            if (kind == 1) {
                _manager.update(1.0f);
                _updateEnd = std::chrono::steady_clock::now();
            } else {
                _manager.sync();
                XelEngine::SyncVariableManager::getInstance()->sync();
            }
            done.store(number, std::memory_order_release);
            _mainBell.ring();
        }
    }
    void waitFor(const std::atomic<std::uint32_t>& done, std::uint32_t number) const {
        for (;;) {
            const std::uint32_t seen = _mainBell.read();
            if (done.load(std::memory_order_acquire) == number) {
                return;
            }
            _mainBell.waitPast(seen);
        }
    }

    PhaseFramework& _framework;
    XelEngine::ComponentManager& _manager;
    std::uint32_t _frames = 0;
    std::atomic<bool> _stop{false};
    std::atomic<std::uint32_t> _updateAsked{0};
    std::atomic<std::uint32_t> _updateDone{0};
    std::atomic<std::uint32_t> _syncAsked{0};
    std::atomic<std::uint32_t> _syncDone{0};
    std::chrono::steady_clock::time_point _updateEnd; // written before _updateDone
    Xellib::WaitBell _updateBell;
    Xellib::WaitBell _syncBell;
    Xellib::WaitBell _mainBell;
    std::thread _update;
    std::thread _sync;
};

// The figures of frames timed one by one; phaseNs holds the phases' sums over them.
inline FrameFigures frameFigures(const std::vector<double>& walls, const std::vector<double>& cpus,
                                 const double (&phaseNs)[3]) {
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
    return figures;
}

// Nothing to look at between frames.
struct NoLookAfterFrame {
    void operator()(std::size_t) const {}
};

// Times frame(phaseNs) once per iteration, each a real frame's gap (16 ms, untimed) after the last.
// Each frame is timed alone; afterFrame (given the frame's index) runs untimed after it, to look at
// what the frame did.
template <typename Frame, typename AfterFrame = NoLookAfterFrame>
FrameFigures timeEngineFrames(benchmark::State& state, Frame frame, AfterFrame afterFrame = {}) {
    using Clock = std::chrono::steady_clock;
    // Grown before the frames, so that a count of the frames' allocations leaves the timing's out.
    std::vector<double> walls, cpus;
    walls.reserve(static_cast<std::size_t>(state.max_iterations));
    cpus.reserve(static_cast<std::size_t>(state.max_iterations));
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
        if constexpr (!std::is_same_v<AfterFrame, NoLookAfterFrame>) {
            state.PauseTiming();
            afterFrame(walls.size() - 1);
            state.ResumeTiming();
        }
    }
    const FrameFigures figures = frameFigures(walls, cpus, phaseNs);
    state.counters["budget_pct_wall"] = 100.0 * figures.wallNs / kFrameBudgetNs;
    state.counters["budget_pct_cpu"] = 100.0 * figures.cpuNs / kFrameBudgetNs;
    return figures;
}

// As timeEngineFrames, for count frames, outside a benchmark's loop (in a child process of one).
template <typename Frame, typename AfterFrame = NoLookAfterFrame>
FrameFigures timeFramesApart(int count, Frame frame, AfterFrame afterFrame = {}) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> walls, cpus;
    walls.reserve(static_cast<std::size_t>(count));
    cpus.reserve(static_cast<std::size_t>(count));
    double phaseNs[3] = {};
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        const std::int64_t cpuBegin = processCpuNanoseconds();
        const auto begin = Clock::now();
        frame(phaseNs);
        walls.push_back(std::chrono::duration<double, std::nano>(Clock::now() - begin).count());
        cpus.push_back(static_cast<double>(processCpuNanoseconds() - cpuBegin));
        afterFrame(walls.size() - 1);
    }
    return frameFigures(walls, cpus, phaseNs);
}

// The engine frame's reference scene: game objects of five components each (the object, its resource
// coordinator, a falling movement component and two plain components), started and drawn once.
struct EngineObjectScene {
    PhaseFramework framework;
    XelEngine::ComponentManager manager;
    std::vector<XelEngine::GameObject*> roots;

    explicit EngineObjectScene(int objects) {
        XelEngine::setComponentManager(&manager);
        manager.setDrawLayers({0, 6, 7, 8, 1, 2, 9, 3, 4, 11, 12});
        for (int i = 0; i < objects; ++i) {
            XelEngine::GameObject* root = nullptr;
            XelEngine::createGameObject(&manager, root);
            root->setLocalPosition({static_cast<float>(i % 40), 100.0f, static_cast<float>(i / 40), 1.0f});
            root->attachChild(XelEngine::createComponent<XelEngine::Component::Movement>(true));
            for (int k = 0; k < 2; ++k) {
                XelEngine::Component::ComponentBase* component = nullptr;
                XelEngine::createComponentBase(&manager, component, true);
                root->attachChild(component);
            }
            root->requestStart(true);
            roots.push_back(root);
        }
        frame();
        frame(); // started, snapshotted and drawn once
    }
    ~EngineObjectScene() {
        for (XelEngine::GameObject* root : roots) {
            manager.deleteComponent(root);
        }
        frame();
        XelEngine::setComponentManager(nullptr);
    }
    EngineObjectScene(const EngineObjectScene&) = delete;
    EngineObjectScene& operator=(const EngineObjectScene&) = delete;
    void frame(double* phaseNs = nullptr) { runEngineFrame(framework, manager, phaseNs); }
};
