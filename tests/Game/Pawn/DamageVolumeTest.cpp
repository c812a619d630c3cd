#include "Game/Pawn/DamageVolume.h"

#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/System/Event.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/Runtime/Private/Obj/CollisionFixture.h"
#include "tests/support/PackageWriter.h"

#include <string>
#include <vector>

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

using XelEngine::Component::Action::AttackParam;
using XelEngine::Component::Action::CollisionAttackSend;

// A volume on a pawn root hit by an attack sender through the collision pair test.
class DamageVolumeHitTest : public CollisionTest::CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        const std::string text = TestSupport::CsvTextWriter()
                                     .table({"grd_action0", "air_action0"})
                                     .row("Kick", {"Damage_f", "Damage_air"})
                                     .row("Empty", {"", ""})
                                     .build();
        XelEngine::Component::Action::ActAdjustDamageDataBase::getInstance()->loadTable(text.data(),
                                                                                        text.size());
        XelEngine::GameObject* root = nullptr;
        XelEngine::createGameObject(manager.get(), root);
        root->setLocalPosition({0.5f, 0, 0, 1});
        volume = XelEngine::createComponent<CDamageVolumeComponent>(false, &hub, false);
        root->attachChild(volume);
        volume->setSphere(1.0f);
        created.push_back(root);
        created.push_back(volume);
        for (const char* name : {"StartShake", "EndShake"}) {
            hub.Bind(name, [this, name](void*) {
                sent.emplace_back(name);
                return false;
            });
        }
        hub.Bind("StartDamageAction", [this](void* data) {
            sent.emplace_back(static_cast<const CStringHash*>(data)->GetString());
            return false;
        });
        hub.ApplyRequests();
    }
    void hit(const char* damageAction) {
        AttackParam param;
        param.damageAction = damageAction;
        param.teamId = 2; // the attacker's side
        auto* s = body<CollisionAttackSend>({0, 0, 0, 1});
        s->setSphere(1.0f);
        s->mask |= 4;
        s->setAttackParam(param);
        ASSERT_TRUE(volume->isActive());
        ASSERT_TRUE(s->isActive());
        XelEngine::ComponentManager::testCollisionPair(s, volume);
    }

    CEvent hub;
    CDamageVolumeComponent* volume = nullptr;
    std::vector<std::string> sent;
};

TEST_F(DamageVolumeHitTest, ADamageRowStartsTheActionElseAShake) {
    hit("Kick");
    EXPECT_EQ(sent, (std::vector<std::string>{"Damage_f", "EndShake"}));
    sent.clear();
    hit("Empty");
    hit("Unknown");
    EXPECT_EQ(sent, (std::vector<std::string>{"StartShake", "StartShake"}));
}

TEST_F(DamageVolumeHitTest, ShakeOnlyAndGuardingSkipTheDamageAction) {
    hub.Send("StartSuperArmor", nullptr);
    hit("Kick");
    EXPECT_EQ(sent, (std::vector<std::string>{"StartShake"}));
    sent.clear();
    hub.Send("EndSuperArmor", nullptr);
    hub.Send("SuccessGuard", nullptr);
    hit("Kick");
    EXPECT_TRUE(sent.empty());
}

} // namespace
