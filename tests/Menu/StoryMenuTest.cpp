#include "Menu/StoryMenu.h"

#include "Game/GameCom.h"
#include "Menu/ScreenUiCtrls.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/ScriptUi.h"
#include "tests/Menu/GameModeFixture.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace
