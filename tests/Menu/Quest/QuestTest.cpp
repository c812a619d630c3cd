/*
 * Tests CQuest against script variables and a prize document built in memory. Each test starts
 * with fifteen records preset to ten times their quest number and all ranks at 0. The walk helper
 * sends the document through the quest's own prize script and then has LoadPrizes take the records
 * over. Progress tests set a record, call RefreshValues and only then read the result. The last
 * two tests cover the achievement count and the memory registry.
 */
#include "Menu/Quest/Quest.h"

#include "Game/Context/GameCom.h"
#include "Platform/Store/Testing.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/Memory.h"
#include "tests/support/StoreAchievements.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace Store = Platform::Store::Testing;

// The position is the quest number, and SetUp derives each preset value from it, so reordering the
// names changes which record a quest is expected to read.
constexpr const char* kRecords[] = {
    "RecordKill",      "RecordCombo",           "RecordCFEko",       "RecordCFVenn",      "RecordUseItem",
    "RecordBougaKill", "RecordGetGrandRank",    "RecordExstasy",     "RecordChangeChara", "RecordCoolCombo",
    "RecordNoDamage",  "RecordSurvivalMission", "RecordBreakAttack", "RecordParry",       "RecordJustAvoid",
};

std::string rankName(int quest) {
    char name[32];
    std::snprintf(name, sizeof name, "QuestRank%02d", quest);
    return name;
}

class QuestTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"RecordBerserk", "RecordOverBerserk", "RecordParkour", "RecordCollFinish",
                                 "RecordBeatBoss", "RecordGetYerrowOrb"}) {
            pack.region("sys_var").i32(name, 0);
        }
        for (int quest = 0; quest < 15; ++quest) {
            // A different value per quest shows when a quest reads the wrong record: quest 6 must
            // read 60 and quest 11 must read 110.
            pack.region("sys_var").i32(kRecords[quest], quest * 10);
            pack.region("play_var").i32(rankName(quest), 0);
        }
        ASSERT_TRUE(pack.bind(game, catalog));
    }
    // A prize document: one element per quest with thresholds and texts as given; a threshold of -1 is
    // left out.
    void walk(CQuest& quest, const std::vector<std::array<int, 3>>& thresholds, const std::string& text) {
        TestSupport::BinaryXmlWriter document;
        for (const auto& tiers : thresholds) {
            const auto node = document.element(document.root(), 0);
            for (std::uint32_t tier = 0; tier < 3; ++tier) {
                // Thresholds go under ids 1 to 3. A skipped one leaves no node at all, which is
                // how the tests tell an absent integer from a written zero.
                if (tiers[tier] != -1) {
                    document.integer(node, 1 + tier, tiers[tier]);
                }
            }
            // Id 5 is not written, and the first test expects texts[1] to come back empty between
            // the two texts that are.
            document.string(node, 4, text).string(node, 6, "third");
        }
        // These bytes live only until the helper returns, while the tests read the records
        // afterwards.
        const std::vector<std::uint8_t> bytes = document.build();
        quest.GetPrizeScript().Walk(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        quest.LoadPrizes();
    }

    TestSupport::TempDir dir{true};
    TestSupport::ScriptVariablePackWriter pack;
    CFileCatalog catalog;
    CGameCom game;
};

TEST_F(QuestTest, PrizesCopyAtMostFifteenRecordsWithAbsentIntegersZeroAndTextsCut) {
    CQuest quest(&game);
    std::vector<std::array<int, 3>> tiers(16, {1, 2, 3});
    // Every other element has 2 as its middle threshold, so a value carried over from element 2
    // would show up here as 2 instead of 0.
    tiers[3] = {7, -1, 9};
    walk(quest, tiers, std::string(80, 'x'));
    ASSERT_TRUE(quest.IsLoaded());
    EXPECT_EQ(quest.GetPrizeScript().GetRecords().size(), 16u);
    EXPECT_EQ(quest.GetRecord(3).thresholds[1], 0) << "not the previous element's";
    EXPECT_EQ(quest.GetRecord(3).thresholds[2], 9);
    EXPECT_EQ(quest.GetRecord(14).texts[0], std::string(63, 'x'));
    EXPECT_EQ(quest.GetRecord(14).texts[1], "");
    EXPECT_EQ(quest.GetRecord(14).texts[2], "third");

    CQuest few(&game);
    walk(few, {{10, 20, 30}, {1, 2, 3}}, "a");
    EXPECT_EQ(few.GetRecord(1).thresholds[2], 3);
    EXPECT_EQ(few.GetRecord(2).thresholds[0], 0);
    EXPECT_EQ(few.GetRecord(14).texts[0], "");
}

TEST_F(QuestTest, RankProgressCountsTiersAndTheFractionTowardsTheNext) {
    CQuest quest(&game);
    walk(quest, std::vector<std::array<int, 3>>(15, {10, 50, 100}), "t");
    struct Case {
        int value;
        float progress;
    };
    // Progress is the number of full tiers plus the share of the next one. With 10, 50 and 100, a
    // value of 30 gives 1 + (30 - 10) / (50 - 10) = 1.5, and 150 stays at 3.
    for (const Case& c :
         {Case{0, 0.0f}, Case{5, 0.5f}, Case{10, 1.0f}, Case{30, 1.5f}, Case{100, 3.0f}, Case{150, 3.0f}}) {
        game.SetVar("RecordKill", c.value);
        quest.RefreshValues();
        EXPECT_FLOAT_EQ(quest.GetRankProgress(0), c.progress) << c.value;
    }
    // Extreme thresholds: their differences need more than 32 bits.
    const struct {
        std::array<int, 3> tiers;
        std::vector<Case> cases;
    } extremes[] = {
        {{INT32_MIN + 1, 0, INT32_MAX}, {{0, 2.0f}, {INT32_MAX / 2, 2.5f}, {INT32_MIN + 1, 1.0f}}},
        {{INT32_MIN + 1, INT32_MAX - 1, INT32_MAX}, {{0, 1.5f}, {INT32_MAX - 1, 2.0f}, {INT32_MAX, 3.0f}}},
    };
    // In the second row a value of 0 gives 1 + 2147483647 / 4294967293, about 1.5; that divisor is
    // beyond INT32_MAX. The quotients are not exactly one half, hence the tolerance below.
    for (const auto& extreme : extremes) {
        CQuest tiers(&game);
        walk(tiers, std::vector<std::array<int, 3>>(15, extreme.tiers), "t");
        for (const Case& c : extreme.cases) {
            game.SetVar("RecordKill", c.value);
            tiers.RefreshValues();
            EXPECT_NEAR(tiers.GetRankProgress(0), c.progress, 1e-6f) << extreme.tiers[1] << " " << c.value;
        }
    }
    // Quest 11 follows its variable by name, the others the record table.
    EXPECT_EQ(quest.GetValue(11), 110);
    EXPECT_EQ(quest.GetValue(6), 60);
}

TEST_F(QuestTest, FiveQuestsReceivedAtRankThreeOrMoreCompleteTheQuests) {
    TestSupport::StoreAchievements store;
    CQuest quest(&game);
    for (int i = 0; i < 4; ++i) {
        game.SetVar(rankName(i).c_str(), 3);
    }
    quest.CheckCompleteAchievement();
    // Counts afresh from the call log each time, so a repeated unlock would show as 2.
    const auto unlocked = [] {
        const auto calls = Store::setAchievementCalls();
        return std::count(calls.begin(), calls.end(), "CompleteQuest5");
    };
    EXPECT_EQ(unlocked(), 0);
    // The fifth quest is at 4 rather than 3, which proves that ranks above 3 count as well.
    game.SetVar(rankName(9).c_str(), 4);
    EXPECT_EQ(quest.GetReceivedRank(9), 4);
    quest.CheckCompleteAchievement();
    EXPECT_EQ(unlocked(), 1);
}

TEST_F(QuestTest, ThePrizeReaderIsListedInTheMemoryRegistryWhileTheQuestsLive) {
    // Scans every registry slot and skips those that yield no record. Without a match it returns a
    // default record, whose null base is what the final check looks for.
    const auto find = [](const void* base) {
        Xellib::MemoryRecord record;
        for (int i = 0; i < static_cast<int>(Xellib::Memory::kCapacity); ++i) {
            if (Xellib::Memory::getInstance()->getRecord(i, record) && record.base == base) {
                return record;
            }
        }
        return Xellib::MemoryRecord{};
    };
    // Declared outside the inner scope so the address outlives the quest; after that it is only
    // compared, never dereferenced.
    const void* reader = nullptr;
    {
        CQuest quest(&game);
        reader = &quest.GetPrizeScript();
        const Xellib::MemoryRecord record = find(reader);
        EXPECT_STREQ(record.sourceFile, "Menu\\Quest\\CQuest");
        EXPECT_STREQ(record.function, "CQuest::CQuest");
        EXPECT_EQ(record.line, 30);
    }
    EXPECT_EQ(find(reader).base, nullptr);
}

} // namespace
