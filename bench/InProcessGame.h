#pragma once
// The game over the game folder in the current directory, booted and played in this process as the
// frame driver's phases run it: the game's task tree (scenes, flow, pawns, player control, HUD), then
// the engine's update, draw and sync. What the benchmarks that play the sample data share.

#include "Game/Boot/InstallGameServices.h"
#include "Game/Boot/TFirstLoad.h"
#include "Game/Context/GameCom.h"
#include "Game/Main/InputScript.h"
#include "Game/Scene/ControlScene.h"
#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/TXelEngine.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/support/RecordingTask.h"

#include "bench/EngineFrame.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

class InProcessGame {
public:
    // Every update is one frame of a 60 Hz display, as the frame driver counts them.
    InProcessGame() {
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
        XelEngine::setComponentManager(&_manager);
        // The engine's own arena sizes: the sample's models and screens outgrow anything smaller.
        _cpuArena.resize(XelEngine::kCpuArenaBytes / sizeof(Xellib::Vector4));
        _gpuArena.resize(XelEngine::kGpuArenaBytes / sizeof(Xellib::Vector4));
        _memory.setCpuArena(_cpuArena.data(), XelEngine::kCpuArenaBytes);
        _memory.setGpuArena(_gpuArena.data(), XelEngine::kGpuArenaBytes);
        XelEngine::setEngineMemory(&_memory);
        InstallGameServices();
        XelEngine::installDefaultGenerators();
    }
    ~InProcessGame() {
        _root.destroyChildren();
        _manager.update(1.0f);
        _manager.sync();
        XelEngine::setComponentManager(nullptr);
        XelEngine::setEngineMemory(nullptr);
    }
    InProcessGame(const InProcessGame&) = delete;
    InProcessGame& operator=(const InProcessGame&) = delete;

    // Runs the first load until the scene controller runs its first scene; false when it never does.
    bool boot() {
        _loader = new TFirstLoad(&_hub);
        _root.appendChild(_loader);
        return until([&] {
            return _loader->GetControlScene() != nullptr &&
                   _loader->GetControlScene()->firstChild() != nullptr;
        });
    }

    // What the engine root's boot step does before any stage loads: registers the adjust data base.
    void registerAdjustDataBase() {
        std::ifstream file(std::filesystem::path("GameData") / "adjdatabase.qadjdbpkg", std::ios::binary);
        _adjust.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        XelEngine::Component::Action::ActAdjustDataBase::getInstance()->registAdjDataBase(_adjust.data(),
                                                                                          _adjust.size());
    }

    // Ends every running scene and posts the controller's event, as the ending scene would.
    void endScenesWith(std::int32_t controllerEvent) {
        TControlScene* controller = _loader->GetControlScene();
        for (Xellib::Task* scene = controller->firstChild(); scene != nullptr; scene = scene->nextSibling()) {
            scene->setState(Xellib::Task::Finished);
        }
        controller->postEvent(controllerEvent);
    }

    // The first story chapter, chosen as the story menu chooses it.
    void chooseFirstChapter() {
        CGameCom& game = _loader->GetGameCom();
        game.gameMode = 1;
        game.StoryStartKind() = 1;
        game.SetChapterScript(1, 1);
        game.SetFlag("ContinueGame", 1);
    }

    // From the next frame on, the pad plays the script; nothing held before.
    void holdPad(InputScript script) { _pad.emplace(std::move(script)); }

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

    // Frames until done answers true, at most limit of them; done's last answer.
    bool until(const std::function<bool()>& done, int limit = 5000) {
        for (int i = 0; i < limit && !done(); ++i) {
            frame();
        }
        return done();
    }

    TFirstLoad& loader() { return *_loader; }
    CGameCom& game() { return _loader->GetGameCom(); }

private:
    PhaseFramework _framework;
    XelEngine::ComponentManager _manager;
    std::vector<Xellib::Vector4> _cpuArena;
    std::vector<Xellib::Vector4> _gpuArena;
    XelEngine::EngineMemory _memory;
    CEvent _hub;
    TestSupport::RecordingTask _root;
    TFirstLoad* _loader = nullptr;
    std::vector<char> _adjust;
    std::optional<ScriptedPad> _pad;
};
