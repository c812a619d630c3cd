#pragma once

#include <gtest/gtest.h>

#include "Common/StartSettingsReader.h"
#include "Game/Boot/TFirstLoad.h"
#include "Game/Context/GameCom.h"
#include "Game/Main/InputPlayback.h"
#include "Game/Save/SaveDataManager.h"
#include "Game/Scene/ControlScene.h"
#include "Game/Scene/GameScene.h"
#include "Game/Stage/GameAction.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Runtime/Private/XelEngine.h"
#include "SampleGame/StageDataTree.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/LoadingScreen.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/support/PadInput.h"
#include "tests/support/PageBlock.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace StageTest {

// The first child of the type that has not finished; null when none.
template <typename T> T* findChild(Xellib::Task* parent) {
    for (Xellib::Task* child = parent->firstChild(); child != nullptr; child = child->nextSibling()) {
        if (auto* found = dynamic_cast<T*>(child);
            found != nullptr && child->state() != Xellib::Task::Finished) {
            return found;
        }
    }
    return nullptr;
}

// The game booted over the stage data tree, frame by frame as the frame driver does, with the scene
// controller taking the stage in place of the menu; records what the stage sends on the application
// and boot-loader hubs.
class StageFixture : public testing::Test {
protected:
    void SetUp() override {
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
        XelEngine::setComponentManager(&manager);
        // The engine root's memory, smaller: components keep their own blocks there (a touch mesh's
        // query tables among them).
        memory.setCpuArena(cpuArena.data(), cpuArena.size32());
        memory.setGpuArena(gpuArena.data(), gpuArena.size32());
        XelEngine::setEngineMemory(&memory);
    }
    void TearDown() override {
        root.destroyChildren();
        XelEngine::setComponentManager(nullptr);
        XelEngine::setEngineMemory(nullptr);
    }

    // Boots; the game context is ready for the menu's choices afterwards.
    void boot() {
        tree.write(dir.path());
        loader = new TFirstLoad(&hub);
        root.appendChild(loader);
        ASSERT_TRUE(runUntil([&] {
            return loader->GetControlScene() != nullptr && loader->GetControlScene()->firstChild() != nullptr;
        }));
        for (const char* name :
             {"StartActionFade", "EndActionFade", "SleepActionGame", "AwakeActionGame", "RegisterActionFade",
              "UnregisterActionFade", "SetReverbPower", "GameOver", "PlayActionGame", "FieldDestruct",
              "RegisterPostEffect", "UnregisterPostEffect"}) {
            record(appRecorder, *game().eventObject, name);
        }
        for (const char* name : {"StartGame", "EndGame", "ResetGame", "StartGameLoad", "EndGameLoad",
                                 "StartActionGame", "EndActionGame"}) {
            record(bootRecorder, *game().bootHub, name);
        }
    }

    // The menu ends (its return event 11): the controller starts the stage scene.
    TGameScene* startStage() {
        TControlScene* controller = loader->GetControlScene();
        for (Xellib::Task* scene = controller->firstChild(); scene != nullptr; scene = scene->nextSibling()) {
            scene->setState(Xellib::Task::Finished);
        }
        controller->postEvent(TControlScene::kMenuEnded);
        frame();
        return stageScene();
    }
    TGameScene* stageScene() {
        for (Xellib::Task* scene = loader->GetControlScene()->firstChild(); scene != nullptr;
             scene = scene->nextSibling()) {
            if (auto* stage = dynamic_cast<TGameScene*>(scene)) {
                if (stage->state() != Xellib::Task::Finished) {
                    return stage;
                }
            }
        }
        return nullptr;
    }
    // The menu's choice of a game mode: story chapter 1 (not from the chapter select), survival "sv01"
    // or practice.
    void choose(std::int32_t mode) {
        game().gameMode = mode;
        game().StoryStartKind() = mode == 1 ? 1 : 2;
        if (mode == 3) {
            game().SetSurvivalScript(1);
        } else {
            game().SetChapterScript(1, 1);
        }
    }
    // Boots, starts the stage in a game mode and runs until play has begun and its fades have settled.
    TGameScene* play(std::int32_t mode = 1) {
        boot();
        if (HasFatalFailure()) {
            return nullptr;
        }
        choose(mode);
        if (beforeStage) {
            beforeStage();
        }
        // A continued story: the first chapter's opening fade does not wait for its cutscene.
        game().SetFlag("ContinueGame", mode == 1 ? 1 : 0);
        TGameScene* scene = startStage();
        EXPECT_NE(scene, nullptr);
        if (scene == nullptr) {
            return nullptr;
        }
        EXPECT_TRUE(runUntil([&] { return scene->GetActionTask() != nullptr; }));
        EXPECT_TRUE(runUntil([&] {
            return bootEvents("StartActionGame") > 0 && scene->GetFade() == nullptr &&
                   scene->GetFadeCount() == 0;
        })) << "play never started";
        return scene;
    }

    // One frame of the program, after the loads and save work asked for in the last one have landed,
    // as scripted play lands them: a frame count then means the same moment on a slow machine.
    void frame() {
        SettleLoads();
        root.updateTree();
        // The engine's update walk over the UI elements, so that their animations play.
        if (C2DGameObject* ui = GetUiRoot()) {
            ui->walkUpdate(1.0f);
        }
        root.syncTree();
        if (runEngine) {
            manager.update(1.0f);
            manager.sync();
        }
        root.reapTree();
    }
    // Frames until the condition holds; false after the limit.
    bool runUntil(const std::function<bool()>& done, int limit = 5000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            frame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
    }
    // Reads the save file into `saved`: true once it is a whole, valid save whose saved region is the
    // game's. The working variables after that region go on changing while the file is written.
    bool saveFileHoldsTheGame(std::vector<std::uint8_t>& saved) {
        std::ifstream in("savedata/SAVEDATA", std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        constexpr std::size_t kSaved = CGameCom::kPlayVarOffset + CGameCom::kSavedRegionSize;
        return saved.size() == CGameCom::kSaveImageSize &&
               std::memcmp(saved.data(), game().GetSaveImage(), kSaved) == 0 &&
               TSaveDataManager::CheckSaveImage(saved.data(), saved.size());
    }
    // The buttons of pad 0 for one frame.
    void press(std::uint32_t buttons) {
        TestSupport::pressFor(buttons, [this] { frame(); });
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            frame();
        }
    }

    // The player answers an open notice window (the unlock notices of a first run) with the decide
    // button, and lets go of it otherwise.
    static void closeNotice() {
        const CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
        Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
        if (common != nullptr && common->noticeWindow.state == 2) {
            row.pressed |= TestSupport::kPadDecide;
        } else {
            row.pressed &= ~TestSupport::kPadDecide;
        }
    }

    // Frames with the buttons pressed every other frame, as a player taps through the notices (each open
    // notice window answered with the decide button) and the title; false after the limit.
    bool tapUntil(std::uint32_t buttons, const std::function<bool()>& done, int limit = 5000) {
        int count = 0;
        const bool reached = runUntil(
            [&] {
                std::uint32_t pad = ++count % 2 == 0 ? buttons : 0u;
                const CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
                if (common != nullptr && common->noticeWindow.state == 2) {
                    pad |= TestSupport::kPadDecide;
                }
                TestSupport::setPad(pad);
                return done();
            },
            limit);
        TestSupport::setPad(0);
        return reached;
    }

    CGameCom& game() { return loader->GetGameCom(); }
    TGameAction* action() {
        TGameScene* scene = stageScene();
        return scene != nullptr ? scene->GetActionTask() : nullptr;
    }
    int appEvents(const std::string& name) const { return count(appSent, name); }
    int bootEvents(const std::string& name) const { return count(bootSent, name); }
    std::vector<std::string> appSent;
    std::vector<std::string> bootSent;

    TestSupport::TempDir dir{true};
    TestSupport::StageDataTree tree;
    // Runs in play() once the mode is chosen, before the stage starts (the menu's further choices).
    std::function<void()> beforeStage;
    // Each frame also runs the engine's update and sync after the task walk.
    bool runEngine = false;
    XelEngine::ComponentManager manager;
    static constexpr std::size_t kArenaVectors = std::size_t{1} << 19; // 8 MiB each
    TestSupport::PageBlock cpuArena{kArenaVectors * sizeof(Xellib::Vector4)};
    TestSupport::PageBlock gpuArena{kArenaVectors * sizeof(Xellib::Vector4)};
    XelEngine::EngineMemory memory;
    CEvent hub;
    TestSupport::RecordingTask root;
    TFirstLoad* loader = nullptr;
    CEvent appRecorder;
    CEvent bootRecorder;

private:
    void record(CEvent& recorder, IEvent& hubToJoin, const char* name) {
        hubToJoin.AddChild(&recorder);
        std::vector<std::string>& list = &recorder == &appRecorder ? appSent : bootSent;
        recorder.Bind(name, [&list, text = std::string(name)](void*) {
            list.push_back(text);
            return false;
        });
    }
    static int count(const std::vector<std::string>& list, const std::string& name) {
        int n = 0;
        for (const std::string& entry : list) {
            n += entry == name ? 1 : 0;
        }
        return n;
    }
};

} // namespace StageTest
