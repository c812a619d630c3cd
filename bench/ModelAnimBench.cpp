// 200 animated model components in whole engine frames on the stand-in device: the component manager's
// update (each motion advanced over 40 joints with root motion, skinning), the draw of every engine
// layer (each model's four meshes through its material's shader, constants and skin palette) and the
// sync (palette copies and the synchronised variables), frames a real frame apart (16 ms sleep,
// untimed). Wall time and the CPU time of every thread of the process per frame, mean and median, as a
// share of the 16.67 ms budget. Against it, in the same run, the same 200 models without motions (the
// model component's own frame), so the difference is what the animation costs. The phases run one
// after the other on one thread, so the wall figure is an upper bound of the real overlapped frame.
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "SampleGame/Writers/QmoWriter.h"
#include "Xellib/Source/Graphic/Qmd/Qmo.h"

#include "bench/BenchMain.h"
#include "bench/EngineFrame.h"
#include "bench/SkinnedBodyStage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using TestSupport::QmoWriter;
using XelEngine::GameObject;
using XelEngine::Component::ModelAnim;

constexpr int kObjects = 200;
constexpr double kBudgetNs = kFrameBudgetNs;
using SkinnedBody::jointName;
using SkinnedBody::kJoints;
using SkinnedBody::kMeshes;

// A 60-frame walk: the root moves forward, every joint swings with a key every 4 frames.
std::vector<std::uint8_t> walkImage() {
    QmoWriter w;
    w.frames(60);
    for (int j = 0; j < kJoints; ++j) {
        w.node(jointName(j));
        w.key(QmoWriter::kTy, 0, j == 0 ? 0.0f : 0.05f);
        if (j == 0) {
            w.ramp(QmoWriter::kTz, 0.0f, 0.02f);
        }
        for (std::uint16_t f = 0; f < 60; f = static_cast<std::uint16_t>(f + 4)) {
            w.key(QmoWriter::kRz, f, 0.2f * static_cast<float>(((f / 4 + j) % 5) - 2));
        }
    }
    return w.build();
}

using Figures = FrameFigures;
Figures g_animated;
Figures g_static;

struct Scene : SkinnedBody::Stage {
    std::vector<std::uint8_t> walkBytes = walkImage();
    Xellib::CQmo walk;

    explicit Scene(bool animated) {
        if (walk.construct(walkBytes.data(), walkBytes.size(), nullptr) != 0) {
            std::fprintf(stderr, "motion not built\n");
        }
        XelEngine::Component::MotionParam looping;
        looping.loop = 1;
        for (int i = 0; i < kObjects; ++i) {
            auto* anim = XelEngine::createComponent<ModelAnim>(true);
            GameObject* root = addRoot(i, anim);
            anim->setModel(&body, nullptr, 0);
            if (animated) {
                anim->setMotion(&walk);
                looping.currentFrame = static_cast<float>(i % 60);
                anim->setMotionParam(looping);
            }
            root->requestStart(true);
        }
        frame();
        frame(); // started, snapshotted and drawn once
    }
    ~Scene() { release(); }
    void frame(double* phaseNs = nullptr) { runEngineFrame(framework, manager, phaseNs); }
};

void run(benchmark::State& state, bool animated, Figures& figures) {
    Scene scene(animated);
    figures = timeEngineFrames(state, [&](double* phaseNs) { scene.frame(phaseNs); });
}

void BM_AnimatedModels(benchmark::State& state) {
    run(state, true, g_animated);
}
BENCHMARK(BM_AnimatedModels)->Iterations(120)->Unit(benchmark::kMillisecond);

void BM_StillModels(benchmark::State& state) {
    run(state, false, g_static);
}
BENCHMARK(BM_StillModels)->Iterations(120)->Unit(benchmark::kMillisecond);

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
        std::printf("\n%d model components of %d joints and %d meshes, whole engine frames:\n", kObjects,
                    kJoints, kMeshes);
        report("animated", g_animated);
        report("still   ", g_static);
        std::printf(
            "The animation's share: %.3f ms CPU a frame (%.2f%% of the budget); goal for the animated "
            "frame under 25%%\n",
            (g_animated.cpuNs - g_static.cpuNs) / 1e6,
            100.0 * (g_animated.cpuNs - g_static.cpuNs) / kBudgetNs);
    });
}
