// A full engine frame (the component manager's update, the draw of every engine layer, the sync with
// the synchronised variables) over game objects of five components each (the object, its resource
// coordinator, a falling movement component and two plain components), frames a real frame apart
// (16 ms sleep, untimed). Wall time and the CPU time of every thread in the process (the three workers
// and both pools included) are reported per frame (mean and median) and as a share of the 16.67 ms
// budget, for 100 to 1,000 objects, with the mean wall time of each phase. Each frame is timed twice
// over: with the phases one after the other on one thread (no hand-offs, but no overlap: an upper
// bound), and on the threads of a real frame (the Update thread updating while the main thread draws,
// then the Sync thread, each woken on a bell): what a player sees. Then frustum sphere tests per
// microsecond against the bare depth test written inline (a floor, not the same work).
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Component/Move/Movement.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Graphic/Camera.h"

#include "bench/BenchMain.h"
#include "bench/EngineFrame.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace {

using XelEngine::GameObject;
using XelEngine::Component::ComponentBase;

constexpr double kBudgetNs = kFrameBudgetNs;
using Clock = std::chrono::steady_clock;
using Figures = FrameFigures;
std::map<int, Figures> g_frames;
std::map<int, Figures> g_threadedFrames;

// The scene's frames timed phase after phase on this thread, or on the threads of a real frame.
void timeScene(benchmark::State& state, std::map<int, Figures>& out, bool threaded) {
    const int objects = static_cast<int>(state.range(0));
    EngineObjectScene scene(objects);
    std::optional<FrameThreads> threads;
    if (threaded) {
        threads.emplace(scene.framework, scene.manager);
    }
    const Figures& figures = out[objects] = timeEngineFrames(state, [&](double* phaseNs) {
        if (threads) {
            threads->frame(phaseNs);
        } else {
            scene.frame(phaseNs);
        }
    });
    state.counters["us_per_object"] = figures.wallNs / 1000.0 / objects;
}

void sceneSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(100)->Arg(250)->Arg(500)->Arg(1000)->Iterations(120)->Unit(benchmark::kMillisecond);
}

void BM_EngineFrame(benchmark::State& state) {
    timeScene(state, g_frames, false);
}
BENCHMARK(BM_EngineFrame)->Apply(sceneSizes);

void BM_EngineFrameThreaded(benchmark::State& state) {
    timeScene(state, g_threadedFrames, true);
}
BENCHMARK(BM_EngineFrameThreaded)->Apply(sceneSizes);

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

void printFrames(const char* title, std::map<int, Figures>& frames) {
    std::printf("\n%s\n", title);
    for (const auto& [objects, figures] : frames) {
        std::printf("  %4d objects: %7.3f ms wall (%5.2f%% of 16.67 ms), %7.3f ms CPU (%5.2f%%), "
                    "%.2f us wall per object\n",
                    objects, figures.wallNs / 1e6, 100.0 * figures.wallNs / kBudgetNs, figures.cpuNs / 1e6,
                    100.0 * figures.cpuNs / kBudgetNs, figures.wallNs / 1000.0 / objects);
        std::printf("                median frame %.3f ms wall (%5.2f%%), %.3f ms CPU (%5.2f%%); mean phases "
                    "(wall): update %.3f ms, draw %.3f ms, sync %.3f ms\n",
                    figures.medianWallNs / 1e6, 100.0 * figures.medianWallNs / kBudgetNs,
                    figures.medianCpuNs / 1e6, 100.0 * figures.medianCpuNs / kBudgetNs,
                    figures.phaseNs[0] / 1e6, figures.phaseNs[1] / 1e6, figures.phaseNs[2] / 1e6);
    }
    if (frames.count(100) != 0 && frames.count(1000) != 0) {
        const double small = frames[100].wallNs / 100.0;
        const double large = frames[1000].wallNs / 1000.0;
        std::printf("Scaling 100 -> 1,000 objects: per-object cost x%.2f (1.0 is linear); goal for 500 "
                    "objects under 10%% of the budget\n",
                    large / small);
    }
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        printFrames("Full engine frame (update + draw + sync) on one thread, phase after phase (an upper "
                    "bound), five components per object, all threads' CPU:",
                    g_frames);
        printFrames(
            "Full engine frame on the threads of a real frame (update beside the draw, then the sync), "
            "all threads' CPU:",
            g_threadedFrames);
        if (g_sphereNs > 0.0 && g_inlineNs > 0.0) {
            std::printf(
                "Frustum spheres: %.1f per us through Camera::checkSphere (%d inside), %.1f per us inline "
                "(%d in depth range, the floor); ratio %.2fx\n",
                1000.0 / g_sphereNs, g_sphereInside, 1000.0 / g_inlineNs, g_inlineInside,
                g_sphereNs / g_inlineNs);
        }
    });
}
