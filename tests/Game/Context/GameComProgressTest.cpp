/*
 * Checks the rules by which the context updates progress: chains, records, chapter results,
 * difficulty, stage choice, kill totals and queued cutscenes. The values live in script variables
 * that the fixture declares and binds in SetUp, and a test sets a starting value, calls one method
 * and reads the variable back. Most of the rules concern limits, such as which result is kept,
 * where a counter stops and which index is ignored. Some methods read the context's gameMode
 * first, so tests set that field before the call.
 */
#include "Game/Context/GameCom.h"

#include "Platform/Store/Testing.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/NetworkSub.h"
#include "tests/support/StoreAchievements.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace Store = Platform::Store::Testing;
using TestSupport::ScriptVariablePackWriter;

// A context whose data declares the progress variables, with a started store.
class GameComProgress : public ::testing::Test {
protected:
    void SetUp() override {
        auto& play = pack.region("play_var");
        for (const char* name :
             {"RecordBerserk", "TenRenzetuCount", "RenzetuNum", "TotalKillStreak", "StoryDifficulty",
              "StoryChapter", "StoryFlowIndex", "StoryRestartEvent", "StoryArea", "SelectingChapterId",
              "SelectingMissionId", "ComboNum", "BestComboNum", "TotalKillEnemy"}) {
            play.i32(name, 0);
        }
        // These two are limits, not counters: the kill total further down stops at the 100
        // declared here.
        play.i32("RecordKillStreakMax", 99999).i32("RecordKillEnemyMax", 100);
        play.i32("ResultChapterScore03_2", 0).i32("ResultChapterTime03_2", 0).i32("ResultChapterRank03_2", 0);
        pack.region("play_flag").flag("ContinueGame", 1);
        auto& tmp = pack.region("tmp_var");
        // The default of -1 differs from the values the combo timing test expects, so a variable
        // that was not written shows up.
        for (const char* name : {"ComboFrameTotal", "ComboFrameSt0", "ComboFrameEd0", "ComboFrameSt1",
                                 "ComboFrameEd1", "ComboCursor"}) {
            tmp.f32(name, -1.0f);
        }
        tmp.flag("EnableComboTiming", 0).flag("DemoLoopFade", 0).flag("StopDemoFlow", 0);
        ASSERT_TRUE(pack.bind(game, catalog));
    }
    TestSupport::StoreAchievements store;
    TestSupport::TempDir dir{true};
    ScriptVariablePackWriter pack;
    CFileCatalog catalog;
    CGameCom game;
};

// "Later" means the second window, not the larger number. A second end above 100 is taken,
// otherwise a first end above 100, otherwise 100 itself: ends of 300 and 110 give 110, while 120
// and 0 give 120.
TEST_F(GameComProgress, ComboTimingTotalIsTheLaterEndAtLeast100) {
    struct Case {
        float end0, end1, total;
    } cases[] = {{40, 0, 100}, {40, 150, 150}, {120, 0, 120}, {300, 110, 110}};
    for (const Case& c : cases) {
        game.StartComboTimingUi(0, c.end0, 1, c.end1);
        EXPECT_FLOAT_EQ(game.GetVarFloat("ComboFrameTotal"), c.total) << c.end0 << " " << c.end1;
        EXPECT_FLOAT_EQ(game.GetVarFloat("ComboFrameEd0"), c.end0);
        EXPECT_FLOAT_EQ(game.GetVarFloat("ComboFrameSt1"), 1);
        EXPECT_EQ(game.GetFlag("EnableComboTiming"), 1);
        EXPECT_FLOAT_EQ(game.GetVarFloat("ComboCursor"), 0);
    }
    game.DisableComboTiming();
    EXPECT_EQ(game.GetFlag("EnableComboTiming"), 0);
}

// Reaching ten does not count yet: going from 9 to 10 leaves TenRenzetuCount at 0, and the next
// step, to 11, raises it to 1.
TEST_F(GameComProgress, ChainCountsATenChainWhenItGrowsPastEachTen) {
    game.SetVar("RenzetuNum", 9);
    game.AddRenzetuNum();
    EXPECT_EQ(game.GetVar("RenzetuNum"), 10);
    EXPECT_EQ(game.GetVar("TenRenzetuCount"), 0);
    EXPECT_EQ(game.GetVar("TotalKillStreak"), 10);
    game.AddRenzetuNum();
    EXPECT_EQ(game.GetVar("TenRenzetuCount"), 1);
    // The chain stops one short of the largest 32-bit signed value, so adding to it cannot
    // overflow.
    game.SetVar("RenzetuNum", 0x7FFFFFFE);
    game.AddRenzetuNum();
    EXPECT_EQ(game.GetVar("RenzetuNum"), 0x7FFFFFFE);
}

// Score and rank keep the higher value and time the lower, but a stored time of 0 counts as not
// recorded. So 300 replaces 0 in the second step, and 400 fails to replace 300 in the third.
// Chapter 3 at difficulty 2 is stored under the suffix 03_2.
TEST_F(GameComProgress, ChapterResultKeepsBestScoreRankAndShortestRecordedTime) {
    struct Step {
        std::int32_t score, time, rank;
        std::int32_t storedScore, storedTime, storedRank;
    } steps[] = {{500, 0, 2, 500, 0, 2}, {100, 300, 1, 500, 300, 2}, {900, 400, 4, 900, 300, 4}};
    for (const Step& s : steps) {
        game.SetChapterResult(3, 2, s.score, s.time, s.rank);
        EXPECT_EQ(game.GetVar("ResultChapterScore03_2"), s.storedScore);
        EXPECT_EQ(game.GetVar("ResultChapterTime03_2"), s.storedTime);
        EXPECT_EQ(game.GetVar("ResultChapterRank03_2"), s.storedRank);
    }
}

TEST_F(GameComProgress, RecordsSaturateAndTheHundredthBerserkUnlocksItsAchievement) {
    // Record 2 is RecordBerserk. The first call makes it 99 and must unlock nothing; the second
    // makes it 100 and reports the achievement once.
    game.SetVar("RecordBerserk", 98);
    game.AddRecord(2);
    EXPECT_TRUE(Store::setAchievementCalls().empty());
    game.AddRecord(2);
    EXPECT_EQ(game.GetRecord(2), 100);
    EXPECT_EQ(Store::setAchievementCalls(), std::vector<std::string>{"Berserk100Times"});

    // At 99999 the counter stops. A value already above that is neither raised nor pulled back
    // down to the cap.
    game.SetVar("RecordBerserk", 99999);
    game.AddRecord(2);
    EXPECT_EQ(game.GetRecord(2), 99999);
    game.SetVar("RecordBerserk", 120000); // a damaged save above the cap stays as it is
    game.AddRecord(2);
    EXPECT_EQ(game.GetRecord(2), 120000);
}

TEST_F(GameComProgress, IndexesOutsideTheirTablesChangeNothing) {
    game.SetVar("TenRenzetuCount", 4);
    for (std::int32_t index : {-1, 38, 1000}) {
        game.AddStatCount(index);
        game.AddCoolCount(index);
        // The shift by 18 gives AddRecord its own indexes outside the table: -19, 20 and 982.
        game.AddRecord(index - 18);
        EXPECT_EQ(game.GetRecord(index), 0);
    }
    // Index 9 is TenRenzetuCount. Going from 4 to 5 shows both that a valid index works and that
    // the loop left the variable alone.
    game.AddStatCount(9);
    EXPECT_EQ(game.GetVar("TenRenzetuCount"), 5);
}

// Mode 4 stores 1 although 7 is asked, while mode 1 limits the request to 0 through 4. In the last
// row mode 4 already holds the 4 it is asked for and keeps it. Chapter and continue flag are set
// again before each call, so the restart is visible in each row.
TEST_F(GameComProgress, StoryDifficultyIsClampedPracticePlaysOneAndTheStoryRestarts) {
    struct Case {
        std::int32_t mode, before, asked, stored;
    } cases[] = {{4, 3, 7, 1}, {1, 3, 7, 4}, {1, 2, -2, 0}, {4, 4, 4, 4}};
    for (const Case& c : cases) {
        game.gameMode = c.mode;
        game.difficulty = c.before;
        game.SetVar("StoryChapter", 5);
        game.SetFlag("ContinueGame", 1);
        game.SetStoryDifficulty(c.asked);
        EXPECT_EQ(game.difficulty, c.stored) << c.mode << " " << c.asked;
        EXPECT_EQ(game.GetVar("StoryDifficulty"), c.stored);
        EXPECT_EQ(game.GetVar("StoryChapter"), -1);
        EXPECT_EQ(game.GetFlag("ContinueGame"), 0);
    }
    game.gameMode = 1;
    game.SetStoryDifficulty(3);
    // The script's level is the difficulty less one, so difficulty 3 gives lv02, and the restarted
    // story begins at cp01.
    EXPECT_STREQ(game.GetFlowScriptName().GetString(), "cp01_lv02spt");
}

// Modes 1 and 5 share currentChapter, so the 7 stored under mode 5 is read back under mode 1. Mode
// 2 has a selection of its own, and mode 4 ignores the 9 and reads 0.
TEST_F(GameComProgress, SelectedStageFollowsTheGameMode) {
    game.gameMode = 5;
    game.SetSelectingStageId(7);
    EXPECT_EQ(game.currentChapter, 7);
    game.gameMode = 2;
    game.SetSelectingStageId(3);
    EXPECT_EQ(game.GetSelectingStageId(), 3);
    game.gameMode = 4;
    game.SetSelectingStageId(9);
    EXPECT_EQ(game.GetSelectingStageId(), 0);
    game.gameMode = 1;
    EXPECT_EQ(game.GetSelectingStageId(), 7);
    // The saved story's difficulty picks the script's level, whatever the context held.
    game.SetVar("StoryDifficulty", 2);
    game.difficulty = 3;
    game.ApplyChapterSelection();
    // Stage ids count from zero and script names from one: chapter 7 becomes cp08, and difficulty
    // 2 becomes lv01.
    EXPECT_STREQ(game.GetFlowScriptName().GetString(), "cp08_lv01spt");
    EXPECT_EQ(game.difficulty, 2);
}

TEST_F(GameComProgress, KillTotalsStayWithinTheirCaps) {
    // A negative amount leaves the total at 0. After that, 70 + 70 would be 140 and is cut to the
    // declared limit of 100.
    game.AddTotalKillEnemy(-5);
    EXPECT_EQ(game.GetVar("TotalKillEnemy"), 0);
    game.AddTotalKillEnemy(70);
    game.AddTotalKillEnemy(70);
    EXPECT_EQ(game.GetVar("TotalKillEnemy"), 100);
    game.SetComboNum(12);
    game.SetComboNum(4);
    EXPECT_EQ(game.GetComboNum(), 4);
    EXPECT_EQ(game.GetVar("BestComboNum"), 12);
}

TEST_F(GameComProgress, AQueuedCutsceneIsNotQueuedAgain) {
    game.RequestRealTimeDemo("demo01", 1, 0);
    // Cleared by hand, so that a repeated request raising it again would be noticed.
    game.cutscenePending = 0;
    game.RequestRealTimeDemo("demo01", 0, 1);
    EXPECT_EQ(game.GetRequestedDemos(), std::vector<std::string>{"demo01"});
    EXPECT_EQ(game.cutscenePending, 0);
    EXPECT_EQ(game.GetFlag("DemoLoopFade"), 1);
    EXPECT_EQ(game.GetFlag("StopDemoFlow"), 0);
    // Binding the temporary variables again also empties the queue of requested cutscenes.
    game.BindTmpVariables();
    EXPECT_TRUE(game.GetRequestedDemos().empty());
}

} // namespace
