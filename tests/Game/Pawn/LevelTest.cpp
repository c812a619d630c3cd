#include "Game/Pawn/Level.h"

#include "tests/support/ThrownText.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class LevelTest : public ::testing::Test {
protected:
    LevelTest() : table(TLevel::kLevelCount) {
        for (std::int32_t i = 0; i < TLevel::kLevelCount; ++i) {
            table[static_cast<std::size_t>(i)].index = i;
        }
        table[3].meleeScale = 0.2f;
        table[3].mainWeaponFactor = 1.5f;
        table[3].subWeaponFactor = 0.5f;
        table[4].defenseScale = 0.25f;
    }
    float query(const char* name, float start) {
        hub.Send(name, &start);
        return start;
    }

    std::vector<CLevelGroup> table;
    CEvent hub;
    TLevel level{&hub, "Level", table.data()};
};

TEST_F(LevelTest, SetLevelSelectsEntriesAndTellsTheParts) {
    const TLevel* updated = nullptr;
    hub.Bind("UpdateLevel", [&updated](void* data) {
        updated = static_cast<const TLevel*>(data);
        return false;
    });
    SetLevelRequest request{2, 5, 3, 4};
    hub.Send("SetLevel", &request);
    EXPECT_EQ(updated, &level);
    std::int32_t index = -1;
    hub.Send("GetLevel", &index);
    EXPECT_EQ(index, 2);
    const CLevelGroup* health = nullptr;
    hub.Send("GetLevelHealth", &health);
    EXPECT_EQ(health, &table[5]);
    EXPECT_FLOAT_EQ(query("BlendMasterDefenseScale", 1.0f), 1.25f);
}

TEST_F(LevelTest, MeleeScaleFollowsTheWeaponInUse) {
    SetLevelRequest request{3, 3, 3, 3};
    hub.Send("SetLevel", &request);
    EXPECT_FLOAT_EQ(query("BlendMasterMeleeScale", 1.0f), 1.2f);
    hub.Send("StartMainWeapon", nullptr);
    EXPECT_FLOAT_EQ(query("BlendMasterMeleeScale", 1.0f), 1.3f);
    hub.Send("StartSubWeapon", nullptr);
    EXPECT_FLOAT_EQ(query("BlendMasterMeleeScale", 1.0f), 1.1f);
}

TEST_F(LevelTest, QueriesBeforeTheFirstLevelAndBadIndicesChangeNothing) {
    EXPECT_FLOAT_EQ(query("BlendMasterMeleeScale", 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(query("BlendMasterDefenseScale", 0.5f), 0.5f);
    std::int32_t index = -7;
    hub.Send("GetLevel", &index);
    EXPECT_EQ(index, -7);
    const CLevelGroup* entry = nullptr;
    hub.Send("GetLevelParam", &entry);
    EXPECT_EQ(entry, nullptr);

    level.SetLevel({1, 1, 1, 1});
    for (const SetLevelRequest& bad :
         {SetLevelRequest{2, 2, 2, 100}, SetLevelRequest{-1, 2, 2, 2}, SetLevelRequest{2, 100, 2, 2}}) {
        EXPECT_EQ(TestSupport::thrownText([&] { level.SetLevel(bad); }), "invalid array<T, N> subscript");
        EXPECT_EQ(level.GetLevelEntry(), &table[1]);
        EXPECT_EQ(level.GetHealthEntry(), &table[1]);
        EXPECT_EQ(level.GetMeleeEntry(), &table[1]);
        EXPECT_EQ(level.GetDefenseEntry(), &table[1]);
    }
}

} // namespace
