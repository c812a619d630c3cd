// The sample stage at its fight: the first story chapter of the generated sample data (the heroine and
// thirty zombies, their AI, the hit effects, the action HUD and the camera), booted and played in this
// process as the program's main starts it: the application task with its engine root (the sound manager
// and its cues, the post-effect task), the game's task tree (scenes, flow, pawns, player control, HUD)
// and the frame drawing of every layer around the post effects, the frame driver's phases in order, and
// the pad read from an input script that turns the heroine and swings her combos. Frames are a real
// frame apart (16 ms sleep, untimed); the median frame's wall time and the CPU of every thread of the
// process are set against the 16.67 ms budget, beside the engine frame of 500 plain objects
// (EngineFrameBench's scene) measured in the same run. The stage's frames are the first 600 of the
// fight, from the frame the zombies are placed, the script starting there: they walk up, are hit, die
// and fade. Each frame is looked at untimed: the HUD's widgets must reach the device in every one, and
// effects be drawn and sound cues start during the fight, or the run reports an error rather than a
// figure. Goal: at most 25% of the budget.
#include "Game/Enemy/EnemyManager.h"
#include "Game/Main/InputScript.h"
#include "Game/Scene/ControlScene.h"
#include "Platform/D3D11/D3D11.h"
#include "Platform/Sound/Testing.h"
#include "SampleGame/HudContent.h"
#include "SampleGame/SampleStageTree.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "tests/support/EffectDraws.h"
#include "tests/support/TempDir.h"

#include "bench/BenchMain.h"
#include "bench/EngineFrame.h"
#include "bench/InProcessGame.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kFightFrames = 600;
constexpr int kReferenceObjects = 500;

FrameFigures g_stage;
FrameFigures g_reference;
int g_enemiesPlaced = 0;
int g_enemiesLeft = -1;
bool g_stageFailed = false;

// What the fight showed and played, read between its frames.
struct FightSeen {
    int framesWithHud = 0;
    std::set<int> widgets;
    int framesWithEffects = 0;
    // Cues the sound kit played as the fight began (the stage's music), and those started during it.
    std::set<std::string> cuesPlaying;
    std::set<std::string> cuesStarted;
};
FightSeen g_seen;

ID3D11DeviceContext* deviceContext() {
    Xellib::SwapChain* chain = Xellib::getCurrentSwapChain();
    return chain != nullptr ? chain->getContext() : nullptr;
}

// The HUD widget a draw drew (the sample's element models carry the widget's marker in their first
// vertex), -1 for any other draw.
int hudWidgetOf(const D3D11DrawRecord& draw) {
    if (draw.vertices0 == nullptr || draw.vertices0->size() < sizeof(float)) {
        return -1;
    }
    float marker = 0.0f;
    std::memcpy(&marker, draw.vertices0->data(), sizeof marker);
    const float widget = marker - TestSupport::HudModelMarker(0);
    return widget >= 0.0f && widget < 98.0f && widget == std::floor(widget) ? static_cast<int>(widget) : -1;
}

// The frame's draws and effects, then the records cleared for the next.
void lookAtFrame(FightSeen& seen) {
    if (ID3D11DeviceContext* device = deviceContext()) {
        bool hud = false;
        bool effects = false;
        for (const D3D11DrawRecord& draw : device->draws()) {
            if (const int widget = hudWidgetOf(draw); widget >= 0) {
                seen.widgets.insert(widget);
                hud = true;
            }
            effects = effects || TestSupport::isEffectDraw(draw);
        }
        seen.framesWithHud += hud ? 1 : 0;
        seen.framesWithEffects += effects ? 1 : 0;
        device->clearRecords();
    }
}

// Why the fight does not count as the richer stage; empty when it does.
std::string whatTheFightLacked(const FightSeen& seen, int frames) {
    if (seen.framesWithHud != frames) {
        return "the HUD reached the device in " + std::to_string(seen.framesWithHud) + " of " +
               std::to_string(frames) + " measured frames";
    }
    if (seen.framesWithEffects == 0) {
        return "no effect was drawn in the fight";
    }
    if (seen.cuesPlaying.empty()) {
        return "no sound cue played as the fight began";
    }
    return "";
}

std::string joined(const std::set<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
        out += (out.empty() ? "" : ", ") + name;
    }
    return out.empty() ? "none" : out;
}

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
    InProcessGame _game{InProcessGame::WholeApplication{}};
};

void BM_StageFrame(benchmark::State& state) {
    SampleStage stage;
    if (!stage.start()) {
        g_stageFailed = true;
        state.SkipWithError("the sample stage did not reach its fight");
        return;
    }
    g_enemiesPlaced = CEnemyManager::GetCurrent()->GetRemainGroup(-1);
    if (ID3D11DeviceContext* device = deviceContext()) {
        device->clearRecords();
    }
    const std::vector<SoundKit::Testing::PlaybackInfo> before = SoundKit::Testing::playbacksFrom(0);
    for (const SoundKit::Testing::PlaybackInfo& played : before) {
        if (played.status == SoundKit::Prep || played.status == SoundKit::Playing) {
            g_seen.cuesPlaying.insert(played.cue);
        }
    }
    g_stage = timeEngineFrames(
        state, [&](double* phaseNs) { stage.frame(phaseNs); }, [&](std::size_t) { lookAtFrame(g_seen); });
    const int measured = static_cast<int>(state.iterations());
    const int hudFrames = g_seen.framesWithHud;
    // A short (smoke) run plays on untimed until the first hit's effect, within the fight's frames.
    for (int frame = measured; frame < kFightFrames && g_seen.framesWithEffects == 0; ++frame) {
        stage.frame();
        lookAtFrame(g_seen);
    }
    g_seen.framesWithHud = hudFrames;
    for (const SoundKit::Testing::PlaybackInfo& played :
         SoundKit::Testing::playbacksFrom(static_cast<SoundKit::PlaybackId>(before.size()))) {
        g_seen.cuesStarted.insert(played.cue);
    }
    const CEnemyManager* enemies = CEnemyManager::GetCurrent();
    g_enemiesLeft = enemies != nullptr ? enemies->GetRemainGroup(-1) : -1;
    if (const std::string lacked = whatTheFightLacked(g_seen, measured); !lacked.empty()) {
        g_stageFailed = true;
        state.SkipWithError(("the sample stage is not the whole stage: " + lacked).c_str());
    }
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
            std::printf("stage frame: not measured (the sample stage did not reach its fight or lacked what "
                        "it shows)\n");
            return;
        }
        std::printf("\n");
        printFigures("Engine frame, 500 plain objects (EngineFrameBench's scene)", g_reference);
        printFigures("Sample stage frame, the heroine against the zombies (game task tree + engine)",
                     g_stage);
        std::printf(
            "Fight: HUD drawn in %d frames (%zu widgets), effects drawn in %d frames; cues playing as "
            "it began: %s; started during it: %s\n",
            g_seen.framesWithHud, g_seen.widgets.size(), g_seen.framesWithEffects,
            joined(g_seen.cuesPlaying).c_str(), joined(g_seen.cuesStarted).c_str());
        std::printf("Zombies: %d placed, %d left after %d frames; goal: the stage frame at most 25%% of the "
                    "budget\n",
                    g_enemiesPlaced, g_enemiesLeft, kFightFrames);
        std::printf("stage frame: %.0f%% of the budget (CPU of all threads)\n",
                    100.0 * g_stage.medianCpuNs / kFrameBudgetNs);
    });
}
