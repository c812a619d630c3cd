#include "Game/Scene/MenuScene.h"

#include "Common/SystemSound.h"
#include "Game/Scene/PracticeMenu.h"
#include "Game/Unlock/UnlockTable.h"
#include "Menu/PauseUiCtrl.h"
#include "Ui/CommonUiCtrl.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/Menu/MainMenuFixture.h"
#include "tests/support/EngineAudioEnvironment.h"
#include "tests/support/RecordingTask.h"

#include <chrono>
#include <memory>
#include <thread>
#include <typeinfo>

namespace {

// The menu scene over the main menu's screen data (found through the game's file list), with the common
// screen updated after each walk of the task tree, as the UI task would.
class MenuSceneTest : public TestSupport::MainMenuFixture {
protected:
    void SetUp() override {
        MainMenuFixture::SetUp();
        common.Init();
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
        variables.region("play_var")
            .i32("StoryFlowIndex", 4)
            .i32("StoryArea", 2)
            .i32("StoryRestartEvent", 7)
            .i32("StoryDifficulty", 1);
        // A save that has opened practice and the gallery.
        variables.region("play_flag").flag("OpenMenu03", 1).flag("OpenMenu05", 1);
        loadMenu();
    }
    void TearDown() override {
        parent.destroyChildren();
        common.Release();
        MainMenuFixture::TearDown();
    }
    void tick() {
        parent.updateTree();
        if (commonAnimates) {
            common.Update(1.0f);
        }
        frame();
        Xellib::UnifiedPad::getInstance()->state().rows[0] = {};
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            tick();
        }
    }
    // Frames until the parent heard something (at most n); the last event or -1.
    std::int32_t untilReport(int n = 30) {
        for (int i = 0; i < n && parent.events.empty(); ++i) {
            tick();
        }
        return parent.events.empty() ? -1 : parent.events.back();
    }

    CCommonUiCtrl common;
    CUnlockManager unlocks{game};
    bool commonAnimates = true;
    TestSupport::RecordingTask parent;
    // A menu scene under the parent, run until its main menu waits for a choice.
    TMenuScene* openMenu() {
        scene = new TMenuScene(&game, 11);
        parent.appendChild(scene);
        // The screens' files load on the loader's thread meanwhile.
        for (int i = 0; i < 20000 && scene->GetState() != 3; ++i) {
            tick();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        EXPECT_EQ(scene->GetState(), 3);
        return scene;
    }
    // The player picks a main-menu entry by pad: down until the cursor is on it, then decide; the scene
    // starts the mode once the list has closed.
    void choose(std::int32_t entry) {
        const CMainMenuUiCtrl::MenuList& list = scene->GetMainMenu().menuList;
        for (int i = 0; i < CMainMenuUiCtrl::kEntryCount && list.cursor != entry; ++i) {
            repeat(kPadDown);
            tick();
        }
        ASSERT_EQ(list.cursor, entry);
        press(kPadDecide);
        for (int i = 0; i < 30 && scene->GetState() == 3; ++i) {
            tick();
        }
        ASSERT_NE(scene->GetState(), 3) << "the decided entry starts its mode once the list has closed";
    }
    static constexpr std::uint32_t kPadDown = 1u << 2;
    static constexpr std::uint32_t kPadDecide = 1u << 7;
    template <typename Mode> Mode* lastMode() {
        Mode* found = nullptr;
        for (Xellib::Task* child = scene->firstChild(); child != nullptr; child = child->nextSibling()) {
            if (auto* mode = dynamic_cast<Mode*>(child);
                mode != nullptr && mode->state() != Xellib::Task::Finished) {
                found = mode;
            }
        }
        return found;
    }

    TMenuScene* scene = nullptr;
};

TEST_F(MenuSceneTest, OpeningBuildsTheScreensShowsTheMenuAndSavesOnce) {
    CPauseUiCtrl pause;
    pause.Init();
    pause.SetAllActive(false);
    openMenu();
    EXPECT_TRUE(scene->GetMainMenu().IsBuilt());
    EXPECT_EQ(scene->GetMainMenu().GetScreenName(), "MainMenu");
    EXPECT_EQ(scene->GetQuestUi().GetScreenName(), "Quest");
    EXPECT_EQ(scene->GetOptionUi().GetScreenName(), "option");
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(scene->GetMainMenu().listState, 0);
    EXPECT_TRUE(scene->GetMainMenu().menuList.window->isRendered());
    EXPECT_EQ(common.questClear.shown, 1);
    EXPECT_EQ(common.questClear.checking, 1);
    EXPECT_TRUE(pause.IsActive());
}

TEST_F(MenuSceneTest, NothingChosenStaysAndEachEntryHasItsMode) {
    openMenu();
    frames(5);
    EXPECT_EQ(scene->GetState(), 3) << "nothing chosen: the menu waits";
    EXPECT_TRUE(parent.events.empty());
    struct Case {
        std::int32_t selection;
        std::int32_t state;
    };
    for (const Case& c : {Case{0, 3}, Case{1, 4}, Case{2, 5}, Case{3, 6}, Case{4, 7}, Case{5, 8}, Case{6, 9},
                          Case{7, 11}, Case{8, 13}, Case{-1, 13}}) {
        EXPECT_EQ(TMenuScene::StateOfSelection(c.selection), c.state) << c.selection;
    }
}

TEST_F(MenuSceneTest, PracticeChosenTwiceWritesTheDifficultyOnlyWhenTheModeChanges) {
    openMenu();
    game.difficulty = 3;
    for (int round = 0; round < 2; ++round) {
        choose(3);
        frames(3);
        TPracticeMenu* practice = lastMode<TPracticeMenu>();
        ASSERT_NE(practice, nullptr);
        EXPECT_EQ(game.gameMode, 4);
        EXPECT_EQ(game.difficulty, round == 0 ? 1 : 2);
        frames(8);
        ASSERT_EQ(scene->GetMainMenu().subScreen, CMainMenuUiCtrl::kPractice);
        press(1u << 4); // the player leaves the practice page
        for (int i = 0; i < 20 && scene->GetState() != 3; ++i) {
            tick();
        }
        ASSERT_EQ(scene->GetState(), 3);
        game.difficulty = 2;
    }
}

TEST_F(MenuSceneTest, AReturnWaitsWholeFramesForTheInfoWindow) {
    openMenu();
    choose(5);
    frames(3);
    const int opens = saves;
    commonAnimates = false;
    common.OpenInfoWindow(0);
    scene->postEvent(13);
    frames(6);
    EXPECT_EQ(saves, opens);
    EXPECT_NE(scene->GetState(), 3);
    commonAnimates = true;
    frames(3);
    EXPECT_EQ(scene->GetState(), 3);
    EXPECT_EQ(saves, opens + 1);
    EXPECT_TRUE(scene->GetMainMenu().background.GetLine()->IsCurrentAnim("moveRight"));
}

TEST_F(MenuSceneTest, StartingPlayClearsTheSavedContinueExceptForAStoryContinue) {
    struct Case {
        std::int32_t event;
        std::uint8_t continueGame;
        bool infoWindow;
    };
    for (const Case& c : {Case{9, 0, true}, Case{10, 1, true}, Case{11, 0, false}, Case{12, 0, true}}) {
        game.SetFlag("ContinueGame", 1);
        common.CloseInfoWindow();
        common.Update(1.0f);
        parent.events.clear();
        openMenu();
        scene->postEvent(c.event);
        commonAnimates = false;
        EXPECT_EQ(untilReport(), 11) << c.event;
        commonAnimates = true;
        EXPECT_EQ(game.GetFlag("ContinueGame"), c.continueGame) << c.event;
        EXPECT_EQ(common.IsInfoWindowShown(), c.infoWindow) << c.event;
        EXPECT_EQ(scene->state(), Xellib::Task::Finished);
        parent.reapTree();
    }
}

TEST_F(MenuSceneTest, AnotherMusicThanTheMenuMusicIsReplacedOnTheMainMenu) {
    TestSupport::EngineAudioEnvironment audio({{"bgm_10", 100}, {"bgm_02", 100}});
    XelEngine::setComponentManager(manager.get()); // the screens' elements and the sounds
    CSystemSound sound;
    CSystemSound::SetGlobal(&sound);
    const std::vector<std::uint8_t> header(4 + 3 * 23 * 4, 0);
    const std::vector<std::uint8_t> info(4, 0);
    ASSERT_TRUE(sound.SetVoiceList({header.data(), static_cast<std::uint32_t>(header.size())},
                                   {info.data(), static_cast<std::uint32_t>(info.size())}, &game));
    openMenu();
    EXPECT_EQ(audio.playingOn(2), "bgm_10");
    sound.PlayBgm("bgm_02");
    EXPECT_EQ(audio.playingOn(2), "bgm_02");
    tick();
    EXPECT_EQ(audio.playingOn(2), "bgm_10");
    parent.destroyChildren();
    CSystemSound::SetGlobal(nullptr);
}

} // namespace
