/*
 * Drives the chapter list inside its two owners, a survival screen and a story screen, with
 * simulated pad input and counted frames. A test loads the game mode, sets up a screen, writes
 * open flags and records into the shared game context, and then opens the list. Presses then move
 * an entry cursor and a difficulty cursor, and the checks read the list's state, its drawn joints
 * and texts, and what a confirmed start leaves in the context. Frames must be run after an input,
 * because the moves and windows are animated.
 */
#include "Menu/ChapterList.h"

#include "Game/GameCom.h"
#include "Menu/ScreenUiCtrls.h"
#include "Ui/ScriptUi.h"
#include "tests/Menu/GameModeFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ChapterListTest : public TestSupport::GameModeFixture {
protected:
    // Both screens are released although most tests set up just one, so Release has to accept a
    // screen that was never set up.
    void releaseScreens() override {
        survival.Release();
        story.Release();
    }
    // The survival select opened as its mode task opens it, ready for input.
    void openSurvival() {
        // Confirming the survival entry leaves gameMode at 3, so the mode is put back to 2 here
        // before every opening.
        game.gameMode = 2;
        survival.page = 0;
        survival.OpenSurvivalSelect();
        run(survival, 10);
    }
    void openStory() {
        game.gameMode = 5;
        story.page = 1;
        story.OpenChapterSelect();
        run(story, 10);
    }
    // Decide on the list, then Yes (or No) in the start window, and the animations played out.
    template <typename Screen> void confirm(Screen& screen, bool yes) {
        press(kDecide);
        run(screen, 6);
        // The window opens on Yes, so No needs one cursor move, which gets its own frame before
        // the decide is pressed.
        if (!yes) {
            repeat(kRight);
            run(screen);
        }
        press(kDecide);
        run(screen, 16);
    }
    CChapterList& list() { return survival.chapterList; }

    CSurvivalUiCtrl survival{&game};
    CGameModeUiCtrl story{&game};
};

TEST_F(ChapterListTest, EntryIdsFollowTheOpenFlagsAndSurvivalDifficultiesTheRecord) {
    loadGameMode();
    setUp(survival);
    open({0, 3, 4}, "OpenMission%02d");
    game.SetVar("SurvivalMissionRecord", 60);
    openSurvival();
    // A position past the end gives the last id (5 gives 4), while a negative one comes back
    // unchanged (-2 gives -2), so a result is not necessarily an entry.
    for (const auto& [position, id] :
         std::vector<std::pair<int, int>>{{0, 0}, {1, 3}, {2, 4}, {5, 4}, {-2, -2}}) {
        EXPECT_EQ(list().GetEntryId(position), id) << position;
    }
    EXPECT_EQ(list().entryCount, 3);
    // A record of 60 opens difficulties 1 and 2; 3 is still closed and opens with the record of
    // 101 below.
    for (const auto& [j, open] :
         std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {2, true}, {3, false}, {4, false}}) {
        EXPECT_EQ(list().IsSurvivalDifficultyOpen(j), open) << j;
    }
    game.SetVar("SurvivalMissionRecord", 101);
    EXPECT_TRUE(list().IsSurvivalDifficultyOpen(3));
    EXPECT_FALSE(list().IsSurvivalDifficultyOpen(4));

    // The story flavour counts chapters: none open.
    setUp(story);
    openStory();
    // An empty list has no last id to fall back on, so position 0 gives -1. The mission flags set
    // above do not count for the story list.
    EXPECT_EQ(story.chapterList.GetEntryId(0), -1);
}

TEST_F(ChapterListTest, TheCentreEntryShowsItsLimitedRecordsAndOneEntryNoNeighbours) {
    loadGameMode();
    setUp(story);
    open({0}, "OpenChapter%02d");
    open({1}, "OpenChapterDifficulty%02d");
    game.SetVar("ResultChapterTime00_1", 10000);
    game.SetVar("ResultChapterScore00_1", 7);
    openStory();
    CChapterList& chapters = story.chapterList;
    // A reference into the centre slot, so the checks after RefreshSlots read the updated entry.
    // The stored 10000 is cut to 9539, which is 2*3600 + 38*60 + 59.
    const CChapterInfo& centre = chapters.slots[1].entry;
    EXPECT_EQ(centre.bestTime, 9539) << "shown as 2:38:59";
    EXPECT_EQ(centre.bestScore, 7);
    EXPECT_STREQ(centre.idText, "Chapter 1");
    EXPECT_STREQ(centre.titleText, "Chapter title 0");
    EXPECT_STREQ(centre.difficultyText, "Level Normal");
    EXPECT_STREQ(centre.thumbnailName, "ui_gamemode_thumbnail_img00");
    EXPECT_EQ(text(chapters.GetSlot(1), 1), "Chapter title 0");
    CScriptUi* record = chapters.GetRecordPanel();
    // The nine digit joints are right-aligned without leading zeros: the score 7 shows joint 8
    // alone, and 999999999 further down shows all nine.
    for (int d = 0; d < 9; ++d) {
        EXPECT_EQ(jointShown(record, numbered("score_num_%02d", d).c_str()), d == 8) << d;
    }
    // Slot 1 is the centre. With a single entry the other slots stay hidden, and so do the arrows
    // that would point at neighbours.
    for (int k : {0, 2, 3}) {
        EXPECT_FALSE(chapters.slots[static_cast<std::size_t>(k)].shown);
        EXPECT_FALSE(chapters.GetSlot(k)->isRendered()) << k;
    }
    EXPECT_TRUE(chapters.GetSlot(1)->isRendered());
    EXPECT_FALSE(jointShown(chapters.GetSlot(1), "select_arrow_l"));
    EXPECT_FALSE(jointShown(chapters.GetSlot(1), "select_arrow_r"));

    // A damaged negative time and a score at its limit.
    game.SetVar("ResultChapterTime00_1", -50);
    game.SetVar("ResultChapterScore00_1", 999999999);
    // Changing the variables is not enough for the entry; the refresh reads them again and limits
    // them, so -50 becomes 0.
    chapters.RefreshSlots();
    EXPECT_EQ(centre.bestTime, 0);
    for (int d = 0; d < 9; ++d) {
        EXPECT_TRUE(jointShown(record, numbered("score_num_%02d", d).c_str())) << d;
    }
}

TEST_F(ChapterListTest, TheDifficultySkipsLockedStepsOneStripClipAtATime) {
    loadGameMode();
    setUp(story);
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"sys_cursor_1", 100}, {"sys_decision_2", 100}});
    open({0, 1}, "OpenChapter%02d");
    open({1, 2, 4}, "OpenChapterDifficulty%02d");
    game.difficulty = 2;
    openStory();
    CChapterList& chapters = story.chapterList;
    // The bound is the highest open difficulty, not the number of open ones: 1, 2 and 4 are open,
    // which gives 4 and not 3.
    EXPECT_EQ(chapters.difficultyCursor.upperBound, 4);
    EXPECT_EQ(text(chapters.GetStrip(), 6), "") << "difficulty 3 is locked";
    EXPECT_EQ(text(chapters.GetStrip(), 8), "Nightmare");

    // R1 and decide arrive in the same frame, and the difficulty change wins, so the list stays
    // open.
    repeat(kR1);
    press(kDecide);
    run(story);
    // The cursor jumps from 2 to 4 at once, while the strip catches up through 02_03 and 03_04.
    // Code that needs the displayed value has to use shownDifficulty, which reads 4 when both
    // clips are over.
    EXPECT_EQ(chapters.difficultyCursor.value, 4);
    EXPECT_EQ(chapters.state, CChapterList::kList) << "a difficulty change opens no start window";
    EXPECT_TRUE(chapters.GetStrip()->IsCurrentAnim("02_03"));
    EXPECT_TRUE(chapters.GetArrow()->IsCurrentAnim("R"));
    EXPECT_EQ(sounds.effect(), "sys_cursor_1");
    EXPECT_EQ(chapters.slots[1].entry.difficulty, 4) << "the records follow the difficulty";
    run(story, 4);
    EXPECT_TRUE(chapters.GetStrip()->IsCurrentAnim("03_04"));
    EXPECT_TRUE(chapters.GetArrow()->IsCurrentAnim("R"));
    run(story, 4);
    EXPECT_EQ(chapters.shownDifficulty, 4);
    EXPECT_EQ(chapters.listStep, 1);

    // At the top R1 does nothing and says nothing.
    const std::size_t played = sounds.audio->startsOn(5);
    repeat(kR1);
    run(story);
    EXPECT_EQ(chapters.difficultyCursor.value, 4);
    EXPECT_EQ(sounds.audio->startsOn(5), played);
    // L1 steps back over the locked 3.
    repeat(kL1);
    run(story);
    EXPECT_EQ(chapters.difficultyCursor.value, 2);
    EXPECT_TRUE(chapters.GetArrow()->IsCurrentAnim("L"));
}

TEST_F(ChapterListTest, ConfirmingWritesTheChosenStageIntoTheContext) {
    struct Case {
        std::int32_t record;  // opens survival difficulties
        std::int32_t r1Steps; // from the remembered survival difficulty 1
        const char* script;
        // One less than the wave in the script name: sv101 goes with 100, sv51 with 50 and sv01
        // with 0.
        std::int32_t waveOffset;
    };
    loadGameMode();
    setUp(survival);
    open({0, 3}, "OpenMission%02d");
    open({1, 2}, "OpenMissionDifficulty%02d");
    for (const Case& c : {Case{101, 2, "sv101_lv00spt", 100}, Case{60, 1, "sv51_lv00spt", 50},
                          Case{101, 0, "sv01_lv00spt", 0}}) {
        SCOPED_TRACE(c.script);
        game.SetVar("SurvivalMissionRecord", c.record);
        // Put back to -1 so that the 2 left by the previous pass cannot satisfy the check below.
        game.StoryStartKind() = -1;
        openSurvival();
        ASSERT_EQ(list().state, CChapterList::kSurvivalEntry);
        // Starting at 1, two steps reach difficulty 3, one reaches 2 and none stays at 1. The
        // eight frames let the clip of one step end before the next input.
        for (int i = 0; i < c.r1Steps; ++i) {
            repeat(kR1);
            run(survival, 8);
        }
        confirm(survival, true);
        EXPECT_STREQ(game.GetFlowScriptName().GetString(), c.script);
        EXPECT_EQ(game.survivalStartWave, c.waveOffset);
        EXPECT_EQ(game.gameMode, 3);
        EXPECT_EQ(game.StoryStartKind(), 2);
        EXPECT_EQ(list().state, CChapterList::kClosed);
        EXPECT_EQ(survival.GetResult(), 2);
    }

    // A mission: its id and the mission difficulty.
    game.gameMode = 2;
    openSurvival();
    repeat(kRight);
    run(survival, 8);
    EXPECT_EQ(list().state, CChapterList::kList);
    EXPECT_EQ(list().difficultyCursor.upperBound, 2);
    // R1 ends on mission difficulty 2, and the script counts difficulties from 0, so entry 3 gives
    // sm03_lv01spt.
    repeat(kR1);
    run(survival, 8);
    confirm(survival, true);
    EXPECT_STREQ(game.GetFlowScriptName().GetString(), "sm03_lv01spt");
    EXPECT_EQ(game.gameMode, 2);
}

TEST_F(ChapterListTest, NoKeepsTheChoiceAndLeavingRestoresTheSelectedChapter) {
    loadGameMode();
    setUp(survival);
    open({0, 3, 4}, "OpenMission%02d");
    open({1, 2}, "OpenMissionDifficulty%02d");
    game.SetVar("SurvivalMissionRecord", 60);
    // 7 is not among the open missions, so finding it again after leaving shows that browsing did
    // not overwrite it.
    game.currentChapter = 7;
    const std::string script = game.GetFlowScriptName().GetString();
    openSurvival();
    EXPECT_EQ(list().difficultyCursor.upperBound, 2) << "survival difficulties 1 and 2 are open";
    EXPECT_EQ(list().difficultyCursor.value, 1) << "the survival difficulty chosen last";
    repeat(kR1);
    run(survival, 8);
    confirm(survival, false);
    EXPECT_EQ(list().state, CChapterList::kSurvivalEntry);
    EXPECT_EQ(list().difficultyCursor.value, 2);
    EXPECT_EQ(game.GetFlowScriptName().GetString(), script) << "nothing committed";

    // Off to a mission and back: the survival entry remembers its difficulty.
    repeat(kRight);
    run(survival, 8);
    EXPECT_EQ(list().GetEntryId(list().indexCursor.value), 3);
    repeat(kLeft);
    run(survival, 8);
    EXPECT_EQ(list().state, CChapterList::kSurvivalEntry);
    EXPECT_EQ(list().difficultyCursor.value, 2);

    // First entry: "previous" does nothing; cancel leaves through the info window.
    repeat(kLeft);
    run(survival, 8);
    EXPECT_EQ(list().indexCursor.value, 0);
    EXPECT_EQ(list().state, CChapterList::kSurvivalEntry);
    press(kCancel);
    // The number of frames is limited, so a list that fails to close ends in failed checks and not
    // in an endless loop.
    for (int i = 0; i < 30 && list().state != CChapterList::kClosed; ++i) {
        run(survival);
    }
    EXPECT_EQ(list().result, -1);
    EXPECT_EQ(game.currentChapter, 7);
    EXPECT_EQ(survival.GetResult(), 1);
}

TEST_F(ChapterListTest, WithNothingOpenDecideStartsNothing) {
    loadGameMode();
    setUp(story);
    openStory();
    EXPECT_EQ(story.chapterList.entryCount, 0);
    EXPECT_EQ(story.chapterList.difficultyCursor.value, 1) << "bounds 1..0 give the lower bound";
    press(kDecide);
    run(story, 3);
    EXPECT_EQ(story.chapterList.state, CChapterList::kList);
    EXPECT_EQ(game.StoryStartKind(), -1);
}

TEST_F(ChapterListTest, DifficultyDownWithNothingOpenBelowGivesUpOnTheStep) {
    loadGameMode();
    setUp(story);
    open({0}, "OpenChapter%02d");
    open({2}, "OpenChapterDifficulty%02d");
    game.difficulty = 2;
    openStory();
    // From 2 the step goes to 1, which is locked, and there is nothing lower to try. The cursor
    // can therefore rest on a locked difficulty.
    repeat(kL1);
    run(story);
    EXPECT_EQ(story.chapterList.difficultyCursor.value, 1) << "the search ended and kept the step";
}

TEST_F(ChapterListTest, TheSurvivalResultBeforeOpeningIsLeft) {
    // 1 is also the result after a cancel, so it does not tell a screen that was left from one
    // that was not opened yet.
    EXPECT_EQ(survival.GetResult(), 1);
}

} // namespace
