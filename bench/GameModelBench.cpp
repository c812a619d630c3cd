// 300 model components in whole engine frames on the stand-in device: the game's model component with
// a stun rim, the target flash asked for every frame and an alpha fade started every 18 frames (its
// looks set around each draw, its copy for the drawing thread taken in the sync), against the engine's
// own model component showing the same models, in the same run. Frames a real frame apart (16 ms sleep,
// untimed); wall time and the CPU time of every thread per frame, mean and median, and the ratio.
#include "Game/Presentation/ModelComponent.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"

#include "bench/BenchMain.h"
#include "bench/EngineFrame.h"
#include "bench/SkinnedBodyStage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using XelEngine::GameObject;
using XelEngine::Component::ModelAnim;

constexpr int kObjects = 300;
using SkinnedBody::kJoints;
using SkinnedBody::kMeshes;
constexpr double kBudgetNs = kFrameBudgetNs;

using Figures = FrameFigures;
Figures g_game;
Figures g_engine;

struct Scene : SkinnedBody::Stage {
    std::vector<std::unique_ptr<CEvent>> hubs;
    std::vector<CModelComponent*> models;
    int frames = 0;

    explicit Scene(bool game) {
        for (int i = 0; i < kObjects; ++i) {
            ModelAnim* anim = nullptr;
            if (game) {
                hubs.push_back(std::make_unique<CEvent>());
                auto* model =
                    XelEngine::createComponent<CModelComponent>(true, hubs.back().get(), CStringHash("body"));
                models.push_back(model);
                anim = model;
            } else {
                anim = XelEngine::createComponent<ModelAnim>(true);
            }
            GameObject* root = addRoot(i, anim);
            anim->setModel(&body, nullptr, 0);
            if (game) {
                hubs.back()->Send(CHashWrap("StartStun"), nullptr);
            }
            root->requestStart(true);
        }
        frame();
        frame(); // started, snapshotted and drawn once
    }
    ~Scene() { release(); }
    // The looks' requests as the characters' parts send them: the flash every frame, a fade now and then.
    void frame(double* phaseNs = nullptr) {
        for (std::size_t i = 0; i < hubs.size(); ++i) {
            hubs[i]->Send(CHashWrap("BeingTargeted"), nullptr);
            if ((frames + static_cast<int>(i)) % 18 == 0) {
                hubs[i]->Send(CHashWrap("AlphaFadeIn"), nullptr);
            }
        }
        ++frames;
        runEngineFrame(framework, manager, phaseNs);
    }
};

void run(benchmark::State& state, bool game, Figures& figures) {
    Scene scene(game);
    figures = timeEngineFrames(state, [&](double* phaseNs) { scene.frame(phaseNs); });
}

void BM_GameModels(benchmark::State& state) {
    run(state, true, g_game);
}
BENCHMARK(BM_GameModels)->Iterations(120)->Unit(benchmark::kMillisecond);

void BM_EngineModels(benchmark::State& state) {
    run(state, false, g_engine);
}
BENCHMARK(BM_EngineModels)->Iterations(120)->Unit(benchmark::kMillisecond);

void report(const char* what, const Figures& f) {
    std::printf("  %s: %7.3f ms wall (%5.2f%% of 16.67 ms), %7.3f ms CPU of all threads (%5.2f%%); median "
                "%.3f ms wall (%5.2f%%), %.3f ms CPU (%5.2f%%); phases (wall) update %.3f ms, draw %.3f ms, "
                "sync %.3f ms\n",
                what, f.wallNs / 1e6, 100.0 * f.wallNs / kBudgetNs, f.cpuNs / 1e6,
                100.0 * f.cpuNs / kBudgetNs, f.medianWallNs / 1e6, 100.0 * f.medianWallNs / kBudgetNs,
                f.medianCpuNs / 1e6, 100.0 * f.medianCpuNs / kBudgetNs, f.phaseNs[0] / 1e6,
                f.phaseNs[1] / 1e6, f.phaseNs[2] / 1e6);
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        std::printf("\n%d models of %d joints and %d meshes, whole engine frames:\n", kObjects, kJoints,
                    kMeshes);
        report("game model component  ", g_game);
        report("engine model component", g_engine);
        std::printf("Ratio (CPU of all threads, mean): %.2f; median %.2f (goal <= 1.5)\n",
                    g_engine.cpuNs > 0.0 ? g_game.cpuNs / g_engine.cpuNs : 0.0,
                    g_engine.medianCpuNs > 0.0 ? g_game.medianCpuNs / g_engine.medianCpuNs : 0.0);
    });
}
