/*
 * Checks how CResultData turns the context's result variables, the stage's score settings and the
 * player records into time score, rank, money and level progress. The fixture fills the context
 * and the global score list; a test then changes variables or records and calls compute, which
 * reads them into a fresh object. That order matters, since a value set after compute has no
 * effect on the data it returned. The remaining checks cover the play time text and the gauge,
 * including the limits applied to damaged records.
 */
#include "Menu/Result/ResultData.h"

#include "Game/Context/GameCom.h"
#include "Menu/Result/ResultScoreList.h"
#include "SampleGame/Declarations.h"
#include "SampleGame/Writers/LevelExpTableWriter.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A context with the result variables, story settings for stage 4 at every difficulty (par time 100 s,
// rank thresholds 400/300/200/100, money bonus 50), a survival entry for stage 1 at difficulty 1 only,
// and a level table starting at 500 experience, 100 a level.
class ResultDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The variables are declared and bound to the context first, so that the SetVar calls
        // below have something to set.
        TestSupport::DeclareResultVariables(pack);
        ASSERT_TRUE(pack.bind(game, catalog));
        CResultScoreList::SCORE_INFO story;
        story.stageNo = 4;
        story.isStory = 1;
        // Bits 1 to 4 are set, one bit per difficulty, so the context's difficulty 2 matches
        // through bit 2.
        story.difficultyMask = 0x1E;
        story.moneyBonus = 50;
        story.parTime = 100;
        story.rankScore[0] = 400;
        story.rankScore[1] = 300;
        story.rankScore[2] = 200;
        story.rankScore[3] = 100;
        scores.records.push_back(story);
        // Copied from the story entry, so the par time and rank thresholds are the same and only
        // the fields set below differ.
        CResultScoreList::SCORE_INFO survival = story;
        survival.stageNo = 1;
        survival.isStory = 0;
        // Only bit 1 is set, so a search with the context's difficulty 2 would miss this entry.
        survival.difficultyMask = 0x2;
        survival.moneyBonus = 7;
        scores.records.push_back(survival);
        const std::vector<std::uint8_t> table = TestSupport::LevelExpTable(99, 100, 500);
        scores.GetLevelReader().Walk(table.data(), static_cast<std::uint32_t>(table.size()));
        CResultScoreList::SetGlobal(&scores);
        // TimeScore0 to TimeScore5 become 1000 to 6000, so a time score shows directly which entry
        // was picked.
        for (int k = 0; k < 6; ++k) {
            game.SetVar(("TimeScore" + std::to_string(k)).c_str(), 1000 * (k + 1));
        }
        // With a value of 1 a hit is worth one point, so 400 hits in the survival cases reach the
        // 400 threshold exactly.
        game.SetVar("CoolCombinationScore0", 1);
        game.gameMode = 1;
        game.difficulty = 2;
    }
    void TearDown() override { CResultScoreList::SetGlobal(nullptr); }

    // The chapter counts from zero and the settings from one: the default 3 finds stage 4. Each
    // call starts from a new object, so nothing carries over between cases.
    CResultData compute(std::int32_t chapter = 3) {
        CResultData data;
        data.Init(&game);
        data.Compute(chapter, 900);
        return data;
    }

    TestSupport::TempDir dir{true};
    TestSupport::ScriptVariablePackWriter pack;
    CFileCatalog catalog;
    CGameCom game;
    CResultScoreList scores;
};

// The limit of a time step belongs to that step: 130 s still earns 2000 and 131 s earns 3000. Rank
// is the number of thresholds reached, so 400 gives 4, 399 gives 3 and 99 gives 0. Money is the
// score plus the entry's bonus, as in 1000 + 50 or 400 + 7.
TEST_F(ResultDataTest, TimeScoreRankAndTheLookUp) {
    const struct {
        const char* what;
        std::int32_t mode;
        std::int32_t chapter;
        std::int32_t playTime;
        std::int32_t coolHits;
        std::int32_t timeScore;
        std::int32_t rank;
        std::int32_t moneyEarned;
    } cases[] = {
        // The time table alone: 1000 per entry, every total far above the thresholds.
        {"at par", 1, 3, 100, 0, 1000, 4, 1050},
        {"par + 30", 1, 3, 130, 0, 2000, 4, 2050},
        {"just past par + 30", 1, 3, 131, 0, 3000, 4, 3050},
        {"par + 121", 1, 3, 221, 0, 6000, 4, 6050},
        // Survival: no time score; its settings are those of difficulty 1 although the context says 2.
        {"survival reaches 400", 3, 0, 50, 400, 0, 4, 407},
        {"survival 399", 3, 0, 50, 399, 0, 3, 406},
        {"survival 100", 3, 0, 50, 100, 0, 1, 107},
        {"survival 99", 3, 0, 50, 99, 0, 0, 106},
        // A stage without settings: nothing is scored.
        {"no settings", 1, 20, 100, 500, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The context is shared by all cases, so each one sets every variable that it depends on.
        game.gameMode = c.mode;
        game.SetVar("ResultActionPlayTime", c.playTime);
        game.SetVar("CoolAttackHitCount", c.coolHits);
        game.SetVar("ResultExp", 300);
        const CResultData data = compute(c.chapter);
        EXPECT_EQ(data.timeScore, c.timeScore) << c.what;
        EXPECT_EQ(data.rank, c.rank) << c.what;
        EXPECT_EQ(data.moneyEarned, c.moneyEarned) << c.what;
        // Chapter 20 looks for stage 21, which has no entry, so the player stays empty although
        // 300 experience was waiting.
        EXPECT_EQ(data.players[0].expAfter != 0, c.moneyEarned != 0)
            << c.what << ": a player only with settings";
    }
}

TEST_F(ResultDataTest, PlayTimeTextHoldsHoursMinutesAndSeconds) {
    CResultData data;
    // Fractions are dropped, so 3599.9 stays below the hour. 400000 s is over 111 hours and is
    // held at 99:59:59, a negative time reads as zero, and a one-digit hour is padded with a
    // space.
    const struct {
        float seconds;
        const char* text;
    } cases[] = {{3599.9f, " 0:59:59"}, {400000.0f, "99:59:59"}, {36061.0f, "10:01:01"}, {-3.0f, " 0:00:00"}};
    for (const auto& c : cases) {
        data.playTime = c.seconds;
        EXPECT_STREQ(data.FormatPlayTime(), c.text) << c.seconds;
    }
    // One buffer for every caller.
    CResultData other;
    // This compares addresses, not text: a later call overwrites what an earlier one returned, so
    // a caller must use or copy the text first.
    EXPECT_EQ(other.FormatPlayTime(), data.FormatPlayTime());
}

TEST_F(ResultDataTest, TheGaugeStartsALevelZeroHeroineAtTheFirstThresholdAndIsFullAtTheLastLevel) {
    game.GetPlayerRecord(0, 0)[0] = 0;
    game.GetPlayerRecord(0, 0)[1] = 120; // below the first threshold, 500
    game.SetVar("ResultActionPlayTime", 100);
    game.SetVar("ResultExp", 50);
    const CResultData data = compute();
    // The 120 in the record is raised to 500 before the 50 is added. The gauge is then (550 - 500)
    // / (600 - 500) = 0.5.
    EXPECT_EQ(data.players[0].expBefore, 500);
    EXPECT_EQ(data.players[0].expAfter, 550);
    EXPECT_FLOAT_EQ(data.LevelGauge(data.players[0].levelBefore, data.players[0].expBefore), 0.0f);
    EXPECT_FLOAT_EQ(data.LevelGauge(data.players[0].levelAfter, data.players[0].expAfter), 0.5f);
    EXPECT_FLOAT_EQ(data.LevelGauge(0, 100), 0.0f) << "never below empty";
    // Level 97 ends where entry 98 begins, so that experience fills the gauge. Level 98 has no
    // next threshold and is full whatever the experience, as is a level beyond the table.
    EXPECT_FLOAT_EQ(data.LevelGauge(97, data.levelExp[98]), 1.0f);
    EXPECT_FLOAT_EQ(data.LevelGauge(98, 0), 1.0f);
    EXPECT_FLOAT_EQ(data.LevelGauge(200, 0), 1.0f);
}

TEST_F(ResultDataTest, DamagedRecordWordsGiveLevelsAndExperienceInRange) {
    game.SetVar("ResultActionPlayTime", 100);
    game.SetVar("ResultExp", 50);
    // Puts character 1 in the second player slot, so the damaged record below is the one read into
    // players[1].
    game.SetVar("Player2ID", 1);
    const struct {
        std::int32_t level;
        std::uint32_t experience;
        std::int32_t levelBefore;
        std::int32_t expBefore;
    } cases[] = {{200, 5000, 98, 5000}, {-3, 700, 0, 700}, {4, 0xFFFFFFFFu, 4, CResultData::kMaxExperience}};
    for (const auto& c : cases) {
        std::int32_t* record = game.GetPlayerRecord(0, 1);
        record[0] = c.level;
        record[1] = static_cast<std::int32_t>(c.experience);
        const CResultData data = compute();
        const CResultData::Player& player = data.players[1];
        EXPECT_EQ(player.levelBefore, c.levelBefore) << c.level;
        EXPECT_EQ(player.expBefore, c.expBefore) << c.level;
        // The values after the gain are checked only for range, since adding 50 to experience
        // already at the maximum must not push it over.
        EXPECT_GE(player.levelAfter, 0);
        EXPECT_LE(player.levelAfter, 98);
        EXPECT_GE(player.expAfter, 0);
        EXPECT_LE(player.expAfter, CResultData::kMaxExperience);
        // The last case has far more experience than level 4 spans, so the gauge must be held at
        // 1.
        EXPECT_GE(data.LevelGauge(player.levelBefore, player.expBefore), 0.0f);
        EXPECT_LE(data.LevelGauge(player.levelBefore, player.expBefore), 1.0f);
    }
}

} // namespace
