/*
 * Tests the player's items, money and ring buffs, and the script that defines the rings. The
 * fixture binds a pack of script variables to a CGameCom, and CGameInventory works on those
 * variables and on the character records. Items and buffs reach a pawn as events, so the tests
 * bind handlers that record what arrives or decide the answer. Ring tests first load a ring
 * document, then write ring numbers into the records. Achievements are checked through the calls
 * that the store double collected.
 */
#include "Game/Inventory/GameInventory.h"

#include "Game/Context/GameCom.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Player/PlayerController.h"
#include "Platform/Store/Testing.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/RingBuffWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/Memory.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/StoreAchievements.h"
#include "tests/support/TempDir.h"

#include "Game/Pawn/CharacterStates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace Store = Platform::Store::Testing;
using TestSupport::BinaryXmlWriter;
using TestSupport::ScriptVariablePackWriter;

using Buff = TestSupport::RingBuffSpec;

// A ring's position in the outer vector is its number, which is why some tests list empty rings
// first. The document is gone on return, so later reads can't depend on it.
void readRings(CRingBuffScript& script, const std::vector<std::vector<Buff>>& rings) {
    const std::vector<std::uint8_t> document = TestSupport::RingBuffDocument(rings);
    script.Walk(document.data(), static_cast<std::uint32_t>(document.size()));
}

// Member order matters: inventory is built from game, so game has to be declared before it.
class GameInventoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& play = pack.region("play_var");
        // Seven items, numbered 0 to 6, each starting at 0 with a maximum of 5.
        for (int item = 0; item < 7; ++item) {
            play.i32("ItemNum0" + std::to_string(item), 0).i32("ItemNumMax0" + std::to_string(item), 5);
        }
        play.i32("PlayerMoney", 0).i32("MoneyMax", 9999).i32("NoItemClearCount", 3).i32("RecordUseItem", 0);
        pack.region("sys_var")
            .f32("CureGem_Heal", 0.5f)
            .f32("Clot_Heal", 0.25f)
            .f32("Clot_BerserkAddRate", 0.1f);
        // Bound only after both regions are filled, so the game sees all of the variables from the
        // start of each test.
        ASSERT_TRUE(pack.bind(game, catalog));
        pawn = CreatePawnTask(&parent, nullptr);
    }
    void TearDown() override {
        // The parent task owns the pawn; the fixture holds a plain pointer. Destroying the
        // children here ends the pawn while the game and the inventory still exist.
        parent.destroyChildren();
        parent.setState(Xellib::Task::Finished);
    }
    // Words 9, 10 and 11 of a record are used below as the character's ring slots, each holding a
    // ring number.
    std::int32_t* record(int character) { return game.GetPlayerRecord(0, character); }

    TestSupport::StoreAchievements store;
    TestSupport::TempDir dir{true};
    ScriptVariablePackWriter pack;
    CFileCatalog catalog;
    CGameCom game;
    CGameInventory inventory{game};
    TestSupport::RecordingTask parent;
    TPawn* pawn = nullptr;
};

TEST_F(GameInventoryTest, ItemCountsClampToTheirMaximumAndRememberTheyWereHeld) {
    EXPECT_TRUE(game.SetItemNum(1, 9));
    // The top bit marks that the item was once held and the low bits carry the count: 9 is cut to
    // 5 and stored as 0x80000005.
    EXPECT_EQ(static_cast<std::uint32_t>(game.GetVar("ItemNum01")), 0x80000005u);
    // The result tells whether the stored count changed. 7 is also cut to 5, which is already
    // there, so it is false.
    EXPECT_FALSE(game.SetItemNum(1, 7));
    EXPECT_EQ(game.GetItemNum(1), 5);

    game.SetItemNum(2, 2);
    EXPECT_TRUE(game.SetItemNum(2, 0));
    EXPECT_EQ(game.GetItemNum(2), 0);
    // Dropping to 0 keeps the held mark, while item 3, which never rose above 0, has none.
    EXPECT_TRUE(game.IsItemObtained(2));
    EXPECT_FALSE(game.SetItemNum(3, -4)); // a negative count is 0, which it already is
    EXPECT_FALSE(game.IsItemObtained(3));
    EXPECT_TRUE(Store::setAchievementCalls().empty());
    // Items 1 and 2 were held already; the loop adds the rest. The achievement is requested once,
    // when the last of the seven gets its mark.
    for (int item = 0; item < 7; ++item) {
        game.SetItemNum(item, 1);
    }
    EXPECT_EQ(Store::setAchievementCalls(), std::vector<std::string>{"GetAllItems"});
}

TEST_F(GameInventoryTest, UsingItemsCountsDownOnlyWhenThePawnTookThem) {
    int events = 0;
    bool heals = false;
    pawn->Bind(CHashWrap("TryHeal"), [&](void* data) {
        ++events;
        // Byte 4 of the payload is the pawn's answer: 1 means the heal was taken, 0 that it was
        // refused.
        static_cast<std::uint8_t*>(data)[4] = heals ? 1 : 0;
        return false;
    });
    game.SetItemNum(4, 1);
    // Item 4 is used up without asking the pawn to heal. Using it also resets NoItemClearCount
    // from 3 to 0 and counts one use in RecordUseItem.
    EXPECT_TRUE(inventory.UseItem(*pawn, 4));
    EXPECT_EQ(game.GetItemNum(4), 0);
    EXPECT_EQ(game.GetVar("NoItemClearCount"), 0);
    EXPECT_EQ(game.GetVar("RecordUseItem"), 1);
    EXPECT_EQ(events, 0);

    game.SetItemNum(0, 2);
    // A refused heal fails the use and leaves the count at 2; only the accepted one below takes an
    // item.
    EXPECT_FALSE(inventory.UseItem(*pawn, 0));
    EXPECT_EQ(game.GetItemNum(0), 2);
    heals = true;
    EXPECT_TRUE(inventory.UseItem(*pawn, 0));
    EXPECT_EQ(game.GetItemNum(0), 1);
    EXPECT_EQ(events, 2);

    EXPECT_FALSE(inventory.UseItem(*pawn, -1));
    EXPECT_FALSE(inventory.UseItem(*pawn, 7));
    EXPECT_FALSE(inventory.UseItem(*pawn, 4)); // none left
    // One item 0 is left and the pawn would accept it, so the game mode alone blocks this use.
    game.gameMode = 4;
    EXPECT_FALSE(inventory.UseItem(*pawn, 0));
    EXPECT_EQ(game.GetItemNum(0), 1);
}

TEST_F(GameInventoryTest, AClotHealsInTheCoolConditionAndFeedsTheBerserkGaugeOtherwise) {
    // Gives the pawn the handlers for StartCoolCondition and EndCoolCondition; the state they keep
    // decides which event a clot sends.
    BindCharacterStateHandlers(pawn, CCharacterSetting{});
    std::vector<std::string> asked;
    for (const char* event : {"TryHeal", "TryAddBerserkGauge"}) {
        pawn->Bind(CHashWrap(event), [&asked, event](void* data) {
            asked.emplace_back(event);
            // Both events are always accepted, so each of the three uses succeeds and the recorded
            // order shows only the choice made.
            static_cast<std::uint8_t*>(data)[4] = 1;
            return false;
        });
    }
    game.SetItemNum(6, 3);
    EXPECT_TRUE(inventory.UseItem(*pawn, 6));
    pawn->Send(CHashWrap("StartCoolCondition"), nullptr);
    EXPECT_TRUE(inventory.UseItem(*pawn, 6));
    pawn->Send(CHashWrap("EndCoolCondition"), nullptr);
    EXPECT_TRUE(inventory.UseItem(*pawn, 6));
    EXPECT_EQ(asked, (std::vector<std::string>{"TryAddBerserkGauge", "TryHeal", "TryAddBerserkGauge"}));
}

TEST_F(GameInventoryTest, MoneyStaysWithinZeroAndItsMaximum) {
    // The sums leave the range on both sides: 300 - 500 = -200 becomes 0, and 9500 + 1000 = 10500
    // becomes 9999. The last two rows take the amount to the ends of int32; the lowest is written
    // as -2147483647 - 1 because 2147483648 doesn't fit an int literal.
    struct Case {
        std::int32_t money, maximum, amount, expected;
    } cases[] = {{300, 9999, -500, 0},
                 {9500, 9999, 1000, 9999},
                 {100, 9999, 50, 150},
                 {0, 2147483647, 2147483647, 2147483647},
                 {5, 9999, -2147483647 - 1, 0}};
    for (const Case& c : cases) {
        game.SetVar("PlayerMoney", c.money);
        game.SetVar("MoneyMax", c.maximum);
        inventory.AddMoney(c.amount);
        EXPECT_EQ(inventory.GetMoney(), c.expected) << c.money << " " << c.amount;
    }
}

TEST_F(GameInventoryTest, SharedRingsGivePairedValuesAndUnlockPairRing) {
    // Each buff has a value for a ring worn alone and one for a ring that another character wears
    // too. Rings 0 to 2 are empty and only bring the others to numbers 3 and 4.
    readRings(inventory.GetRingBuffScript(), {{},
                                              {},
                                              {},
                                              {{"Defence", 0.2f, 0.5f}, {"Attack", 1.25f, 1.5f}},
                                              {{"Defence", 1.5f, 1.5f}, {"Parry", 9.0f, 9.0f}}});
    record(0)[9] = 3;
    record(0)[10] = 4;
    CRingBuffRates alone = inventory.GetRingBuffRates(0);
    // A Defence value below 1 is a reduction, so 0.2 gives 1 - 0.2 = 0.8, while ring 4's 1.5
    // multiplies as it stands: 0.8 * 1.5 = 1.2.
    EXPECT_FLOAT_EQ(alone.defence, 0.8f * 1.5f);
    EXPECT_FLOAT_EQ(alone.attack, 1.25f);
    EXPECT_FLOAT_EQ(alone.health, 1.0f);
    inventory.CheckPairRing();
    EXPECT_TRUE(Store::setAchievementCalls().empty());

    // Ring 3 now sits in slot 11 here and in slot 9 of character 0. Sharing compares the
    // characters' rings whatever slot they are in, and both sides switch to the shared values.
    record(2)[11] = 3;
    EXPECT_TRUE(inventory.IsRingShared(0, 3));
    EXPECT_FALSE(inventory.IsRingShared(0, 4));
    EXPECT_FLOAT_EQ(inventory.GetRingBuffRates(0).attack, 1.5f);
    EXPECT_FLOAT_EQ(inventory.GetRingBuffRates(2).defence, 0.5f);
    inventory.CheckPairRing();
    EXPECT_EQ(Store::setAchievementCalls(), std::vector<std::string>{"PairRing"});
}

TEST_F(GameInventoryTest, RingBuffsGoToTheHeroinesPlayerPawnAgain) {
    readRings(inventory.GetRingBuffScript(), {{{"Speed", 1.1f, 1.2f}}, {}, {}, {{"Defence", 0.2f, 0.5f}}});
    std::vector<std::string> events;
    std::vector<std::pair<std::int32_t, float>> started;
    pawn->Bind(CHashWrap("EndContinuousBuff"), [&](void*) {
        events.emplace_back("End");
        return false;
    });
    pawn->Bind(CHashWrap("StartContinuousBuff"), [&](void* data) {
        auto* words = static_cast<std::int32_t*>(data);
        float value;
        // The second word holds the bits of a float, so they are copied into one rather than
        // converted from an integer.
        std::memcpy(&value, words + 1, 4);
        started.emplace_back(words[0], value);
        events.emplace_back("Start");
        return false;
    });
    record(2)[9] = 3;
    record(2)[11] = 0;
    // Another character wears ring 3 too, so its Defence starts with the shared 0.5, while ring 0
    // is worn alone and keeps 1.1.
    record(1)[10] = 3;
    inventory.ReapplyRingBuffs(2);
    EXPECT_TRUE(events.empty()) << "no player controller yet";

    TPlayerController controller;
    inventory.SetPlayerController(&controller);
    controller.AddPlayer(pawn);
    inventory.ReapplyRingBuffs(2);
    EXPECT_TRUE(events.empty()) << "no pawn of that heroine";
    // The built name ties the pawn to heroine 2. Before this the controller has a pawn, but none
    // that matches her.
    pawn->SetBuilt("pl02_oru", nullptr);
    inventory.ReapplyRingBuffs(2);
    // Old buffs are ended once before the new ones start, so applying the rings again doesn't
    // stack them.
    EXPECT_EQ(events, (std::vector<std::string>{"End", "Start", "Start"}));
    EXPECT_EQ(started, (std::vector<std::pair<std::int32_t, float>>{{2, 0.5f}, {3, 1.1f}}));
    // Neither call starts anything: the first names no ring, the second a heroine without a pawn.
    inventory.ApplyRingBuff(2, -1);
    inventory.ApplyRingBuff(0, 0);
    EXPECT_EQ(started.size(), 2u);
}

TEST_F(GameInventoryTest, TheRingBuffScriptIsRecordedWhileTheInventoryLives) {
    // Scans the memory records for one with this base address and joins its file, function and
    // line. An empty string means that no record has it.
    const auto recorded = [](const void* base) {
        Xellib::MemoryRecord record;
        for (int index = 0; index < static_cast<int>(Xellib::Memory::kCapacity); ++index) {
            if (Xellib::Memory::getInstance()->getRecord(index, record) && record.base == base) {
                return std::string(record.sourceFile) + " " + record.function + " " +
                       std::to_string(record.line);
            }
        }
        return std::string();
    };
    const void* script = nullptr;
    {
        // The inner scope ends the inventory before the second lookup; from then on script is only
        // compared as an address. The expected text includes the recorded line, so it has to
        // follow any change to that record.
        CGameInventory other(game);
        script = &other.GetRingBuffScript();
        EXPECT_EQ(recorded(script), "Game\\Inventory\\CGameInventory CGameInventory::CGameInventory 44");
    }
    EXPECT_EQ(recorded(script), "");
}

TEST(CRingBuffScript, ReadsRingsInOrderAndRefusesUnknownKinds) {
    CRingBuffScript script;
    readRings(script, {{{"Health", 1.5f, 2.0f}, {"Yellow", 3.0f, 4.0f}}, {}, {{"Combo", 0.5f, 0.25f}}});
    ASSERT_EQ(script.GetRingCount(), 3);
    const std::vector<CRingBuff> first = script.GetRingBuffs(0);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].kind, 16);
    EXPECT_FLOAT_EQ(first[1].value, 3.0f);
    EXPECT_FLOAT_EQ(first[1].sharedValue, 4.0f);
    // An empty ring and a number outside 0 to 2 both give an empty list, so GetRingCount is what
    // tells them apart.
    EXPECT_TRUE(script.GetRingBuffs(1).empty());
    EXPECT_EQ(script.GetRingBuffs(2)[0].kind, 12);
    EXPECT_TRUE(script.GetRingBuffs(3).empty());
    EXPECT_TRUE(script.GetRingBuffs(-1).empty());

    CRingBuffScript unknown;
    EXPECT_THROW(readRings(unknown, {{{"Luck", 1.0f, 1.0f}}}), std::out_of_range);
}

TEST(CRingBuffScript, DropsABuffBeforeAnyRingAndNeverTakesAnEarlierBuffsValues) {
    BinaryXmlWriter doc;
    // Built by hand to get shapes that readRings can't produce. Under the top element, tag 0 is a
    // ring and tag 1 a buff; a buff's attribute 1 is its kind's name, 2 its value and 3 its shared
    // value.
    const auto top = doc.element(doc.root(), 9);
    doc.hashOf(doc.element(top, 1), 1, "Attack"); // no ring yet
    const auto ring = doc.element(top, 0);
    const auto full = doc.element(ring, 1);
    // A complete buff goes first, so that values carried over to the next one would show up as 1.5
    // and 1.25 instead of 0.
    doc.hashOf(full, 1, "Speed").real(full, 2, 1.5f).real(full, 3, 1.25f);
    doc.hashOf(doc.element(ring, 1), 1, "Defence"); // neither value
    // With only attribute 2 present, the shared value falls back to the plain one, so both read
    // 1.2.
    const auto onlyValue = doc.element(ring, 1);
    doc.hashOf(onlyValue, 1, "Attack").real(onlyValue, 2, 1.2f);
    const std::vector<std::uint8_t> document = doc.build();
    CRingBuffScript script;
    script.Walk(document.data(), static_cast<std::uint32_t>(document.size()));
    ASSERT_EQ(script.GetRingCount(), 1);
    const std::vector<CRingBuff> buffs = script.GetBuffs(0);
    ASSERT_EQ(buffs.size(), 3u);
    EXPECT_EQ(buffs[0].kind, 3);
    EXPECT_EQ(buffs[1].kind, 2);
    EXPECT_EQ(buffs[1].value, 0.0f);
    EXPECT_EQ(buffs[1].sharedValue, 0.0f);
    EXPECT_EQ(buffs[2].value, 1.2f);
    EXPECT_EQ(buffs[2].sharedValue, 1.2f);
}

} // namespace
