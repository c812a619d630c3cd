// One frame's update, sync and draw walks over 10,000 idle components in 100 trees, against a plain
// loop making one virtual call per object over the same objects, timed in turn with the frames; and
// recomputing the world matrices of a 60-joint chain. Everything timed is a real frame apart (16 ms
// sleep, untimed); the CPU time counts every thread in the process (the copy workers included) beside
// wall time, and the median frames are reported beside the means.
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/SyncVariable.h"
#include "Runtime/Private/XelEngine.h"

#include "bench/BenchClock.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using XelEngine::GameObject;
using XelEngine::Component::ComponentBase;

constexpr int kTrees = 100;
constexpr int kPerTree = 100; // the root, its coordinator and 98 idle components
constexpr auto kFrameGap = std::chrono::milliseconds(16);

using Clock = std::chrono::steady_clock;

double g_jointNs = 0.0;

struct Scene {
    XelEngine::ComponentManager manager;
    std::vector<GameObject*> roots;
    std::vector<ComponentBase*> all;

    Scene() {
        XelEngine::setComponentManager(&manager);
        for (int t = 0; t < kTrees; ++t) {
            GameObject* root = nullptr;
            XelEngine::createGameObject(&manager, root);
            roots.push_back(root);
            all.push_back(root);
            all.push_back(root->getChildren().front());
            // Ten branches of up to ten components each.
            ComponentBase* branch = nullptr;
            for (int i = 0; i < kPerTree - 2; ++i) {
                ComponentBase* component = nullptr;
                XelEngine::createComponentBase(&manager, component, true);
                (i % 10 == 0 ? static_cast<ComponentBase*>(root) : branch)->attachChild(component);
                if (i % 10 == 0) {
                    branch = component;
                }
                all.push_back(component);
            }
        }
        manager.flushRequests(true);
        frame(); // every record gets its shadow
    }
    ~Scene() {
        for (GameObject* root : roots) {
            delete root;
        }
        XelEngine::setComponentManager(nullptr);
    }
    void frame() {
        for (GameObject* root : roots) {
            root->walkUpdate(1.0f);
        }
        for (GameObject* root : roots) {
            root->walkSync();
        }
        XelEngine::SyncVariableManager::getInstance()->sync();
        for (GameObject* root : roots) {
            root->walkDraw(nullptr, 1, true);
        }
    }
};

struct Figures {
    double wallNs = 0.0; // mean per component
    double cpuNs = 0.0;
    double medianWallNs = 0.0; // of the median frame, per component
    double medianCpuNs = 0.0;
};
Figures g_frame;
Figures g_baseline;

// Wall and process CPU time of each call, in nanoseconds per component.
struct Samples {
    std::vector<double> wall;
    std::vector<double> cpu;
    template <typename Body> void time(std::size_t count, Body body) {
        const std::int64_t cpuBegin = processCpuNanoseconds();
        const auto begin = Clock::now();
        body();
        const auto perComponent = static_cast<double>(count);
        wall.push_back(std::chrono::duration<double, std::nano>(Clock::now() - begin).count() / perComponent);
        cpu.push_back(static_cast<double>(processCpuNanoseconds() - cpuBegin) / perComponent);
    }
    Figures figures() const {
        Figures f;
        for (std::size_t i = 0; i < wall.size(); ++i) {
            f.wallNs += wall[i] / static_cast<double>(wall.size());
            f.cpuNs += cpu[i] / static_cast<double>(cpu.size());
        }
        f.medianWallNs = median(wall);
        f.medianCpuNs = median(cpu);
        return f;
    }
};

// Each iteration times one frame and, a frame's gap later, the plain loop over the same objects, so
// both see the same machine.
void BM_UpdateSyncDrawFrame(benchmark::State& state) {
    Scene scene;
    Samples frame;
    Samples baseline;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(kFrameGap);
        state.ResumeTiming();
        frame.time(scene.all.size(), [&] { scene.frame(); });
        state.PauseTiming();
        std::this_thread::sleep_for(kFrameGap);
        baseline.time(scene.all.size(), [&] {
            int answers = 0;
            for (ComponentBase* component : scene.all) {
                answers += component->reservedQuery() ? 1 : 0;
            }
            benchmark::DoNotOptimize(answers);
        });
        state.ResumeTiming();
    }
    g_frame = frame.figures();
    g_baseline = baseline.figures();
    state.counters["ns_per_component"] = g_frame.wallNs;
    state.counters["cpu_ns_per_component"] = g_frame.cpuNs;
    state.counters["baseline_ns_per_object"] = g_baseline.wallNs;
}
BENCHMARK(BM_UpdateSyncDrawFrame)->Unit(benchmark::kMicrosecond)->Iterations(120);

void BM_WorldMatrixChain60(benchmark::State& state) {
    XelEngine::ComponentManager manager;
    XelEngine::setComponentManager(&manager);
    std::vector<ComponentBase*> chain;
    for (int i = 0; i < 60; ++i) {
        ComponentBase* joint = nullptr;
        XelEngine::createComponentBase(&manager, joint, true);
        joint->setLocalPosition({0.0f, 0.1f, 0.0f, 1.0f});
        joint->setLocalRotation({0.01f * static_cast<float>(i), 0.02f, -0.03f, 0.0f});
        if (!chain.empty()) {
            chain.back()->attachChild(joint);
        }
        chain.push_back(joint);
    }
    double total = 0.0;
    std::int64_t joints = 0;
    float angle = 0.0f;
    for (auto _ : state) {
        angle += 0.001f;
        const auto begin = Clock::now();
        chain.front()->setLocalRotation({angle, 0.0f, 0.0f, 0.0f}); // the whole chain goes stale
        Xellib::Matrix44 leaf;
        chain.back()->getWorldMatrix(leaf);
        benchmark::DoNotOptimize(leaf);
        total += std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
        joints += 60;
    }
    g_jointNs = total / static_cast<double>(joints);
    state.counters["ns_per_joint"] = g_jointNs;
    delete chain.front();
    XelEngine::setComponentManager(nullptr);
}
BENCHMARK(BM_WorldMatrixChain60);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        std::printf("\nFrame walk (update + sync + draw) over %d components: %.1f ns wall, %.1f ns CPU per "
                    "component (median frame %.1f, %.1f)\n",
                    kTrees * kPerTree, g_frame.wallNs, g_frame.cpuNs, g_frame.medianWallNs,
                    g_frame.medianCpuNs);
        std::printf(
            "One virtual call per object, timed between the frames: %.1f ns wall, %.1f ns CPU per object "
            "(median %.1f, %.1f)\n",
            g_baseline.wallNs, g_baseline.cpuNs, g_baseline.medianWallNs, g_baseline.medianCpuNs);
        if (g_baseline.wallNs > 0.0 && g_baseline.cpuNs > 0.0) {
            std::printf(
                "Ratio: %.1fx wall, %.1fx CPU; of the medians %.1fx wall, %.1fx CPU (goal under 3x)\n",
                g_frame.wallNs / g_baseline.wallNs, g_frame.cpuNs / g_baseline.cpuNs,
                g_frame.medianWallNs / g_baseline.medianWallNs, g_frame.medianCpuNs / g_baseline.medianCpuNs);
        }
        std::printf("World matrices of a 60-joint chain: %.1f ns per joint\n", g_jointNs);
    });
}
