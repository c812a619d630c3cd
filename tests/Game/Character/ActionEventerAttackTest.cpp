/*
 * Plays attack and effect events through the game's eventer and checks what comes out: bullets
 * among the manager's roots, pad shakes on the hub, and effect objects found by user name. An
 * event is built from string values, handed to onEventStart and, where the case needs its end, to
 * onEventEnd. The eventer is constructed on the same hub the cases send character events on, so
 * state such as a pending shake reaches it that way. One case skips the eventer and binds bullets
 * straight to a character hub, to show what is left of the link after the character has gone.
 */
#include "Game/Character/ActionEventer.h"
#include "Game/Character/AttackBulletComponent.h"

#include "Runtime/Private/Effect/EffectObject.h"
#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Xellib/Source/System/Event.h"
#include "tests/Runtime/Private/Obj/Component/Action/Eventer/EventerFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

using XelEngine::sEvent;
using XelEngine::Component::ComponentBase;
using Xellib::Vector4;

// A character (the fixture's owner object and a hub) with the game's eventer and the engine's
// generators; the bullet and melee events also carry the fire flags of their attack info.
class ActionEventerAttackTest : public EngineTest::EventerFixture {
protected:
    void SetUp() override {
        EventerFixture::SetUp();
        XelEngine::installDefaultGenerators();
        Vars fire;
        // Two prefixes times four flags give eight BOOL columns, from "enemy_fire" to
        // "bomb_cool_finish_fire". Both attack types share the list, and the bomb case relies on
        // the prefixed half.
        for (const char* prefix : {"", "bomb_"}) {
            for (const char* flag : {"enemy_fire", "friendly_fire", "self_fire", "cool_finish_fire"}) {
                fire.emplace_back(std::string(prefix) + flag, "BOOL");
            }
        }
        defineTypes({{"Attack_Bullet", fire}, {"Attack_Melee", fire}});
        eventer = XelEngine::createComponent<CActionEventer>(true, &hub);
        owner->attachChild(eventer);
        // The payload is read as two consecutive floats and copied at once, so the pairs stay
        // valid after the sender has returned.
        hub.Bind("MainUserPadShake", [this](void* data) {
            const auto* values = static_cast<const float*>(data);
            padShakes.emplace_back(values[0], values[1]);
            return false;
        });
    }
    // The handler captures this, so it is removed first and nothing sent during the base tear-down
    // can reach padShakes.
    void TearDown() override {
        hub.RemoveAllHandlers();
        EventerFixture::TearDown();
    }
    // Finds bullets by casting the manager's roots, so a bullet attached under a parent would not
    // be found. An expected size of 1 therefore also says that the bullet flies as a root of its
    // own.
    std::vector<CAttackBulletComponent*> bullets() {
        std::vector<CAttackBulletComponent*> found;
        for (XelEngine::GameObject* root : manager->getAllRoots()) {
            if (auto* bullet = dynamic_cast<CAttackBulletComponent*>(root)) {
                found.push_back(bullet);
            }
        }
        return found;
    }
    // Returns the first component of that name, or null both when there is none and when that
    // first one is not an effect. A case must give its effects distinct names to tell them apart.
    XelEngine::EffectObject* effectNamed(const std::string& name) {
        const std::vector<ComponentBase*> found = manager->searchUserName(name.c_str());
        return found.empty() ? nullptr : dynamic_cast<XelEngine::EffectObject*>(found.front());
    }
    // Compares x, y and z but leaves w unchecked, and serves positions as well as rotations in
    // radians.
    static void expectVector(const Vector4& v, float x, float y, float z) {
        EXPECT_NEAR(v.x, x, 1e-5f);
        EXPECT_NEAR(v.y, y, 1e-5f);
        EXPECT_NEAR(v.z, z, 1e-5f);
    }

    CEvent hub;
    CActionEventer* eventer = nullptr;
    std::vector<std::pair<float, float>> padShakes;
};

// The attack before the hub event must shake nothing. The event then arms the shake, and of the
// two attacks in the loop the first uses it up: one pair {20, 1} is recorded, and nothing is
// pending afterwards.
TEST_F(ActionEventerAttackTest, ACoolPerfectFinishShakesThePadAtTheNextMeleeAttackOnly) {
    sEvent& melee = event("Attack_Melee", {{"coll_shape", "0"}, {"coll_radius", "1"}});
    eventer->onEventStart(&melee);
    eventer->onEventEnd(&melee);
    EXPECT_TRUE(padShakes.empty());
    hub.Send("LeachCoolPerfectLastCombo", nullptr);
    EXPECT_TRUE(eventer->IsCoolPerfectPending());
    for (int i = 0; i < 2; ++i) {
        eventer->onEventStart(&melee);
        eventer->onEventEnd(&melee);
    }
    EXPECT_EQ(padShakes, (std::vector<std::pair<float, float>>{{20.0f, 1.0f}}));
    EXPECT_FALSE(eventer->IsCoolPerfectPending());
}

TEST_F(ActionEventerAttackTest, ABombBulletCarriesTwoBlocksThatDifferOnlyInTheirFireFlags) {
    // The flags are chosen to cross: friendly_fire is on without a bomb_ counterpart,
    // bomb_self_fire is on without a plain one, and enemy_fire differs between the two. A flag
    // leaking from one block into the other would fail a check below.
    eventer->onEventStart(&event("Attack_Bullet", {{"fire_shot_speed", "0;0;1"},
                                                   {"use_bomb", "1"},
                                                   {"use_homing", "0"},
                                                   {"enemy_fire", "1"},
                                                   {"friendly_fire", "1"},
                                                   {"bomb_self_fire", "1"},
                                                   {"bomb_enemy_fire", "0"}}));
    const auto fired = bullets();
    ASSERT_EQ(fired.size(), 1u);
    CAttackBulletComponent& bullet = *fired[0];
    EXPECT_TRUE(bullet.IsBoundToOwner());
    const AttackInfo* own = AttackInfo::FromAttack(bullet.bulletState().param.atkParam);
    const AttackInfo* bomb = AttackInfo::FromAttack(bullet.bulletState().bomb.atkParam);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(own->groups.enemyFire, 1);
    EXPECT_EQ(own->groups.friendlyFire, 1);
    EXPECT_EQ(own->groups.selfFire, 0);
    EXPECT_EQ(bomb->groups.enemyFire, 0);
    EXPECT_EQ(bomb->groups.friendlyFire, 0);
    EXPECT_EQ(bomb->groups.selfFire, 1);
    // Puts the bullet's own groups into a copy of the bomb's block and compares every byte. A
    // difference in a field outside the groups would survive the copy and fail here.
    AttackInfo same = *bomb;
    same.groups.CopyGroupsFrom(own->groups);
    EXPECT_EQ(std::memcmp(&same, own, sizeof(AttackInfo)), 0);
    // Without homing the homing groups keep enemy fire only and no masks.
    EXPECT_EQ(bullet.homingGroups.enemyFire, 1);
    EXPECT_EQ(bullet.homingGroups.friendlyFire, 0);
    EXPECT_EQ(bullet.homingGroups.attackGroupeMask, 0u);
    EXPECT_EQ(bullet.homingGroups.groupeMask, 0u);
}

TEST_F(ActionEventerAttackTest, AHomingBulletAimsWithTheAttackersGroups) {
    // The mask belongs to the eventer's own attack info and must be set before the start, because
    // the bullet is made within that call. The homing groups then combine it with self_fire from
    // the event, whereas a bullet without homing gets a mask of 0.
    eventer->GetAttackInfo().groups.attackGroupeMask = 0x6;
    eventer->onEventStart(&event("Attack_Bullet", {{"use_homing", "1"}, {"self_fire", "1"}}));
    const auto fired = bullets();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0]->homingGroups.attackGroupeMask, 0x6u);
    EXPECT_EQ(fired[0]->homingGroups.selfFire, 1);
}

TEST_F(ActionEventerAttackTest, AfterTheCharactersDeathItsBulletsHitNothingAndOutliveIt) {
    for (const char* ending : {"Dead", "Disappear"}) {
        auto* character = new CEvent();
        // Made without the eventer, so the links a real shot would have are set by hand: the event
        // binding, the attacker in the attack info and the owner root.
        CAttackBulletComponent* bullet = CreateAttackBullet({}, {}, nullptr, nullptr);
        bullet->BindOwnerEvents(character);
        AttackInfo info;
        info.attacker = character;
        info.AttachTo(bullet->bulletState().param.atkParam);
        bullet->bulletState().param.atkParam.ownerRoot = owner;
        ASSERT_TRUE(bullet->IsBoundToOwner());
        // The checks follow with no update in between, so the bullet has to drop its links while
        // the event is being sent. Its sender object still exists afterwards and is merely
        // inactive.
        character->Send(ending, nullptr);
        EXPECT_FALSE(bullet->IsBoundToOwner()) << ending;
        ASSERT_NE(bullet->getSender(), nullptr);
        EXPECT_FALSE(bullet->getSender()->isActive()) << ending;
        EXPECT_EQ(bullet->bulletState().param.atkParam.ownerRoot, nullptr);
        EXPECT_EQ(AttackInfo::FromAttack(bullet->bulletState().param.atkParam)->attacker, nullptr);
        EXPECT_EQ(bullet->bulletState().useBomb, 0);
        // The character is reaped first; the bullet flies on and goes later.
        delete character;
        // The character is already freed here, so an update that still followed a pointer to it
        // would read dead memory.
        bullet->update(1.0f);
        delete bullet;
    }
    // A character reaped without a death leaves its bullet's event object on its own.
    auto* character = new CEvent();
    CAttackBulletComponent* bullet = CreateAttackBullet({}, {}, nullptr, nullptr);
    bullet->BindOwnerEvents(character);
    // No "Dead" or "Disappear" was sent, so the deletion of the hub itself has to end the binding
    // before the bullet is deleted.
    delete character;
    EXPECT_FALSE(bullet->IsBoundToOwner());
    delete bullet;
}

TEST_F(ActionEventerAttackTest, EffectsArePlacedAtTheRootOrOnAMirroredJoint) {
    eventer->onEventStart(
        &event("Effect_OneShot", {{"eff_name", "spark"}, {"pos", "1;2;3"}, {"bind_follow", "1"}}));
    XelEngine::EffectObject* spark = effectNamed("spark");
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->getParent(), owner);
    expectVector(spark->getLocalPosition(), 1, 2, 3);

    auto* body = XelEngine::createComponent<EngineTest::MirroredAnim>(true);
    body->setUserName("body");
    owner->attachChild(body);
    // The event names "hand_L", but the model has "hand_R" as its mirrored partner, so the effect
    // is expected there with its placement mirrored too.
    sEvent& loop = event("Effect_Loop", {{"eff_name", "trail"},
                                         {"bind_comp", "body"},
                                         {"bind_joint", "hand_L"},
                                         {"bind_follow", "1"},
                                         {"pos", "1;2;3"},
                                         {"rot", "10;20;30"}});
    eventer->onEventStart(&loop);
    XelEngine::EffectObject* trail = effectNamed("trail");
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->getParent(), body);
    EXPECT_STREQ(trail->getParentJointName().c_str(), "hand_R");
    // Mirroring negates x of the position and leaves y and z: 1;2;3 becomes -1, 2, 3.
    expectVector(trail->getLocalPosition(), -1, 2, 3);
    const float d = std::numbers::pi_v<float> / 180;
    // The event gives degrees and the effect holds radians. The mirror keeps the turn about x and
    // negates those about y and z, so 10;20;30 becomes about 0.175, -0.349, -0.524.
    expectVector(trail->getLocalRotation(), 10 * d, -20 * d, -30 * d);
    // The end of a loop asks the effect to stop but does not delete it at once, so trail can still
    // be read on the next line.
    eventer->onEventEnd(&loop);
    EXPECT_TRUE(trail->stopRequest().requested);

    // Without a partner the joint itself; a model's component named by nothing is the root again.
    eventer->onEventStart(&event("Effect_OneShot", {{"eff_name", "dust"},
                                                    {"bind_comp", "body"},
                                                    {"bind_joint", "hand_R"},
                                                    {"bind_follow", "1"},
                                                    {"pos", "1;0;0"}}));
    XelEngine::EffectObject* dust = effectNamed("dust");
    ASSERT_NE(dust, nullptr);
    EXPECT_STREQ(dust->getParentJointName().c_str(), "hand_R");
    expectVector(dust->getLocalPosition(), 1, 0, 0);

    // Not following the joint's rotation: the effect holds the model's rotation of the moment.
    body->setLocalRotation({0.0f, 0.5f, 0.0f, 1.0f});
    eventer->onEventStart(&event("Effect_OneShot", {{"eff_name", "flare"},
                                                    {"bind_comp", "body"},
                                                    {"bind_joint", "hand_R"},
                                                    {"bind_follow", "1"},
                                                    {"bind_not_rot", "1"},
                                                    {"rot", "90;0;0"}}));
    XelEngine::EffectObject* flare = effectNamed("flare");
    ASSERT_NE(flare, nullptr);
    EXPECT_EQ(flare->getParent(), body);
    EXPECT_EQ(flare->impl().inheritanceMask & 2u, 0u);
    // The model's y value of 0.5 is expected unchanged, and the event's own 90 degrees about x do
    // not show up in the result.
    expectVector(flare->getLocalRotation(), 0.0f, 0.5f, 0.0f);
}

TEST_F(ActionEventerAttackTest, AnEffectLeftBehindStaysWhereItWasPlacedAndALoopStillStops) {
    owner->setLocalPosition({5.0f, 0.0f, 0.0f, 1.0f});
    sEvent& loop = event("Effect_Loop", {{"eff_name", "smoke"}, {"pos", "0;1;0"}, {"bind_follow", "0"}});
    eventer->onEventStart(&loop);
    XelEngine::EffectObject* smoke = effectNamed("smoke");
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->getParent(), nullptr);
    // The owner's (5, 0, 0) plus the offset (0, 1, 0), resolved once at the start because there is
    // no parent to add it later.
    expectVector(smoke->getLocalPosition(), 5, 1, 0);
    // An effect that still followed would now be at (-5, 1, 0), ten units from where it was
    // placed.
    owner->setLocalPosition({-5.0f, 0.0f, 0.0f, 1.0f});
    Vector4 where;
    smoke->getWorldPosition(where);
    expectVector(where, 5, 1, 0);
    // With no parent the effect cannot be reached through the owner's children, so the eventer
    // must find the loop's effect by another link in order to stop it.
    eventer->onEventEnd(&loop);
    EXPECT_TRUE(smoke->stopRequest().requested);
}

} // namespace
