#include "Game/Pawn/WeaponGroupe.h"

#include "Game/Character/AttackInfo.h"
#include "tests/support/ThrownText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class WeaponGroupeTest : public ::testing::Test {
protected:
    WeaponGroupeTest() {
        for (const char* name :
             {"StartMainWeapon", "StartSubWeapon", "UpdateWeaponSharpness", "StartDegradeMainLowRate",
              "EndDegradeMainLowRate", "StartDegradeMainHighRate", "EndDegradeMainHighRate",
              "StartDegradeSubLowRate", "EndDegradeSubLowRate", "StartDegradeSubHighRate",
              "EndDegradeSubHighRate", "StartPowerUpSubWeapon", "EndPowerUpSubWeapon"}) {
            hub.Bind(name, [this, name](void*) {
                sent.push_back(name);
                return false;
            });
        }
    }
    void add(const char* name, bool main, float reloadShare = 0.0f, bool powerUp = false,
             float offset = 0.0f) {
        CWeaponSetting setting{name, offset, reloadShare, static_cast<std::uint8_t>(main ? 1 : 0),
                               static_cast<std::uint8_t>(powerUp ? 1 : 0)};
        hub.Send("AddWeapon", &setting);
    }
    void reloadBy(float amount) { hub.Send("ReloadSelectWeapon", &amount); }
    float sharpness(std::size_t index) const { return weapons.GetWeapons()[index]->sharpness.Get(); }

    CEvent hub;
    TWeaponGroupe weapons{&hub, "Weapons", CWeaponGroupeSetting{0.5f}};
    std::vector<std::string> sent;
};

TEST_F(WeaponGroupeTest, ReloadTakesAShareOfTheGainFromTheOtherWeapons) {
    add("A", true);
    add("B", false, 0.5f);
    reloadBy(-0.6f);
    sent.clear();
    hub.Send("Reload", nullptr);
    EXPECT_FLOAT_EQ(sharpness(0), 1.0f);
    EXPECT_NEAR(sharpness(1), 0.7f, 1e-6f);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "UpdateWeaponSharpness"), 2);

    // A full weapon takes nothing more and reports nothing.
    sent.clear();
    hub.Send("Reload", nullptr);
    EXPECT_TRUE(sent.empty());

    reloadBy(-0.5f);
    hub.Send("QuickReload", nullptr);
    EXPECT_FLOAT_EQ(sharpness(0), 0.5f + 0.3333f);
    float rate = 0.0f;
    hub.Send("GetWeaponSharpnessRate", &rate);
    EXPECT_FLOAT_EQ(rate, 0.5f + 0.3333f);
}

TEST_F(WeaponGroupeTest, DegradationBandsAreReportedAsTheyAreCrossed) {
    add("A", true);
    reloadBy(-0.45f);
    // The group hears its own report first, so the band events come inside it.
    EXPECT_EQ(sent, (std::vector<std::string>{"StartDegradeMainLowRate", "UpdateWeaponSharpness"}));
    sent.clear();
    reloadBy(-0.1f);
    EXPECT_EQ(sent, (std::vector<std::string>{"EndDegradeMainLowRate", "StartDegradeMainHighRate",
                                              "UpdateWeaponSharpness"}));

    struct Case {
        float degradation;
        const char* band;
    };
    for (const Case& c : {Case{0.5f, "Low"}, Case{1.0f, "High"}, Case{0.0f, nullptr}}) {
        CEvent otherHub;
        TWeaponGroupe fresh{&otherHub, "Fresh", CWeaponGroupeSetting{}};
        std::vector<std::string> started;
        for (const char* name : {"StartDegradeMainLowRate", "StartDegradeMainHighRate"}) {
            otherHub.Bind(name, [&started, name](void*) {
                started.push_back(name);
                return false;
            });
        }
        WeaponEntry entry(CWeaponSetting{"C", 0.0f, 0.0f, 1, 0}, nullptr);
        entry.sharpness.Set(1.0f - c.degradation, true, false);
        otherHub.Send("UpdateWeaponSharpness", &entry);
        const std::vector<std::string> expected =
            c.band != nullptr ? std::vector<std::string>{std::string("StartDegradeMain") + c.band + "Rate"}
                              : std::vector<std::string>{};
        EXPECT_EQ(started, expected) << c.degradation;
    }
}

TEST_F(WeaponGroupeTest, SubWeaponPowersUpWhenFullyDegraded) {
    add("A", true);
    add("B", false, 0.0f, true);
    hub.Send("ShiftWeapon", nullptr);
    hub.Send("UpdateAction", nullptr);
    sent.clear();
    reloadBy(-1.0f);
    EXPECT_EQ(sent, (std::vector<std::string>{"UpdateWeaponSharpness", "StartDegradeSubHighRate",
                                              "StartPowerUpSubWeapon", "UpdateWeaponSharpness"}));
    sent.clear();
    hub.Send("Reload", nullptr);
    EXPECT_EQ(sent, (std::vector<std::string>{"UpdateWeaponSharpness", "EndDegradeSubHighRate",
                                              "EndPowerUpSubWeapon", "UpdateWeaponSharpness"}));
}

TEST_F(WeaponGroupeTest, SelectionAndHitsFollowTheActingWeapon) {
    add("A", true, 0.0f, false, -0.1f);
    add("B", false);
    add("C", false);
    std::int32_t index = 2;
    hub.Send("EquipWeaponDirect", &index);
    sent.clear();
    hub.Send("ShiftWeapon", nullptr);
    EXPECT_EQ(weapons.GetSelectedIndex(), 0);
    EXPECT_EQ(sent, (std::vector<std::string>{"StartMainWeapon"}));

    // A hit wears the acting weapon by its offset, halved while cool.
    AttackInfo info;
    hub.Send("HitAttack", &info);
    EXPECT_FLOAT_EQ(sharpness(0), 0.9f);
    hub.Send("StartCool", nullptr);
    hub.Send("HitAttack", &info);
    EXPECT_FLOAT_EQ(sharpness(0), 0.85f);
    hub.Send("StartPlayerFriend", nullptr);
    hub.Send("HitAttack", &info);
    EXPECT_FLOAT_EQ(sharpness(0), 0.85f);
}

TEST_F(WeaponGroupeTest, AnEmptyGroupDoesNothing) {
    AttackInfo info;
    float rate = -1.0f;
    hub.Send("ShiftWeapon", nullptr);
    hub.Send("HitAttack", &info);
    hub.Send("Reload", nullptr);
    hub.Send("QuickReload", nullptr);
    reloadBy(0.5f);
    hub.Send("GetWeaponSharpnessRate", &rate);
    EXPECT_EQ(rate, -1.0f);
    EXPECT_TRUE(sent.empty());

    add("A", true);
    std::int32_t index = 3;
    EXPECT_EQ(TestSupport::thrownText([&] { hub.Send("EquipWeaponDirect", &index); }),
              "invalid vector<T> subscript");
    EXPECT_EQ(weapons.GetSelectedIndex(), 0);
}

} // namespace
