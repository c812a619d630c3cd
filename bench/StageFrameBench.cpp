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
#include "Game/GameCom.h"
#include "Game/InstallGameServices.h"
#include "Game/Scene/ControlScene.h"
#include "Game/Scene/GameScene.h"
#include "Game/TFirstLoad.h"
#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/support/InputScript.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/SampleStageTree.h"
#include "tests/support/TempDir.h"

#include "bench/BenchMain.h"
#include "bench/EngineFrame.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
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

// The game over the sample data in a fresh folder, driven as the frame driver drives it.
class SampleStage {
public:
    SampleStage() {
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
        XelEngine::setComponentManager(&_manager);
        _cpuArena.resize(kArenaVectors);
        _gpuArena.resize(kArenaVectors);
        _memory.setCpuArena(_cpuArena.data(),
                            static_cast<std::uint32_t>(kArenaVectors * sizeof(Xellib::Vector4)));
        _memory.setGpuArena(_gpuArena.data(),
                            static_cast<std::uint32_t>(kArenaVectors * sizeof(Xellib::Vector4)));
        XelEngine::setEngineMemory(&_memory);
        InstallGameServices();
        XelEngine::installDefaultGenerators();
        TestSupport::SampleStageTree().write(_dir.path());
    }
    ~SampleStage() {
        _root.destroyChildren();
        _manager.update(1.0f);
        _manager.sync();
        XelEngine::setComponentManager(nullptr);
        XelEngine::setEngineMemory(nullptr);
    }
    SampleStage(const SampleStage&) = delete;
    SampleStage& operator=(const SampleStage&) = delete;

    // Boots, chooses the first chapter as the story menu does and plays until the zombies are placed.
    bool start() {
        _loader = new TFirstLoad(&_hub);
        _root.appendChild(_loader);
        if (!until([&] {
                return _loader->GetControlScene() != nullptr &&
                       _loader->GetControlScene()->firstChild() != nullptr;
            })) {
            return false;
        }
        CGameCom& game = _loader->GetGameCom();
        game.gameMode = 1;
        game.StoryStartKind() = 1;
        game.SetChapterScript(1, 1);
        game.SetFlag("ContinueGame", 1);
        // The engine root's boot step registers the adjust data base before any stage loads.
        std::ifstream file(_dir.path() / "GameData" / "adjdatabase.qadjdbpkg", std::ios::binary);
        _adjust.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        XelEngine::Component::Action::ActAdjustDataBase::getInstance()->registAdjDataBase(_adjust.data(),
                                                                                          _adjust.size());
        TControlScene* controller = _loader->GetControlScene();
        for (Xellib::Task* scene = controller->firstChild(); scene != nullptr; scene = scene->nextSibling()) {
            scene->setState(Xellib::Task::Finished);
        }
        controller->postEvent(TControlScene::kMenuEnded);
        const bool placed = until([] {
            const CEnemyManager* enemies = CEnemyManager::GetCurrent();
            return enemies != nullptr && enemies->GetRemainGroup(-1) > 0;
        });
        _pad.emplace(TestSupport::InputScript::parse(
            TestSupport::SampleFightScript(kFightFrames / TestSupport::kSampleFightRound + 1)));
        return placed;
    }

    // One frame: the script's pad, the game's task tree, then the engine's update, draw and sync.
    void frame(double* phaseNs = nullptr) {
        if (_pad) {
            _pad->applyToUnifiedPad();
        }
        _root.updateTree();
        if (C2DGameObject* ui = GetUiRoot()) {
            ui->walkUpdate(1.0f);
        }
        _root.syncTree();
        _root.reapTree();
        runEngineFrame(_framework, _manager, phaseNs);
    }

private:
    bool until(const std::function<bool()>& done, int limit = 5000) {
        for (int i = 0; i < limit && !done(); ++i) {
            frame();
        }
        return done();
    }

    static constexpr std::size_t kArenaVectors = std::size_t{1} << 19;
    TestSupport::TempDir _dir{true};
    PhaseFramework _framework;
    XelEngine::ComponentManager _manager;
    std::vector<Xellib::Vector4> _cpuArena;
    std::vector<Xellib::Vector4> _gpuArena;
    XelEngine::EngineMemory _memory;
    CEvent _hub;
    TestSupport::RecordingTask _root;
    TFirstLoad* _loader = nullptr;
    std::vector<char> _adjust;
    // From the fight on; nothing held before.
    std::optional<TestSupport::ScriptedPad> _pad;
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
BENCHMARK(BM_StageFrame)->Iterations(kFightFrames)->Unit(benchmark::kMillisecond);

void BM_EngineFrame500(benchmark::State& state) {
    EngineObjectScene scene(kReferenceObjects);
    g_reference = timeEngineFrames(state, [&](double* phaseNs) { scene.frame(phaseNs); });
}
BENCHMARK(BM_EngineFrame500)->Iterations(120)->Unit(benchmark::kMillisecond);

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
