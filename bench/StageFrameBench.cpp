// The sample stage at its fight: the first story chapter of the generated sample data (the heroine and
// thirty zombies, their AI, the hit effects, the action HUD and the camera), booted and played in this
// process as the frame driver's phases run it: the game's task tree (scenes, flow, pawns, player
// control, HUD), the engine's update, draw and sync, and the pad read from an input script that turns
// the heroine and swings her combos. Frames are a real frame apart (16 ms sleep, untimed); the median
// frame's wall time and the CPU of every thread of the process are set against the 16.67 ms budget,
// beside the engine frame of 500 plain objects (EngineFrameBench's scene) measured in the same run.
// The stage's frames are the first 600 of the fight, from the frame the zombies are placed, the script
// starting there: they walk up, are hit, die and fade. Goal: at most 25% of the budget.
#include "Game/Enemy/EnemyManager.h"
#include "Game/Main/InputScript.h"
#include "Game/Scene/ControlScene.h"
#include "SampleGame/SampleStageTree.h"
#include "tests/support/TempDir.h"

#include "bench/BenchMain.h"
#include "bench/EngineFrame.h"
#include "bench/InProcessGame.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kFightFrames = 600;
constexpr int kReferenceObjects = 500;

FrameFigures g_stage;
FrameFigures g_reference;
int g_enemiesPlaced = 0;
int g_enemiesLeft = -1;
bool g_stageFailed = false;

// The sample data in a fresh folder, the game over it in this process.
class SampleStage {
public:
    SampleStage() { TestSupport::SampleStageTree().write(_dir.path()); }

    // Boots, chooses the first chapter as the story menu does and plays until the zombies are placed.
    bool start() {
        if (!_game.boot()) {
            return false;
        }
        _game.chooseFirstChapter();
        _game.registerAdjustDataBase();
        _game.endScenesWith(TControlScene::kMenuEnded);
        const bool placed = _game.until([] {
            const CEnemyManager* enemies = CEnemyManager::GetCurrent();
            return enemies != nullptr && enemies->GetRemainGroup(-1) > 0;
        });
        _game.holdPad(InputScript::parse(
            TestSupport::SampleFightScript(kFightFrames / TestSupport::kSampleFightRound + 1)));
        return placed;
    }

    void frame(double* phaseNs = nullptr) { _game.frame(phaseNs); }

private:
    TestSupport::TempDir _dir{true};
    InProcessGame _game;
};

void BM_StageFrame(benchmark::State& state) {
    SampleStage stage;
    if (!stage.start()) {
        g_stageFailed = true;
        state.SkipWithError("the sample stage did not reach its fight");
        return;
    }
    g_enemiesPlaced = CEnemyManager::GetCurrent()->GetRemainGroup(-1);
    g_stage = timeEngineFrames(state, [&](double* phaseNs) { stage.frame(phaseNs); });
    const CEnemyManager* enemies = CEnemyManager::GetCurrent();
    g_enemiesLeft = enemies != nullptr ? enemies->GetRemainGroup(-1) : -1;
}
BENCHMARK(BM_StageFrame)->Iterations(iterationsOrOne(kFightFrames))->Unit(benchmark::kMillisecond);

void BM_EngineFrame500(benchmark::State& state) {
    EngineObjectScene scene(kReferenceObjects);
    g_reference = timeEngineFrames(state, [&](double* phaseNs) { scene.frame(phaseNs); });
}
BENCHMARK(BM_EngineFrame500)->Iterations(iterationsOrOne(120))->Unit(benchmark::kMillisecond);

void printFigures(const char* title, const FrameFigures& figures) {
    std::printf("%s: median frame %.3f ms wall (%5.2f%% of 16.67 ms), %.3f ms CPU of all threads (%5.2f%%); "
                "mean %.3f ms wall, %.3f ms CPU; mean phases (wall, engine): update %.3f ms, draw %.3f ms, "
                "sync %.3f ms\n",
                title, figures.medianWallNs / 1e6, 100.0 * figures.medianWallNs / kFrameBudgetNs,
                figures.medianCpuNs / 1e6, 100.0 * figures.medianCpuNs / kFrameBudgetNs, figures.wallNs / 1e6,
                figures.cpuNs / 1e6, figures.phaseNs[0] / 1e6, figures.phaseNs[1] / 1e6,
                figures.phaseNs[2] / 1e6);
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        if (g_stageFailed) {
            std::printf("stage frame: not measured (the sample stage did not reach its fight)\n");
            return;
        }
        std::printf("\n");
        printFigures("Engine frame, 500 plain objects (EngineFrameBench's scene)", g_reference);
        printFigures("Sample stage frame, the heroine against the zombies (game task tree + engine)",
                     g_stage);
        std::printf("Zombies: %d placed, %d left after %d frames; goal: the stage frame at most 25%% of the "
                    "budget\n",
                    g_enemiesPlaced, g_enemiesLeft, kFightFrames);
        std::printf("stage frame: %.0f%% of the budget (CPU of all threads)\n",
                    100.0 * g_stage.medianCpuNs / kFrameBudgetNs);
    });
}
