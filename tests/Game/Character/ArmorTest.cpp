/*
 * Drives an armour gauge through events on one hub and reads it back after the sends. SetLevel
 * fills the gauge, hits drain it while super armour runs, and a handler bound to BreakArmor counts
 * the breaks. Each expected value depends on the sends before it, so their order matters.
 */
#include "Game/Character/Armor.h"

#include "Game/Character/AttackInfo.h"
#include "Game/Pawn/Level.h"
#include "tests/Runtime/Private/DataBase/EventDataBaseFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ArmorTest : public EngineTest::EventDataBaseFixture {
protected:
    void hit(float armorMelee) {
        const XelEngine::sEvent event = floatEvent({{"armor_melee", std::to_string(armorMelee)}}, "Hit");
        HitRecord record;
        record.attackEvent = &event;
        hub.Send(CHashWrap("HitDamage"), &record);
    }
    void setLevel() {
        table[2].armorMaximum = 1.0f;
        SetLevelRequest request{2, 2, 2, 2};
        hub.Send(CHashWrap("SetLevel"), &request);
    }
    void send(const char* name) { hub.Send(CHashWrap(name), nullptr); }

    // Declared before level and armor, which take the addresses of hub and table's data while
    // being constructed.
    CEvent hub;
    std::vector<CLevelGroup> table = std::vector<CLevelGroup>(TLevel::kLevelCount);
    TLevel level{&hub, "Level", table.data()};
    TArmor armor{&hub, "Armor", 2.0f};
    int breaks = 0;
    CEventHandle* counter = hub.Bind(CHashWrap("BreakArmor"), [this](void*) {
        ++breaks;
        return false;
    });
};

TEST_F(ArmorTest, BeforeTheFirstLevelAHitGoesBelowZeroWithoutABreak) {
    send("StartSuperArmor");
    hit(0.25f);
    // No SetLevel has run, so the gauge starts at 0 and 0 - 0.25 is not clamped.
    EXPECT_FLOAT_EQ(armor.GetGauge().value, -0.25f);
    EXPECT_EQ(breaks, 0);
}

TEST_F(ArmorTest, HitsWearTheArmourOnlyUnderSuperArmourAndFasterOnABrokenBalance) {
    setLevel();
    EXPECT_EQ(armor.GetGauge().value, 1.0f);
    hit(0.25f); // no super armour yet
    EXPECT_EQ(armor.GetGauge().value, 1.0f);
    send("StartSuperArmor");
    send("BreakBalance");
    hit(0.25f);
    // Broken balance multiplies the wear by the 2.0 given to armor: 1.0 - 0.25 * 2.0 = 0.5.
    EXPECT_FLOAT_EQ(armor.GetGauge().value, 0.5f);
    send("RecoveryBalance");
    hit(0.25f);
    EXPECT_FLOAT_EQ(armor.GetGauge().value, 0.25f);
    hit(0.5f);
    // 0.25 - 0.5 would be -0.25, but with a level set the gauge stops at 0 and reports the break.
    EXPECT_EQ(armor.GetGauge().value, 0.0f);
    EXPECT_EQ(breaks, 1);
    hit(0.5f); // stays broken
    EXPECT_EQ(breaks, 1);

    send("StartSuperArmor"); // always from a full gauge
    EXPECT_EQ(armor.GetGauge().value, 1.0f);
    send("BreakArmor"); // received, it empties the gauge without echoing
    EXPECT_EQ(armor.GetGauge().value, 0.0f);
    // The counter hears the test's own send as well: 1 + 1 = 2, where an echo would make 3.
    EXPECT_EQ(breaks, 2);
    send("StartSuperArmor");
    send("EndSuperArmor");
    hit(0.5f);
    EXPECT_EQ(armor.GetGauge().value, 1.0f);
}

} // namespace
