#pragma once
// The game over the game folder in the current directory, booted and played in this process as the
// frame driver's phases run it: the game's task tree (scenes, flow, pawns, player control, HUD), then
// the engine's update, draw and sync. What the benchmarks that play the sample data share.
// Built with WholeApplication, it runs what the program's main starts instead: the application task
// with its engine root (the sound manager, the post-effect task, the shader constants), its fonts and
// its frame drawing of every layer around the post effects.

#include "Game/Boot/InstallGameServices.h"
#include "Game/Boot/TFirstLoad.h"
#include "Game/Boot/TGameApplication.h"
#include "Game/Context/GameCom.h"
#include "Game/Main/InputScript.h"
#include "Game/Main/WinMain.h"
#include "Game/Scene/ControlScene.h"
#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/TXelEngine.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/Graphic/PostEffectManager.h"
#include "Xellib/Source/Resource/SoundData.h"
#include "Xellib/Source/System/Graphics.h"
#include "Xellib/Source/System/RetireQueue.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/support/RecordingTask.h"

#include "bench/EngineFrame.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

class InProcessGame {
public:
    struct WholeApplication {};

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
    // The engine root brings up its own manager and arenas in its first step, as in the program.
    explicit InProcessGame(WholeApplication) : _whole(true) {
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
        CSoundData::SetVoiceLanguageSource(&GetVoiceLanguage);
        InstallGameServices();
    }
    ~InProcessGame() {
        // As the frame driver finishes: no draw runs any more, so what waits for a sync point goes now.
        Xellib::releaseRetiredAtSync();
        Xellib::setFrameRunning(false);
        _root.destroyChildren();
        if (!_whole) {
            _manager.update(1.0f);
            _manager.sync();
        }
        XelEngine::setComponentManager(nullptr);
        XelEngine::setEngineMemory(nullptr);
        if (_graphicsStarted) {
            Xellib::stopGraphics();
        }
    }
    InProcessGame(const InProcessGame&) = delete;
    InProcessGame& operator=(const InProcessGame&) = delete;

    // Runs the first load until the scene controller runs its first scene; false when it never does.
    bool boot() {
        if (_whole) {
            // The graphics the frame driver starts before its first frame; the application appends the
            // first load once its engine root is ready.
            Xellib::startGraphics();
            _graphicsStarted = true;
            _root.appendChild(new TGameApplication());
        } else {
            _loader = new TFirstLoad(&_hub);
            _root.appendChild(_loader);
        }
        return until([&] {
            if (_loader == nullptr) {
                _loader = findFirstLoad(&_root);
            }
            return _loader != nullptr && _loader->GetControlScene() != nullptr &&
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
        // A scene reaped in a frame lets its packs go while its elements may still be drawn: they wait
        // for the sync point, as under the frame driver.
        Xellib::setFrameRunning(true);
        if (_pad) {
            _pad->applyToUnifiedPad();
        }
        if (_whole) {
            applicationFrame(phaseNs);
            return;
        }
        _root.updateTree();
        if (C2DGameObject* ui = GetUiRoot()) {
            ui->walkUpdate(1.0f);
        }
        _root.syncTree();
        _root.reapTree();
        runEngineFrame(_framework, _manager, phaseNs);
    }

    // Frames back to back until done answers true, for at most the wall time given; done's last answer.
    // What it waits for is mostly the loader's thread, whose pace no frame count bounds: a cold page
    // cache on a busy machine took more than 5,000 quick frames to boot.
    bool until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(120)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            frame();
        }
        return done();
    }

    TFirstLoad& loader() { return *_loader; }
    CGameCom& game() { return _loader->GetGameCom(); }

private:
    static TFirstLoad* findFirstLoad(Xellib::Task* task) {
        if (auto* found = dynamic_cast<TFirstLoad*>(task)) {
            return found;
        }
        for (Xellib::Task* child = task->firstChild(); child != nullptr; child = child->nextSibling()) {
            if (TFirstLoad* found = findFirstLoad(child)) {
                return found;
            }
        }
        return nullptr;
    }

    // The frame driver's phases one after the other on this thread, each under its thread's kind: the
    // update walk (the engine's update inside it), the draw walk of what the last sync prepared, then
    // the sync walk.
    void applicationFrame(double* phaseNs) {
        PhaseLaps lap(phaseNs);
        _framework.t_kind = 1;
        Xellib::PostEffectManager::getInstance()->update(1.0f);
        _root.updateTree();
        if (C2DGameObject* ui = GetUiRoot()) {
            ui->walkUpdate(1.0f);
        }
        lap(0);
        _framework.t_kind = 2;
        Xellib::beginDraw();
        _root.drawTree();
        Xellib::endDraw();
        lap(1);
        _framework.t_kind = 3;
        _root.syncTree();
        lap(2);
        _framework.t_kind = 0;
        _root.reapTree();
    }

    bool _whole = false;
    bool _graphicsStarted = false;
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
