#include "Menu/StoryMenu.h"

#include "Game/GameCom.h"
#include "Game/Scene/CharacterSelect.h"
#include "Game/Scene/StoryMode.h"
#include "Game/Scene/Survival.h"
#include "Menu/ScreenUiCtrls.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/ScriptUi.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/Menu/GameModeFixture.h"
#include "tests/support/RecordingTask.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

class StoryMenuTest : public TestSupport::GameModeFixture {
protected:
    void releaseScreens() override { screen.Release(); }
    // Built and opened as the story mode task opens it, the root's "in" played.
    void openMenu() {
        setUp(screen);
        screen.OpenStoryMenu();
        game.gameMode = 1;
        screen.page = 0;
        run(screen, 8);
    }
    CStoryMenu& menu() { return screen.storyMenu; }
    std::int32_t item() const { return StoryItemCursor().value; }
    // The common window's question or message answered with the pad: its first button or the second.
    void answer(bool first) {
        ASSERT_NE(common.commonWindow.mode, -1) << "the common window is open";
        if (common.commonWindow.mode == 1 && common.commonWindow.cursor != (first ? 0 : 1)) {
            repeat(kRight);
            run(screen);
        }
        press(kDecide);
        run(screen, 3);
    }

    CGameModeUiCtrl screen{&game};
};

TEST_F(StoryMenuTest, WithoutASavedStoryContinueAndALockedChapterSelectAreRefused) {
    loadGameMode();
    openMenu();
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"sys_ng_1", 100}, {"sys_cursor_1", 100}});
    EXPECT_EQ(item(), CStoryMenu::kNewGame);
    EXPECT_STREQ(common.hicPanel.GetText0(), "help New Game");
    EXPECT_STREQ(menu().GetItem(1)->GetFontInfo().GetSlot(0).styleName, "MainMenuGray");
    EXPECT_STREQ(menu().GetItem(2)->GetFontInfo().GetSlot(0).styleName, "MainMenuGray");
    EXPECT_EQ(text(menu().GetItem(0), 0), "New Game");
    for (int target : {CStoryMenu::kContinue, CStoryMenu::kChapterSelect}) {
        repeat(kDown);
        run(screen);
        EXPECT_EQ(item(), target);
        EXPECT_STREQ(common.hicPanel.GetText0(), target == 1 ? "help Continue" : "help Chapter Select");
        press(kDecide);
        run(screen);
        EXPECT_EQ(sounds.effect(), "sys_ng_1");
        EXPECT_EQ(menu().state, 1);
        EXPECT_EQ(menu().result, CStoryMenu::kUndecided);
    }
    run(screen, 4);
    EXPECT_TRUE(menu().GetItem(2)->IsCurrentAnim("on"));
    EXPECT_TRUE(menu().GetItem(0)->IsCurrentAnim("off"));
}

TEST_F(StoryMenuTest, NewGameOverASavedStoryAsksFirstThenStartsOverAtTheChosenDifficulty) {
    loadGameMode();
    game.SetVar("StoryChapter", 3);
    game.SetVar("StoryArea", 2);
    open({1, 3}, "OpenChapterDifficulty%02d");
    openMenu();
    EXPECT_EQ(item(), CStoryMenu::kContinue) << "a saved story starts on Continue";
    repeat(kUp);
    run(screen);
    press(kDecide);
    run(screen);
    ASSERT_EQ(menu().state, 2) << "the drop-down is open";
    EXPECT_TRUE(menu().GetDropDown()->isRendered());
    EXPECT_FALSE(menu().GetDropDownItem(0)->isRendered());
    EXPECT_EQ(text(menu().GetDropDownItem(2), 0), "Locked");
    for (int expected : {3, 1, 3}) {
        repeat(kDown);
        run(screen);
        EXPECT_EQ(menu().dropDownCursor.value, expected);
        EXPECT_EQ(menu().chosenDifficulty, expected);
    }
    repeat(kUp);
    run(screen);
    EXPECT_EQ(menu().dropDownCursor.value, 1) << "up passes the locked 2";

    // No returns to the menu, the story kept.
    press(kDecide);
    run(screen);
    EXPECT_EQ(menu().state, 9);
    EXPECT_EQ(common.commonWindow.mode, 1) << "a question";
    EXPECT_EQ(common.commonWindow.cursor, 1) << "No preselected";
    EXPECT_FALSE(menu().GetDropDown()->isRendered());
    answer(false);
    EXPECT_EQ(menu().state, 1);
    EXPECT_EQ(game.GetVar("StoryChapter"), 3);

    // Yes: the story is reset, the player is told, then the new story starts.
    press(kDecide);
    run(screen);
    repeat(kDown);
    run(screen);
    press(kDecide);
    run(screen);
    answer(true);
    EXPECT_EQ(game.GetVar("StoryChapter"), -1);
    EXPECT_EQ(common.commonWindow.mode, 0) << "the message with its OK";
    EXPECT_EQ(menu().result, CStoryMenu::kUndecided);
    answer(true);
    run(screen, 3);
    EXPECT_EQ(menu().result, CStoryMenu::kNewGame);
    EXPECT_EQ(menu().state, -1);
    EXPECT_EQ(game.difficulty, 3);
    EXPECT_EQ(game.GetVar("StoryDifficulty"), 3);
    EXPECT_EQ(game.StoryStartKind(), 0);
    EXPECT_EQ(game.GetVar("StoryArea"), 0);
}

TEST_F(StoryMenuTest, ContinueStartsTheSavedChapterWithinTheListsWhateverTheSaveHolds) {
    loadGameMode();
    struct Case {
        std::int32_t chapter;
        std::int32_t difficulty;
        const char* script;
        std::int32_t contextDifficulty;
    };
    game.SetVar("StoryChapter", 1);
    openMenu();
    for (const Case& c :
         {Case{5, 2, "cp06_lv01spt", 2}, Case{99, 9, "cp25_lv01spt", 4}, Case{-7, 3, "cp01_lv02spt", 3}}) {
        SCOPED_TRACE(c.script);
        game.SetVar("SelectingChapterId", c.chapter);
        game.SetVar("StoryDifficulty", c.difficulty);
        game.difficulty = c.contextDifficulty; // as the loaded save left it
        screen.OpenStoryMenu();
        run(screen, 8);
        press(kDecide);
        run(screen, 7);
        EXPECT_EQ(menu().continueEntry.stageId, game.GetSelectingStageId());
        EXPECT_EQ(text(menu().GetWindow(), 3), "Continue?");
        EXPECT_EQ(text(menu().GetWindow(), 0), menu().continueEntry.idText);
        press(kDecide);
        run(screen, 12);
        EXPECT_EQ(menu().result, CStoryMenu::kContinue);
        EXPECT_STREQ(game.GetFlowScriptName().GetString(), c.script);
        EXPECT_EQ(game.difficulty, c.contextDifficulty);
        EXPECT_EQ(game.StoryStartKind(), 1);
    }
    game.gameMode = 2;
    game.SetVar("SelectingMissionId", 40);
    EXPECT_EQ(game.GetSelectingStageId(), 19);
}

TEST_F(StoryMenuTest, ContinueAnsweredNoKeepsTheMenuOnContinue) {
    loadGameMode();
    game.SetVar("StoryChapter", 1);
    openMenu();
    press(kDecide);
    run(screen, 7);
    repeat(kRight);
    run(screen);
    press(kDecide);
    run(screen, 12);
    EXPECT_EQ(menu().state, 1);
    EXPECT_EQ(item(), CStoryMenu::kContinue);
    EXPECT_EQ(menu().result, CStoryMenu::kUndecided);
}

TEST_F(StoryMenuTest, LeavingTheChapterSelectBringsTheStoryMenuBackOnChapterSelect) {
    loadGameMode();
    open({0}, "OpenChapter%02d");
    open({1}, "OpenChapterDifficulty%02d");
    openMenu();
    repeat(kUp);
    run(screen);
    ASSERT_EQ(item(), CStoryMenu::kChapterSelect);
    press(kDecide);
    run(screen, 6);
    ASSERT_EQ(screen.page, 1);
    EXPECT_EQ(game.gameMode, 5);
    EXPECT_EQ(screen.chapterList.state, CChapterList::kList);
    EXPECT_EQ(game.StoryStartKind(), 2);
    run(screen, 8);
    press(kCancel);
    run(screen, 20);
    EXPECT_EQ(screen.page, 0);
    EXPECT_EQ(game.gameMode, 1);
    EXPECT_EQ(menu().state, 1);
    EXPECT_EQ(item(), CStoryMenu::kChapterSelect);
}

TEST_F(StoryMenuTest, ReleasingTheCallbacksLeavesTheSharedCursorInert) {
    {
        CGameModeUiCtrl other{&game};
        EXPECT_EQ(StoryItemCursor().owner, &other.storyMenu);
    }
    EXPECT_EQ(StoryItemCursor().owner, nullptr);
    StoryItemCursor().StepUp(); // the do-nothing callback
    EXPECT_EQ(StoryItemCursor().value, 1);
}

// The story mode task over the built "GameMode" screen: the task loads the screen into its own
// catalogue, builds and opens it and reports its outcome to its creator; the player uses the pad alone.
class StoryModeTaskTest : public TestSupport::GameModeFixture {
protected:
    void SetUp() override {
        GameModeFixture::SetUp();
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
    }
    void releaseScreens() override { parent.destroyChildren(); }

    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            taskFrame(parent, common);
        }
    }
    template <typename Condition> bool tickUntil(Condition done, int limit = 120) {
        for (int i = 0; i < limit && !done(); ++i) {
            tick();
        }
        return done();
    }
    // Frames, each after a millisecond, until the condition holds: a mode task's screen files load on
    // the loader's thread meanwhile.
    template <typename Condition> bool waitUntil(Condition done) {
        for (int i = 0; i < 4000 && !done(); ++i) {
            tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // The task made under the parent (after loadGameMode) and run until its story menu takes input.
    void start() {
        story = new TStoryMode(&game);
        parent.appendChild(story);
        ASSERT_TRUE(waitUntil([&] { return menu().state == 1; })) << "the story menu never opened";
        ASSERT_TRUE(story->GetScreen().IsBuilt());
        tick(8); // the root's "in"
    }
    CStoryMenu& menu() { return story->GetScreen().storyMenu; }
    CChapterList& list() { return story->GetScreen().chapterList; }
    // The common window's question or message answered with the pad: its first button or the second.
    void answer(bool first) {
        ASSERT_NE(common.commonWindow.mode, -1) << "the common window is open";
        if (common.commonWindow.mode == 1 && common.commonWindow.cursor != (first ? 0 : 1)) {
            repeat(kRight);
            tick();
        }
        press(kDecide);
        tick(3);
    }
    bool finished() const { return parent.firstChild() == nullptr; }
    // The chapter list takes input: its root is in and the info window has gone.
    static bool takesInput(const CChapterList& list, std::int32_t state = CChapterList::kList) {
        return list.state == state && list.listStep == 1 && IsMenuInfoWindowClosed();
    }
    bool listTakesInput() { return takesInput(list()); }

    TestSupport::RecordingTask parent;
    TStoryMode* story = nullptr;
};

TEST_F(StoryModeTaskTest, NewGameStartsTheStoryAtTheChosenDifficultyAndTheTaskReportsIt) {
    loadGameMode();
    open({1, 3}, "OpenChapterDifficulty%02d");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(StoryItemCursor().value, CStoryMenu::kNewGame) << "no saved story";
    press(kDecide);
    tick();
    ASSERT_EQ(menu().state, 2) << "the difficulty drop-down";
    repeat(kDown);
    tick();
    press(kDecide);
    tick();
    answer(true); // "Start a new story?", Yes preselected
    ASSERT_TRUE(tickUntil([&] { return !parent.events.empty(); }));
    EXPECT_EQ(parent.events, std::vector<std::int32_t>{9});
    EXPECT_EQ(game.difficulty, 3) << "2 is locked";
    EXPECT_EQ(game.GetVar("StoryDifficulty"), 3);
    EXPECT_EQ(game.StoryStartKind(), 0);
    EXPECT_STREQ(game.GetFlowScriptName().GetString(), "cp01_lv02spt");
    EXPECT_EQ(game.GetVar("StoryChapter"), -1);
    EXPECT_EQ(game.gameMode, 1);
    EXPECT_EQ(game.GetFlag("UseInitialCharacter"), 1);
    tick();
    EXPECT_TRUE(finished());
}

TEST_F(StoryModeTaskTest, ContinueStartsTheSavedChapterAtTheSavedDifficultyAndTheTaskReportsIt) {
    loadGameMode();
    game.SetVar("StoryChapter", 5);
    game.SetVar("SelectingChapterId", 5);
    game.SetVar("StoryDifficulty", 1);
    game.SetVar("StoryFlowIndex", 4);
    game.SetVar("StoryArea", 2);
    game.SetVar("StoryRestartEvent", 7);
    game.difficulty = 3; // left by a chapter played from the chapter select
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(StoryItemCursor().value, CStoryMenu::kContinue) << "a saved story";
    press(kDecide);
    tick();
    ASSERT_TRUE(tickUntil([&] { return menu().windowStep == 1; })) << "the Continue window takes input";
    EXPECT_EQ(text(menu().GetWindow(), 2), "Chapter title 5");
    press(kDecide); // Yes
    ASSERT_TRUE(tickUntil([&] { return !parent.events.empty(); }));
    EXPECT_EQ(parent.events, std::vector<std::int32_t>{10});
    EXPECT_STREQ(game.GetFlowScriptName().GetString(), "cp06_lv00spt") << "the saved difficulty's level";
    EXPECT_EQ(game.difficulty, 1);
    EXPECT_EQ(game.StoryStartKind(), 1);
    EXPECT_EQ(game.currentChapter, 5);
    EXPECT_EQ(game.continueFlowStep, 4);
    EXPECT_EQ(game.continueArea, 2);
    EXPECT_EQ(game.continueEvent, 7);
    EXPECT_EQ(game.continueFlag, 1);
    tick();
    EXPECT_TRUE(finished());
}

TEST_F(StoryModeTaskTest, AChapterFromTheChapterSelectGoesToTheCharacterSelectAndBackOutToTheMenu) {
    loadGameMode();
    open({0, 2, 3}, "OpenChapter%02d");
    open({1, 2}, "OpenChapterDifficulty%02d");
    game.difficulty = 1;
    ASSERT_NO_FATAL_FAILURE(start());
    repeat(kUp); // wraps to Chapter select
    tick();
    press(kDecide);
    ASSERT_TRUE(tickUntil([&] { return listTakesInput(); }));
    EXPECT_EQ(story->GetScreen().page, 1);
    EXPECT_EQ(game.gameMode, 5);

    // The second open chapter (id 2) at difficulty 2, started with Yes.
    repeat(kRight);
    tick(8);
    repeat(kR1);
    tick(8);
    press(kDecide);
    ASSERT_TRUE(tickUntil([&] { return list().windowStep == 1; })) << "the start window takes input";
    press(kDecide);
    ASSERT_TRUE(tickUntil([&] { return list().state == CChapterList::kClosed; }));
    EXPECT_STREQ(game.GetFlowScriptName().GetString(), "cp03_lv01spt");
    EXPECT_EQ(game.currentChapter, 2);
    EXPECT_EQ(game.difficulty, 2);
    EXPECT_EQ(game.StoryStartKind(), 2);

    // The character select comes next; without its screen data it ends cancelled, and the chapter
    // select opens again.
    TCharacterSelect* select = nullptr;
    ASSERT_TRUE(tickUntil([&] {
        for (Xellib::Task* task = story->firstChild(); task != nullptr; task = task->nextSibling()) {
            select = select != nullptr ? select : dynamic_cast<TCharacterSelect*>(task);
        }
        return select != nullptr;
    }));
    EXPECT_EQ(select->GetRequest().confirmEvent, 9);
    EXPECT_EQ(select->GetRequest().cancelEvent, 7);
    ASSERT_TRUE(tickUntil([&] { return listTakesInput(); }, 300));
    EXPECT_TRUE(parent.events.empty());
    EXPECT_EQ(game.gameMode, 5);
    EXPECT_EQ(list().GetEntryId(list().indexCursor.value), 2) << "on the chapter chosen";

    // Leaving the chapter select and then the story menu ends the task with "back".
    press(kCancel);
    ASSERT_TRUE(tickUntil([&] { return story->GetScreen().page == 0 && menu().state == 1; }));
    EXPECT_EQ(game.gameMode, 1);
    EXPECT_EQ(StoryItemCursor().value, CStoryMenu::kChapterSelect);
    tick(8);
    press(kCancel);
    ASSERT_TRUE(tickUntil([&] { return !parent.events.empty(); }));
    EXPECT_EQ(parent.events, std::vector<std::int32_t>{13});
}

TEST_F(StoryModeTaskTest, TheSurvivalTaskStartsTheChosenRunAndLeavesByThePad) {
    loadGameMode();
    open({0, 3}, "OpenMission%02d");
    open({1, 2}, "OpenMissionDifficulty%02d");
    game.SetVar("SurvivalMissionRecord", 60);
    game.SetFlag("OpenTutorial15", 1); // seen before
    game.gameMode = 2;
    auto* survival = new TSurvival(&game);
    parent.appendChild(survival);
    CChapterList& select = survival->GetScreen().chapterList;
    ASSERT_TRUE(waitUntil([&] { return takesInput(select, CChapterList::kSurvivalEntry); }));
    ASSERT_TRUE(survival->GetScreen().IsBuilt());

    // The survival run at its second difficulty, started with Yes.
    repeat(kR1);
    tick(8);
    press(kDecide);
    ASSERT_TRUE(tickUntil([&] { return select.windowStep == 1; }));
    press(kDecide);
    ASSERT_TRUE(tickUntil([&] { return select.state == CChapterList::kClosed; }));
    EXPECT_STREQ(game.GetFlowScriptName().GetString(), "sv51_lv00spt");
    EXPECT_EQ(game.survivalStartWave, 50);
    EXPECT_EQ(game.gameMode, 3);
    EXPECT_EQ(game.StoryStartKind(), 2);

    // The character select without its screen data ends cancelled: the select opens again, and Cancel
    // ends the task with "back".
    ASSERT_TRUE(tickUntil([&] { return takesInput(select, CChapterList::kSurvivalEntry); }, 300));
    EXPECT_TRUE(parent.events.empty());
    press(kCancel);
    ASSERT_TRUE(tickUntil([&] { return !parent.events.empty(); }));
    EXPECT_EQ(parent.events, std::vector<std::int32_t>{13});
}

} // namespace
