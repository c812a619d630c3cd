#include "Game/Pawn/DamageVolume.h"

#include "Xellib/Source/System/Event.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(DamageVolumeFilterTest, GroupsAndFireFlagsDecide) {
    int owner = 0;
    int other = 0;
    struct Case {
        const char* what;
        GroupeInfo volume;
        GroupeFilter attack;
        bool accepted;
    };
    const auto volume = [&](std::uint32_t groups, const void* groupOwner, std::uint8_t coolDamage = 0) {
        GroupeInfo v;
        v.groupeMask = groups;
        v.groupOwner = groupOwner;
        v.coolFinishDamage = coolDamage;
        return v;
    };
    const auto attack = [&](std::uint32_t attacks, std::uint32_t groups, const void* groupOwner,
                            std::uint8_t enemy, std::uint8_t friendly, std::uint8_t self,
                            std::uint8_t cool = 0) {
        GroupeFilter a;
        a.attackGroupeMask = attacks;
        a.groupeMask = groups;
        a.groupOwner = groupOwner;
        a.enemyFire = enemy;
        a.friendlyFire = friendly;
        a.selfFire = self;
        a.coolFinishFire = cool;
        return a;
    };
    const Case cases[] = {
        {"enemy fire, shared attack bit", volume(2, &other), attack(2, 1, &owner, 1, 0, 0), true},
        {"enemy fire, no shared bit", volume(4, &other), attack(2, 1, &owner, 1, 0, 0), false},
        {"same owner without self fire", volume(1, &owner), attack(2, 1, &owner, 1, 1, 0), false},
        {"same owner with self fire", volume(1, &owner), attack(2, 1, &owner, 1, 0, 1), true},
        {"friendly fire, shared group bit", volume(1, &other), attack(2, 1, &owner, 0, 1, 0), true},
        {"friendly fire off", volume(1, &other), attack(2, 1, &owner, 1, 0, 0), false},
        {"cool-finish damage, plain fire", volume(2, &other, 1), attack(2, 1, &owner, 1, 0, 0), false},
        {"cool-finish damage, cool fire", volume(0, &other, 1), attack(0, 0, &owner, 0, 0, 0, 1), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AcceptsAttack(c.volume, c.attack), c.accepted) << c.what;
    }
}

class DamageVolumeStateTest : public EngineTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        volume = XelEngine::createComponent<CDamageVolumeComponent>(false, &hub, true);
        hub.ApplyRequests();
    }
    void TearDown() override {
        delete volume;
        EngineFixture::TearDown();
    }
    CEvent hub;
    CDamageVolumeComponent* volume = nullptr;
};

TEST_F(DamageVolumeStateTest, StateEventsSwitchTheVolumeAndTheShakeOnlyReaction) {
    EXPECT_STREQ(volume->getClassName(), "CDamageVolumeComponent");
    EXPECT_TRUE(volume->IsAllowed());
    for (const auto& [on, off] :
         {std::pair{"Dead", "Revive"}, std::pair{"StartSleep", "EndSleep"},
          std::pair{"StartParry", "UpdateAction"}, std::pair{"OffGadget", "OnGadget"}}) {
        SCOPED_TRACE(on);
        hub.Send(on, nullptr);
        EXPECT_FALSE(volume->IsAllowed());
        EXPECT_FALSE(volume->extensionFlags[CDamageVolumeComponent::kEffective]);
        hub.Send(off, nullptr);
        EXPECT_TRUE(volume->IsAllowed());
        EXPECT_TRUE(volume->extensionFlags[CDamageVolumeComponent::kEffective]);
    }
    hub.Send("PracticeInvincible", nullptr);
    EXPECT_FALSE(volume->IsAllowed());
    hub.Send("PracticeInvincible", nullptr);
    EXPECT_TRUE(volume->IsAllowed());

    EXPECT_FALSE(volume->IsShakeOnly());
    hub.Send("StartSuperArmor", nullptr);
    EXPECT_TRUE(volume->IsShakeOnly());
    hub.Send("BreakArmor", nullptr);
    EXPECT_FALSE(volume->IsShakeOnly());
    hub.Send("StartStun", nullptr);
    EXPECT_TRUE(volume->IsShakeOnly());
    hub.Send("EndStun", nullptr);
    hub.Send("StartOverBerserk", nullptr);
    EXPECT_TRUE(volume->IsShakeOnly());
    hub.Send("StartHigh", nullptr);
    EXPECT_FALSE(volume->IsShakeOnly());
}

} // namespace
