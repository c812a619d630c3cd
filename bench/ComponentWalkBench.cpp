// One frame's update, sync and draw walks over 10,000 idle components in 100 trees, against a plain
// loop making one virtual call per object over the same objects; and recomputing the world matrices
// of a 60-joint chain. Frames are a real frame apart (16 ms sleep, untimed), and the frame walk
// counts the CPU time of every thread in the process (the copy workers included) beside wall time.
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/SyncVariable.h"
#include "Runtime/Private/XelEngine.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace {

using XelEngine::GameObject;
using XelEngine::Component::ComponentBase;

constexpr int kTrees = 100;
constexpr int kPerTree = 100; // the root, its coordinator and 98 idle components
constexpr auto kFrameGap = std::chrono::milliseconds(16);

using Clock = std::chrono::steady_clock;

double processCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

double g_frameWallNs = 0.0;
double g_frameCpuNs = 0.0;
double g_baselineWallNs = 0.0;
double g_baselineCpuNs = 0.0;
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

template <typename Body>
void timedFrames(benchmark::State& state, std::size_t count, Body body, double& wallOut, double& cpuOut) {
    double wall = 0.0, cpu = 0.0;
    std::int64_t ops = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(kFrameGap);
        state.ResumeTiming();
        const double cpuBegin = processCpuNs();
        const auto begin = Clock::now();
        body();
        wall += std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
        cpu += processCpuNs() - cpuBegin;
        ops += static_cast<std::int64_t>(count);
    }
    wallOut = wall / static_cast<double>(ops);
    cpuOut = cpu / static_cast<double>(ops);
    state.counters["ns_per_component"] = wallOut;
    state.counters["cpu_ns_per_component"] = cpuOut;
}

void BM_UpdateSyncDrawFrame(benchmark::State& state) {
    Scene scene;
    timedFrames(
        state, scene.all.size(), [&] { scene.frame(); }, g_frameWallNs, g_frameCpuNs);
}
BENCHMARK(BM_UpdateSyncDrawFrame)->Unit(benchmark::kMicrosecond)->Iterations(120);

void BM_OneVirtualCallPerObject(benchmark::State& state) {
    Scene scene;
    timedFrames(
        state, scene.all.size(),
        [&] {
            int answers = 0;
            for (ComponentBase* component : scene.all) {
                answers += component->reservedQuery() ? 1 : 0;
            }
            benchmark::DoNotOptimize(answers);
        },
        g_baselineWallNs, g_baselineCpuNs);
}
BENCHMARK(BM_OneVirtualCallPerObject)->Unit(benchmark::kMicrosecond)->Iterations(120);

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
                    "component\n",
                    kTrees * kPerTree, g_frameWallNs, g_frameCpuNs);
        std::printf("One virtual call per object: %.1f ns wall, %.1f ns CPU per object\n", g_baselineWallNs,
                    g_baselineCpuNs);
        if (g_baselineWallNs > 0.0 && g_baselineCpuNs > 0.0) {
            std::printf("Ratio: %.1fx wall, %.1fx CPU (goal under 3x)\n", g_frameWallNs / g_baselineWallNs,
                        g_frameCpuNs / g_baselineCpuNs);
        }
        std::printf("World matrices of a 60-joint chain: %.1f ns per joint\n", g_jointNs);
    });
}
