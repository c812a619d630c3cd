// A full engine frame (the component manager's update, the draw of every engine layer, the sync with
// the synchronised variables) over game objects of five components each (the object, its resource
// coordinator, a falling movement component and two plain components), frames a real frame apart
// (16 ms sleep, untimed). Wall time and the CPU time of every thread in the process (the three workers
// and both pools included) are reported per frame (mean and median) and as a share of the 16.67 ms
// budget, for 100 to 1,000 objects, with the mean wall time of each phase. The phases run one after the other
// on one thread: the real frame overlaps the update and the draw, so the wall figure is an upper bound. Then
// frustum sphere tests per microsecond against the bare depth test written inline (a floor, not the same
// work).
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Component/Move/Movement.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/SyncVariable.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/System/Framework.h"

#include "bench/BenchClock.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace {

using XelEngine::GameObject;
using XelEngine::Component::ComponentBase;

constexpr auto kFrameGap = std::chrono::milliseconds(16);
constexpr double kBudgetNs = 1e9 / 60.0;
using Clock = std::chrono::steady_clock;

// Answers the thread kind each phase declares, so the draw walks the sync-phase snapshot as on the
// main thread of a real frame.
class PhaseFramework : public Xellib::Framework {
public:
    PhaseFramework() { setInstance(this); }
    ~PhaseFramework() override { setInstance(nullptr); }
    void start(Xellib::Task*) override {}
    void finish() override {}
    void frame() override {}
    bool isQuitRequested() override { return false; }
    int currentThreadKind() const override { return kind; }
    int kind = 0;
};

struct Figures {
    double wallNs = 0.0;
    double cpuNs = 0.0;
    // The median frame: the mean above also carries the frames another process preempted.
    double medianWallNs = 0.0;
    double medianCpuNs = 0.0;
    double phaseNs[3] = {}; // update, draw, sync: mean wall per frame
};
std::map<int, Figures> g_frames;

struct Scene {
    PhaseFramework framework;
    XelEngine::ComponentManager manager;
    std::vector<GameObject*> roots;

    explicit Scene(int objects) {
        XelEngine::setComponentManager(&manager);
        manager.setDrawLayers({0, 6, 7, 8, 1, 2, 9, 3, 4, 11, 12});
        for (int i = 0; i < objects; ++i) {
            GameObject* root = nullptr;
            XelEngine::createGameObject(&manager, root);
            root->setLocalPosition({static_cast<float>(i % 40), 100.0f, static_cast<float>(i / 40), 1.0f});
            root->attachChild(XelEngine::createComponent<XelEngine::Component::Movement>(true));
            for (int k = 0; k < 2; ++k) {
                ComponentBase* component = nullptr;
                XelEngine::createComponentBase(&manager, component, true);
                root->attachChild(component);
            }
            root->requestStart(true);
            roots.push_back(root);
        }
        frame();
        frame(); // started, snapshotted and drawn once
    }
    ~Scene() {
        for (GameObject* root : roots) {
            manager.deleteComponent(root);
        }
        frame();
        XelEngine::setComponentManager(nullptr);
    }
    // Adds each phase's wall time to phaseNs when given.
    void frame(double* phaseNs = nullptr) {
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
};

void BM_EngineFrame(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    Scene scene(objects);
    std::vector<double> walls, cpus;
    double phaseNs[3] = {};
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(kFrameGap);
        state.ResumeTiming();
        const std::int64_t cpuBegin = processCpuNanoseconds();
        const auto begin = Clock::now();
        scene.frame(phaseNs);
        walls.push_back(std::chrono::duration<double, std::nano>(Clock::now() - begin).count());
        cpus.push_back(static_cast<double>(processCpuNanoseconds() - cpuBegin));
    }
    const auto frames = static_cast<double>(walls.size());
    Figures& figures = g_frames[objects];
    for (std::size_t i = 0; i < walls.size(); ++i) {
        figures.wallNs += walls[i] / frames;
        figures.cpuNs += cpus[i] / frames;
    }
    figures.medianWallNs = median(walls);
    figures.medianCpuNs = median(cpus);
    for (int phase = 0; phase < 3; ++phase) {
        figures.phaseNs[phase] = phaseNs[phase] / frames;
    }
    state.counters["budget_pct_wall"] = 100.0 * figures.wallNs / kBudgetNs;
    state.counters["budget_pct_cpu"] = 100.0 * figures.cpuNs / kBudgetNs;
    state.counters["us_per_object"] = figures.wallNs / 1000.0 / objects;
}
BENCHMARK(BM_EngineFrame)
    ->Arg(100)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond);

struct Sphere {
    Xellib::Vector4 centre;
    float radius;
};

std::vector<Sphere> spheres() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-30.0f, 30.0f);
    std::uniform_real_distribution<float> size(0.2f, 3.0f);
    std::vector<Sphere> list(4096);
    for (Sphere& s : list) {
        s.centre = {position(random), position(random), position(random), 1.0f};
        s.radius = size(random);
    }
    return list;
}

double g_sphereNs = 0.0;
double g_inlineNs = 0.0;
int g_sphereInside = 0;
int g_inlineInside = 0;

template <typename Test> void sphereLoop(benchmark::State& state, Test test, double& nsOut, int& insideOut) {
    const std::vector<Sphere> list = spheres();
    double total = 0.0;
    std::int64_t count = 0;
    int inside = 0;
    for (auto _ : state) {
        inside = 0;
        const auto begin = Clock::now();
        for (const Sphere& s : list) {
            inside += test(s) ? 1 : 0;
        }
        benchmark::DoNotOptimize(inside);
        total += std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
        count += static_cast<std::int64_t>(list.size());
    }
    nsOut = total / static_cast<double>(count);
    insideOut = inside;
    state.counters["spheres_per_us"] = 1000.0 / nsOut;
}

Xellib::Camera& benchCamera() {
    static Xellib::Camera camera;
    static const bool ready = [] {
        camera.setPosition({5.0f, 4.0f, 25.0f, 1.0f});
        camera.setTarget({0.0f, 0.0f, 0.0f, 1.0f});
        camera.update(1.0f);
        return true;
    }();
    (void)ready;
    return camera;
}

void BM_FrustumSpheres(benchmark::State& state) {
    const Xellib::Camera& camera = benchCamera();
    const float nearDist = camera.getNear();
    const float farDist = camera.getFar();
    sphereLoop(
        state,
        [&](const Sphere& s) {
            return camera.checkSphere(s.centre, s.radius, nearDist, farDist, nullptr) == 0;
        },
        g_sphereNs, g_sphereInside);
}
BENCHMARK(BM_FrustumSpheres);

// The floor under any sphere test: the centre moved into view space and its depth compared, inline.
void BM_FrustumSpheresInline(benchmark::State& state) {
    const Xellib::Camera& camera = benchCamera();
    const Xellib::Matrix44 view = camera.getViewMatrix();
    const float nearDist = camera.getNear();
    const float farDist = camera.getFar();
    sphereLoop(
        state,
        [&](const Sphere& s) {
            const float z = view.m[2][0] * s.centre.x + view.m[2][1] * s.centre.y +
                            view.m[2][2] * s.centre.z + view.m[2][3];
            return !(z - s.radius > -nearDist || -farDist > z + s.radius);
        },
        g_inlineNs, g_inlineInside);
}
BENCHMARK(BM_FrustumSpheresInline);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        std::printf(
            "\nFull engine frame (update + draw + sync), five components per object, all threads' CPU:\n");
        for (const auto& [objects, figures] : g_frames) {
            std::printf("  %4d objects: %7.3f ms wall (%5.2f%% of 16.67 ms), %7.3f ms CPU (%5.2f%%), "
                        "%.2f us wall per object\n",
                        objects, figures.wallNs / 1e6, 100.0 * figures.wallNs / kBudgetNs,
                        figures.cpuNs / 1e6, 100.0 * figures.cpuNs / kBudgetNs,
                        figures.wallNs / 1000.0 / objects);
            std::printf(
                "                median frame %.3f ms wall (%5.2f%%), %.3f ms CPU (%5.2f%%); mean phases "
                "(wall): update %.3f ms, draw %.3f ms, sync %.3f ms\n",
                figures.medianWallNs / 1e6, 100.0 * figures.medianWallNs / kBudgetNs,
                figures.medianCpuNs / 1e6, 100.0 * figures.medianCpuNs / kBudgetNs, figures.phaseNs[0] / 1e6,
                figures.phaseNs[1] / 1e6, figures.phaseNs[2] / 1e6);
        }
        if (g_frames.count(100) != 0 && g_frames.count(1000) != 0) {
            const double small = g_frames[100].wallNs / 100.0;
            const double large = g_frames[1000].wallNs / 1000.0;
            std::printf("Scaling 100 -> 1,000 objects: per-object cost x%.2f (1.0 is linear); goal for 500 "
                        "objects under 10%% of the budget\n",
                        large / small);
        }
        std::printf(
            "Frustum spheres: %.1f per us through Camera::checkSphere (%d inside), %.1f per us inline "
            "(%d in depth range, the floor); ratio %.2fx\n",
            1000.0 / g_sphereNs, g_sphereInside, 1000.0 / g_inlineNs, g_inlineInside,
            g_sphereNs / g_inlineNs);
    });
}
