// The sample stage at its fight: the first story chapter of the generated sample data (the heroine and
// 30, 100 or 300 zombies, their AI, the hit effects, the action HUD and the camera), booted and played
// in this process as the program's main starts it: the application task with its engine root (the sound
// manager and its cues, the post-effect task), the game's task tree (scenes, flow, pawns, player
// control, HUD) and the frame drawing of every layer around the post effects, the frame driver's phases
// in order, and the pad read from an input script that turns the heroine and swings her combos; each
// fight in a child process of its own, so that the game's process-wide state (its window among it)
// starts fresh. The device stand-in records nothing in the timed frames, as the program runs it. Frames are a
// real frame apart (16 ms sleep, untimed); the median frame's wall time and the CPU of every thread of the
// process are set against the 16.67 ms budget and shared out per character, beside the engine frame of 500
// plain objects (EngineFrameBench's scene) measured in the same run; the heap allocations of the timed
// frames are counted. The stage's frames are the first 600 of the fight, from the frame the zombies are
// placed, the script starting there: they walk up, are hit, die and fade. After every tenth timed frame
// one more frame is played untimed with the stand-in recording and looked at: the HUD's widgets must
// reach the device in every such frame, and effects be drawn and sound cues start during the fight, or
// the run reports an error rather than a figure. Goal: 100 zombies and the heroine within 25% of the
// budget, the cost per character linear.
#include "Game/Enemy/EnemyManager.h"
#include "Game/Main/InputScript.h"
#include "Game/Scene/ControlScene.h"
#include "Platform/D3D11/ContextRecords.h"
#include "Platform/D3D11/D3D11.h"
#include "Platform/Sound/Testing.h"
#include "SampleGame/HudContent.h"
#include "SampleGame/SampleStageTree.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "tests/support/EffectDraws.h"
#include "tests/support/TempDir.h"

#include "bench/BenchMain.h"
#include "bench/CountingNew.h"
#include "bench/EngineFrame.h"
#include "bench/InProcessGame.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kFightFrames = 600;
// One looked-at frame after every tenth timed one.
constexpr int kLookEvery = 10;
constexpr int kReferenceObjects = 500;
constexpr int kZombies[] = {30, 100, 300};

// What a fight's child process reports: plain data, written whole through a pipe.
struct StageFigures {
    FrameFigures frame;
    int placed = 0;
    int left = -1;
    double meanAlive = 0.0; // zombies standing after a timed frame, on average
    double allocationsPerFrame = -1.0;
    std::int64_t steadyFrames = 0; // timed frames without an allocation
    int measured = 0;
    int looks = 0;
    int framesWithHud = 0;
    int widgets = 0;
    int framesWithEffects = 0;
    char cuesPlaying[256] = {};
    char cuesStarted[512] = {};
    char error[256] = {}; // empty when the fight was measured
};
std::map<int, StageFigures> g_stages;
FrameFigures g_reference;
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
    if (frames == 0) {
        return "no frame was looked at";
    }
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

// The sample data in a fresh folder with the zombies asked for, the game over it in this process.
class SampleStage {
public:
    explicit SampleStage(int zombies) {
        TestSupport::StageDataTree tree = TestSupport::SampleStageTree();
        TestSupport::PlaceSampleZombies(tree, zombies);
        tree.write(_dir.path());
    }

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
        const int frames = kFightFrames + kFightFrames / kLookEvery;
        _game.holdPad(
            InputScript::parse(TestSupport::SampleFightScript(frames / TestSupport::kSampleFightRound + 1)));
        return placed;
    }

    void frame(double* phaseNs = nullptr) { _game.frame(phaseNs); }

    // One frame played with the stand-in recording, then looked at.
    void lookedAtFrame(FightSeen& seen) {
        ID3D11DeviceContext* device = deviceContext();
        if (device != nullptr) {
            device->clearRecords();
            device->setRecording(true);
        }
        frame();
        lookAtFrame(seen);
        if (device != nullptr) {
            device->setRecording(false);
        }
    }

private:
    TestSupport::TempDir _dir{true};
    InProcessGame _game{InProcessGame::WholeApplication{}};
};

template <std::size_t N> void copyText(char (&to)[N], const std::string& text) {
    std::snprintf(to, N, "%s", text.c_str());
}

// In the child: the fight with the zombies given, timed and looked at.
StageFigures playFight(int zombies) {
    StageFigures figures;
    FightSeen seen;
    // The program's own devices record nothing; the looked-at frames switch it on for themselves.
    Platform::D3D11::setContextsRecord(false);
    SampleStage stage(zombies);
    if (!stage.start()) {
        copyText(figures.error, "the sample stage did not reach its fight");
        return figures;
    }
    figures.placed = CEnemyManager::GetCurrent()->GetRemainGroup(-1);
    const std::vector<SoundKit::Testing::PlaybackInfo> before = SoundKit::Testing::playbacksFrom(0);
    for (const SoundKit::Testing::PlaybackInfo& played : before) {
        if (played.status == SoundKit::Prep || played.status == SoundKit::Playing) {
            seen.cuesPlaying.insert(played.cue);
        }
    }
    std::int64_t allocations = 0;
    std::int64_t steady = 0;
    std::int64_t alive = 0;
    figures.measured = static_cast<int>(iterationsOrOne(kFightFrames));
    figures.frame = timeFramesApart(
        figures.measured,
        [&](double* phaseNs) {
            const std::int64_t begin = g_allocations.load();
            stage.frame(phaseNs);
            const std::int64_t made = g_allocations.load() - begin;
            allocations += made;
            steady += made == 0 ? 1 : 0;
        },
        [&](std::size_t index) {
            if (const CEnemyManager* enemies = CEnemyManager::GetCurrent()) {
                alive += enemies->GetRemainGroup(-1);
            }
            if ((index + 1) % kLookEvery == 0) {
                stage.lookedAtFrame(seen);
                ++figures.looks;
            }
        });
    figures.allocationsPerFrame = static_cast<double>(allocations) / std::max(1, figures.measured);
    figures.steadyFrames = steady;
    figures.meanAlive = static_cast<double>(alive) / std::max(1, figures.measured);
    // A short (smoke) run plays on, looking at every frame, until the first hit's effect.
    for (int frame = figures.measured; frame < kFightFrames && seen.framesWithEffects == 0; ++frame) {
        stage.lookedAtFrame(seen);
        ++figures.looks;
    }
    for (const SoundKit::Testing::PlaybackInfo& played :
         SoundKit::Testing::playbacksFrom(static_cast<SoundKit::PlaybackId>(before.size()))) {
        seen.cuesStarted.insert(played.cue);
    }
    const CEnemyManager* enemies = CEnemyManager::GetCurrent();
    figures.left = enemies != nullptr ? enemies->GetRemainGroup(-1) : -1;
    figures.framesWithHud = seen.framesWithHud;
    figures.widgets = static_cast<int>(seen.widgets.size());
    figures.framesWithEffects = seen.framesWithEffects;
    copyText(figures.cuesPlaying, joined(seen.cuesPlaying));
    copyText(figures.cuesStarted, joined(seen.cuesStarted));
    if (const std::string lacked = whatTheFightLacked(seen, figures.looks); !lacked.empty()) {
        copyText(figures.error, "the sample stage is not the whole stage: " + lacked);
    }
    return figures;
}

// The fight in a child process; its report, or one that says why there is none.
StageFigures fightInChild(int zombies) {
    StageFigures figures;
    int channel[2];
    if (::pipe(channel) != 0) {
        copyText(figures.error, "no pipe to the fight's process");
        return figures;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        ::close(channel[0]);
        // The game's log would interleave with the benchmark's table.
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        const StageFigures played = playFight(zombies);
        const bool written = ::write(channel[1], &played, sizeof played) == sizeof played;
        _exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    const bool read = child > 0 && ::read(channel[0], &figures, sizeof figures) == sizeof figures;
    ::close(channel[0]);
    int status = 0;
    const bool ended = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status);
    if (!read || !ended || WEXITSTATUS(status) != 0) {
        figures = StageFigures{};
        copyText(figures.error, "the fight's process ended without its figures");
    }
    return figures;
}

void BM_StageFrame(benchmark::State& state) {
    const int zombies = static_cast<int>(state.range(0));
    StageFigures& figures = g_stages[zombies];
    for (auto _ : state) {
        figures = fightInChild(zombies);
        if (figures.error[0] != 0) {
            g_stageFailed = true;
            state.SkipWithError(figures.error);
            return;
        }
        state.SetIterationTime(figures.frame.medianWallNs / 1e9);
    }
    state.counters["budget_pct_cpu"] = 100.0 * figures.frame.medianCpuNs / kFrameBudgetNs;
    state.counters["allocations_per_frame"] = figures.allocationsPerFrame;
    state.counters["standing"] = figures.meanAlive;
}
// One fight per size; its time is the median frame's wall time.
BENCHMARK(BM_StageFrame)
    ->ArgName("zombies")
    ->Arg(kZombies[0])
    ->Arg(kZombies[1])
    ->Arg(kZombies[2])
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
        const auto smallest = g_stages.find(kZombies[0]);
        // The zombies fall as the fight goes on: a character's share is the mean frame's CPU over the
        // characters standing on average, and what a zombie adds is set against the smallest fight's.
        const auto standing = [](const StageFigures& f) { return f.meanAlive + 1.0; };
        for (const auto& [zombies, figures] : g_stages) {
            std::printf("\nThe heroine against %d zombies:\n", zombies);
            printFigures("Sample stage frame (game task tree + engine)", figures.frame);
            std::printf(
                "Fight: HUD drawn in %d of %d looked-at frames (%d widgets), effects drawn in %d; cues "
                "playing as it began: %s; started during it: %s\n",
                figures.framesWithHud, figures.looks, figures.widgets, figures.framesWithEffects,
                figures.cuesPlaying, figures.cuesStarted);
            std::printf(
                "Zombies: %d placed, %.1f standing on average, %d left after %d timed frames; %.1f heap "
                "allocations a frame, %lld of %d frames without one\n",
                figures.placed, figures.meanAlive, figures.left, figures.measured,
                figures.allocationsPerFrame, static_cast<long long>(figures.steadyFrames), figures.measured);
            std::printf(
                "stage frame: %.1f%% of the budget (median CPU of all threads); mean %.1f us a character",
                100.0 * figures.frame.medianCpuNs / kFrameBudgetNs,
                figures.frame.cpuNs / 1e3 / standing(figures));
            if (smallest != g_stages.end() && zombies != kZombies[0]) {
                const StageFigures& base = smallest->second;
                std::printf(" (%.2fx that with %d; each zombie more standing adds %.1f us)",
                            (figures.frame.cpuNs / standing(figures)) / (base.frame.cpuNs / standing(base)),
                            kZombies[0],
                            (figures.frame.cpuNs - base.frame.cpuNs) / 1e3 /
                                (figures.meanAlive - base.meanAlive));
            }
            std::printf("%s\n", zombies == 100 ? "; goal at most 25% of the budget" : "");
        }
    });
}
