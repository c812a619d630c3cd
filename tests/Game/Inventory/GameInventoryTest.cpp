#include "Game/Inventory/GameInventory.h"

#include "Game/GameCom.h"
#include "Game/Pawn/Pawn.h"
#include "Platform/Store/Testing.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/NetworkSub.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/ScriptVariableWriter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace Store = Platform::Store::Testing;
using TestSupport::ScriptVariablePackWriter;

class GameInventoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Store::reset();
        NetworkSub::ResetForTesting();
        std::vector<std::string> names;
        for (const NetworkSub::AchievementRow& row : NetworkSub::kAchievements) {
            names.emplace_back(row.apiName);
        }
        Store::setAchievements(names);
        NetworkSub::Initialize();
        SteamAPI_RunCallbacks();
        auto& play = pack.region("play_var");
        for (int item = 0; item < 7; ++item) {
            play.i32("ItemNum0" + std::to_string(item), 0).i32("ItemNumMax0" + std::to_string(item), 5);
        }
        play.i32("PlayerMoney", 0).i32("MoneyMax", 9999).i32("NoItemClearCount", 3).i32("RecordUseItem", 0);
        pack.region("sys_var").f32("CureGem_Heal", 0.5f);
        ASSERT_TRUE(pack.bind(game, catalog));
        pawn = CreatePawnTask(&parent, nullptr);
    }
    void TearDown() override {
        parent.destroyChildren();
        parent.setState(Xellib::Task::Finished);
        SteamAPI_Shutdown();
        NetworkSub::ResetForTesting();
        Store::reset();
    }
    std::int32_t* record(int character) { return game.GetPlayerRecord(0, character); }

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
    EXPECT_EQ(static_cast<std::uint32_t>(game.GetVar("ItemNum01")), 0x80000005u);
    EXPECT_FALSE(game.SetItemNum(1, 7));
    EXPECT_EQ(game.GetItemNum(1), 5);

    game.SetItemNum(2, 2);
    EXPECT_TRUE(game.SetItemNum(2, 0));
    EXPECT_EQ(game.GetItemNum(2), 0);
    EXPECT_TRUE(game.IsItemObtained(2));
    EXPECT_FALSE(game.SetItemNum(3, -4)); // a negative count is 0, which it already is
    EXPECT_FALSE(game.IsItemObtained(3));
    EXPECT_TRUE(Store::setAchievementCalls().empty());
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
        static_cast<std::uint8_t*>(data)[4] = heals ? 1 : 0;
        return false;
    });
    game.SetItemNum(4, 1);
    EXPECT_TRUE(inventory.UseItem(*pawn, 4));
    EXPECT_EQ(game.GetItemNum(4), 0);
    EXPECT_EQ(game.GetVar("NoItemClearCount"), 0);
    EXPECT_EQ(game.GetVar("RecordUseItem"), 1);
    EXPECT_EQ(events, 0);

    game.SetItemNum(0, 2);
    EXPECT_FALSE(inventory.UseItem(*pawn, 0));
    EXPECT_EQ(game.GetItemNum(0), 2);
    heals = true;
    EXPECT_TRUE(inventory.UseItem(*pawn, 0));
    EXPECT_EQ(game.GetItemNum(0), 1);
    EXPECT_EQ(events, 2);

    EXPECT_FALSE(inventory.UseItem(*pawn, -1));
    EXPECT_FALSE(inventory.UseItem(*pawn, 7));
    EXPECT_FALSE(inventory.UseItem(*pawn, 4)); // none left
    game.gameMode = 4;
    EXPECT_FALSE(inventory.UseItem(*pawn, 0));
    EXPECT_EQ(game.GetItemNum(0), 1);
}

TEST_F(GameInventoryTest, MoneyStaysWithinZeroAndItsMaximum) {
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
    inventory.SetRingBuffs(3, {{2, 0.2f, 0.5f}, {1, 1.25f, 1.5f}});
    inventory.SetRingBuffs(4, {{2, 1.5f, 1.5f}, {7, 9.0f, 9.0f}});
    record(0)[9] = 3;
    record(0)[10] = 4;
    CRingBuffRates alone = inventory.GetRingBuffRates(0);
    EXPECT_FLOAT_EQ(alone.defence, 0.8f * 1.5f);
    EXPECT_FLOAT_EQ(alone.attack, 1.25f);
    EXPECT_FLOAT_EQ(alone.health, 1.0f);
    inventory.CheckPairRing();
    EXPECT_TRUE(Store::setAchievementCalls().empty());

    record(2)[11] = 3;
    EXPECT_TRUE(inventory.IsRingShared(0, 3));
    EXPECT_FALSE(inventory.IsRingShared(0, 4));
    EXPECT_FLOAT_EQ(inventory.GetRingBuffRates(0).attack, 1.5f);
    EXPECT_FLOAT_EQ(inventory.GetRingBuffRates(2).defence, 0.5f);
    inventory.CheckPairRing();
    EXPECT_EQ(Store::setAchievementCalls(), std::vector<std::string>{"PairRing"});

    std::vector<std::pair<std::int32_t, float>> started;
    pawn->Bind(CHashWrap("StartContinuousBuff"), [&](void* data) {
        auto* words = static_cast<std::int32_t*>(data);
        float value;
        std::memcpy(&value, words + 1, 4);
        started.emplace_back(words[0], value);
        return false;
    });
    inventory.ApplyRingBuff(*pawn, 2, 3);
    inventory.ApplyRingBuff(*pawn, 2, -1);
    EXPECT_EQ(started, (std::vector<std::pair<std::int32_t, float>>{{2, 0.5f}, {1, 1.5f}}));
}

} // namespace
