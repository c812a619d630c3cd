/*
 * Exercises unlocking in its several forms: open flags and actions, action unlocks, table entries
 * with conditions, and achievements. They all act on one CGameCom, whose script variables the
 * fixture declares and binds before each test, and their results show up in flags, player records,
 * store calls and the events gathered in sent. A table travels from the writer through readTable
 * into the manager. CollectUnlocks then applies the entries of one key whose conditions hold and
 * returns those it applied, so the order of calls matters: what one call unlocked is not returned
 * by the next.
 */
#include "Game/Unlock/UnlockTable.h"

#include "Game/Context/GameCom.h"
#include "Platform/Store/Testing.h"
#include "SampleGame/Writers/NameListWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "SampleGame/Writers/UnlockTableWriter.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/Event.h"
#include "tests/support/StoreAchievements.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace Store = Platform::Store::Testing;
using TestSupport::UnlockTableWriter;

// Pads to two digits, so 3 gives "OpenChapter03", the form that the "%02d" patterns in the tests
// look up.
std::string twoDigits(const char* prefix, int number) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%02d", prefix, number);
    return name;
}

// Googletest builds a new instance for each test, so flags, records and sent never carry over from
// one test to another.
class Unlocks : public ::testing::Test {
protected:
    void SetUp() override {
        auto& flags = pack.region("play_flag");
        for (const char* pattern : {"OpenChapter", "OpenMission", "OpenAction", "OpenShopItem",
                                    "OpenCharacter", "OpenTutorial", "KillRedBlack", "GoddessArea"}) {
            // Declares numbers 00 to 14 for each pattern; a test that names 40 relies on that one
            // being undeclared.
            for (int i = 0; i < 15; ++i) {
                flags.flag(twoDigits(pattern, i), 0);
            }
        }
        for (const char* name :
             {"OpenWep00_01", "OpenWep01_01", "OpenWep02_00", "OpenCostume00_01", "OpenCostume01_01",
              "OpenCostume02_05", "AutoChangeCostumeB", "CompleteChangeCostumeB", "OpenOruByInGame"}) {
            flags.flag(name, 0);
        }
        auto& vars = pack.region("play_var");
        for (int difficulty = 1; difficulty <= 4; ++difficulty) {
            vars.i32("ResultChapterRank05_" + std::to_string(difficulty), 0);
        }
        // CountOfGoddess matches the three different areas that the achievement test visits.
        vars.i32("QuestRank02", 0)
            .i32("GalleryLooked1", 0)
            .i32("CountOfGoddess", 3)
            .i32("SelectingChapterId", 0);
        pack.region("tmp_var").i32("MissionSuccess", 0);
        // A fatal failure in SetUp keeps the test body from running on unbound variables.
        ASSERT_TRUE(pack.bind(game, catalog));
        const std::vector<std::uint8_t> names0 = TestSupport::heroineNameLists();
        game.nameLists.Walk(names0.data(), static_cast<std::uint32_t>(names0.size()));
        application.AddChild(&listener);
        // Events that the game sends go to this listener, whose handlers below note each name in
        // order of arrival.
        game.eventObject = &listener;
        for (const char* event :
             {"UnlockPlayerBerserk", "UnlockPlayerOverBerserk", "UnlockPlayerSubWeapon", "WriteSaveData"}) {
            // The name is captured by value because the loop variable is gone by the time a
            // handler runs; the literal it points to stays valid.
            listener.Bind(CHashWrap(event), [this, event](void*) {
                sent.emplace_back(event);
                return false;
            });
        }
    }
    void TearDown() override {
        // The handlers capture this fixture, so they are removed before its members are destroyed.
        listener.RemoveAllHandlers();
        application.RemoveChild(&listener);
    }
    void readTable(UnlockTableWriter& writer) {
        const std::vector<std::uint8_t> document = writer.build();
        manager.GetTable().Walk(document.data(), static_cast<std::uint32_t>(document.size()));
    }

    TestSupport::StoreAchievements store;
    TestSupport::TempDir dir{true};
    TestSupport::ScriptVariablePackWriter pack;
    CFileCatalog catalog;
    CGameCom game;
    // Built from game, which therefore has to be declared above it.
    CUnlockManager manager{game};
    CEvent application;
    CEvent listener;
    std::vector<std::string> sent;
};

TEST_F(Unlocks, OpenFlagsActionsShopItemsAndGalleryBits) {
    // The result tells whether the flag changed: true on the first call, false on the repeat.
    EXPECT_TRUE(SetOpenFlag(game, "OpenChapter%02d", 5));
    EXPECT_FALSE(SetOpenFlag(game, "OpenChapter%02d", 5));
    EXPECT_TRUE(IsOpenFlagSet(game, "OpenChapter%02d", 5));
    EXPECT_TRUE(SetOpenFlag(game, "OpenWep%02d_%02d", 2));
    EXPECT_EQ(game.GetFlag("OpenWep02_00"), 1) << "a second placeholder takes 0";

    ApplyOpenAction(game, 9);
    EXPECT_EQ(game.GetFlag("OpenShopItem03"), 1);
    // Action 12 opens action 7, which in turn opens character 2 and sets OpenOruByInGame.
    ApplyOpenAction(game, 12);
    ApplyOpenAction(game, 12);
    EXPECT_EQ(game.GetFlag("OpenAction07"), 1);
    EXPECT_EQ(game.GetFlag("OpenOruByInGame"), 1);
    EXPECT_EQ(game.GetFlag("OpenCharacter02"), 1);
    // Cleared by hand so that a second application of action 7 would show as a 1.
    game.SetFlag("OpenOruByInGame", 0);
    ApplyOpenAction(game, 12);
    EXPECT_EQ(game.GetFlag("OpenOruByInGame"), 0) << "action 7 is applied only the first time";
    ApplyOpenAction(game, 0);
    ApplyOpenAction(game, 0);
    ApplyOpenAction(game, 13);
    // The whole list is compared: action 0 sends its event on the first of its two calls, and none
    // of the other actions adds one.
    EXPECT_EQ(sent, std::vector<std::string>{"UnlockPlayerBerserk"});

    // Index 33 lands on bit 33 - 32 = 1, so the variable becomes 1 << 1 = 2, and asking about
    // index 1 finds the same bit.
    MarkGalleryLooked(game, 1, 33);
    EXPECT_EQ(game.GetVar("GalleryLooked1"), 2);
    EXPECT_TRUE(IsGalleryLooked(game, 1, 1));
    EXPECT_FALSE(IsGalleryLooked(game, 1, 2));

    RaiseQuestRank(game, 2, 3);
    // A lower rank leaves the higher one in place, so the quest stays at 3.
    RaiseQuestRank(game, 2, 1);
    EXPECT_TRUE(IsQuestRankReached(game, 2, 3));
    EXPECT_FALSE(IsQuestRankReached(game, 2, 4));
}

TEST_F(Unlocks, ActionUnlocksChangeSlotsAndRecords) {
    // Besides opening the character, this fills the second player's slot with her index, name and
    // costume.
    game.ApplyActionUnlock(2);
    EXPECT_EQ(game.GetFlag("OpenCharacter01"), 1);
    EXPECT_EQ(game.player2.characterIndex, 1);
    EXPECT_STREQ(game.player2.characterName.GetString(), "pl01_venn");
    EXPECT_EQ(game.player2.costume, 6);

    game.ApplyActionUnlock(3);
    EXPECT_EQ(game.GetPlayerRecord(0, 0)[7], 2);
    EXPECT_EQ(game.GetPlayerRecord(0, 0)[6], 0);
    EXPECT_EQ(game.player1.subWeapon, 2);
    game.ApplyActionUnlock(4);
    game.ApplyActionUnlock(1);
    // Comparing the whole list also shows that unlock 2 sent nothing, and that unlocks 4 and 1
    // added one event between them.
    EXPECT_EQ(sent, (std::vector<std::string>{"UnlockPlayerSubWeapon", "UnlockPlayerOverBerserk"}));

    game.ApplyActionUnlock(5);
    game.ApplyActionUnlock(6);
    // The change is written both to each heroine's record and to the player slot in use, so the
    // two must agree.
    game.ApplyAutoCostumeChange();
    EXPECT_EQ(game.GetPlayerRecord(0, 0)[8], 3);
    EXPECT_EQ(game.GetPlayerRecord(0, 1)[8], 9);
    EXPECT_EQ(game.player1.costume, 3);
    EXPECT_EQ(game.player2.costume, 9);
    EXPECT_EQ(game.GetFlag("CompleteChangeCostumeB"), 1);
    // Puts another costume in the record; a second automatic change would overwrite it with 3.
    game.GetPlayerRecord(0, 0)[8] = 1;
    game.ApplyAutoCostumeChange();
    EXPECT_EQ(game.GetPlayerRecord(0, 0)[8], 1) << "the automatic change runs once";
}

TEST_F(Unlocks, TheTableAppliesEachEntryOnceWhenItsConditionsHold) {
    UnlockTableWriter table;
    // Each entry takes a key, a kind and its values; a condition belongs to the entry just before
    // it, and all of an entry's conditions must hold.
    table
        .entry(0, 0, {5, 0, 0})   // chapter 5
        .entry(0, 14, {4, 0, 0})  // shop item 4, two conditions
        .condition(0, {5, 2, 0})  // chapter 5 ranked on difficulty 2
        .condition(2, {2, 3, 0})  // quest 2 at rank 3
        .entry(1, 1, {6, 0, 0})   // another key
        .entry(0, 12, {5, 2, 0})  // costume 5 of character 2
        .entry(0, 2, {2, 1, 0})   // quest 2 raised to 1
        .condition(3, {0, 1, 0})  // difficulty 1, success, stage 0
        .entry(0, 99, {0, 0, 0}); // an unknown kind applies nothing
    readTable(table);
    // Chapter 5 is open already, so its entry has nothing to change and is missing from the
    // result.
    game.SetFlag("OpenChapter05", 1);
    game.SetVar("ResultChapterRank05_2", 2);

    std::vector<CUnlockEntry> applied = manager.CollectUnlocks(0);
    std::vector<std::int32_t> kinds;
    for (const CUnlockEntry& entry : applied) {
        kinds.push_back(entry.kind);
    }
    // Kind 14 fails on the quest rank and kind 2 on the missing success; kind 99 changes nothing
    // yet is still returned.
    EXPECT_EQ(kinds, (std::vector<std::int32_t>{12, 99}));
    EXPECT_EQ(game.GetFlag("OpenShopItem04"), 0) << "the quest rank condition fails";
    EXPECT_EQ(game.GetFlag("OpenCostume02_05"), 1);
    EXPECT_EQ(game.GetVar("QuestRank02"), 0);

    // Meets the second condition of shop item 4, and also leaves the entry that raises quest 2 to
    // 1 with nothing to do.
    game.SetVar("QuestRank02", 3);
    game.SetVar("MissionSuccess", 1);
    kinds.clear();
    for (const CUnlockEntry& entry : manager.CollectUnlocks(0)) {
        kinds.push_back(entry.kind);
    }
    // Kind 12 is gone because its costume was opened by the first call, while kind 99 comes back
    // each time.
    EXPECT_EQ(kinds, (std::vector<std::int32_t>{14, 99})) << "the quest is at rank 3 already";
    EXPECT_EQ(game.GetFlag("OpenShopItem04"), 1);
    EXPECT_EQ(game.GetFlag("OpenMission06"), 0);
    // The entry under key 1 stayed untouched until its own key was asked for.
    EXPECT_EQ(manager.CollectUnlocks(1).size(), 1u);
    EXPECT_EQ(game.GetFlag("OpenMission06"), 1);
    EXPECT_TRUE(manager.CollectUnlocks(1).empty());
}

TEST_F(Unlocks, AnEntryNamingAnUndeclaredVariableIsSkipped) {
    UnlockTableWriter table;
    // Chapter 40 lies beyond the declared 00 to 14, while tutorial 3 is within them and must still
    // be applied after the skip.
    table.entry(0, 0, {40, 0, 0}).entry(0, 10, {3, 0, 0});
    readTable(table);
    // Limits the log to errors, so that the line count below is not upset by other channels.
    Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
    testing::internal::CaptureStdout();
    const std::vector<CUnlockEntry> applied = manager.CollectUnlocks(0);
    const std::string log = testing::internal::GetCapturedStdout();
    // The name the data lacks, then the skipped entry.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_NE(log.find("script variable \"OpenChapter40\" is not declared"), std::string::npos) << log;
    // The skipped entry is left out of the result as well.
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(game.GetFlag("OpenTutorial03"), 1);
}

TEST_F(Unlocks, AchievementsOfRedBlackKillsAndGoddessAreas) {
    for (int i = 0; i < 15; ++i) {
        // Checked before each flag is set, so even the last pass sees only 14 of the 15 flags.
        game.UpdateKillAllRedBlack();
        game.SetFlag(twoDigits("KillRedBlack", i).c_str(), 1);
    }
    EXPECT_TRUE(Store::setAchievementCalls().empty());
    game.UpdateKillAllRedBlack();
    EXPECT_EQ(Store::setAchievementCalls(), std::vector<std::string>{"KillAllRedBlack"});

    game.VisitGoddessArea("GoddessArea00");
    // The repeated visit sends no save request: three visits to two areas give two events.
    game.VisitGoddessArea("GoddessArea00");
    game.VisitGoddessArea("GoddessArea02");
    EXPECT_EQ(sent, (std::vector<std::string>{"WriteSaveData", "WriteSaveData"}));
    EXPECT_EQ(Store::setAchievementCalls().size(), 1u);
    // The third different area brings the visits up to CountOfGoddess, which earns the
    // achievement.
    game.VisitGoddessArea("GoddessArea01");
    EXPECT_EQ(Store::setAchievementCalls().back(), "MeetAllGoddess");
}

} // namespace
