/*
 * Checks which receivers a bullet accepts as homing targets and how it reacts to its shooter's
 * events. The fixture builds each receiver under its own game object and remembers the objects for
 * deletion. The homing test changes the fire flags step by step on one set of volumes, so each
 * expected list builds on the flags set before it. The death test binds the bullet to a hub and
 * watches whether its sender is active.
 */
#include "Game/Character/AttackBulletComponent.h"

#include "Game/Pawn/DamageVolume.h"
#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Xellib/Source/System/Event.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using XelEngine::Component::Action::CollisionAttackRecv;

// A bullet and receivers of another team: damage volumes of given groups and one plain receiver.
class AttackBulletFilterTest : public EngineTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        XelEngine::installDefaultGenerators();
    }
    void TearDown() override {
        // Newest first and ahead of the base TearDown. Both tests push the bullet first, so it is
        // deleted last, after the receivers.
        for (auto it = created.rbegin(); it != created.rend(); ++it) {
            delete *it;
        }
        EngineFixture::TearDown();
    }
    template <typename T, typename... Args> T* receiver(Args&&... args) {
        XelEngine::GameObject* object = nullptr;
        XelEngine::createGameObject(manager.get(), object);
        auto* made = XelEngine::createComponent<T>(true, std::forward<Args>(args)...);
        object->attachChild(made);
        made->teamId = 1;
        // Only the parent object is recorded; the component hangs below it as a child and is not
        // listed separately.
        created.push_back(object);
        return made;
    }
    CDamageVolumeComponent* volume(std::uint32_t groups, const void* owner = nullptr, std::uint8_t cool = 0) {
        auto* made = receiver<CDamageVolumeComponent>(nullptr, CDamageVolumeSetting{});
        made->groupe.groupeMask = groups;
        made->groupe.groupOwner = owner;
        made->groupe.coolFinishDamage = cool;
        return made;
    }
    std::vector<CollisionAttackRecv*> candidates() { return bullet->getHomingCandidates(); }

    std::vector<XelEngine::Component::ComponentBase*> created;
    CAttackBulletComponent* bullet = nullptr;
};

TEST_F(AttackBulletFilterTest, HomingChoosesOnlyVolumesTheShootersGroupsMayHit) {
    bullet = CreateAttackBullet({}, {}, nullptr, nullptr);
    created.push_back(bullet);
    // Only the address of this int is used, as the identity that groupOwner is compared with.
    int shooter = 0;
    CDamageVolumeComponent* enemy = volume(0x2);
    CDamageVolumeComponent* stranger = volume(0x4);
    CDamageVolumeComponent* ownSide = volume(0x1, &shooter);
    CDamageVolumeComponent* ownButAttacked = volume(0x3, &shooter);
    CDamageVolumeComponent* finishing = volume(0x2, nullptr, 1);
    receiver<CollisionAttackRecv>();
    // With attack mask 0x2, enemy (0x2) and ownButAttacked (0x3 & 0x2 = 0x2) match, while stranger
    // (0x4) and ownSide (0x1) do not. finishing matches too, but its coolFinishDamage of 1 keeps
    // it out until coolFinishFire is set.
    bullet->homingGroups.attackGroupeMask = 0x2;
    bullet->homingGroups.groupeMask = 0x1;
    bullet->homingGroups.groupOwner = &shooter;

    // The construction flags: attacked groups only; the plain receiver is dropped, not kept empty.
    EXPECT_EQ(candidates(), (std::vector<CollisionAttackRecv*>{enemy, ownButAttacked}));

    // Own groups do not open the shooter's own volumes; hitting them is a flag of its own.
    bullet->homingGroups.friendlyFire = 1;
    EXPECT_EQ(candidates(), (std::vector<CollisionAttackRecv*>{enemy, ownButAttacked}));
    bullet->homingGroups.selfFire = 1;
    EXPECT_EQ(candidates(), (std::vector<CollisionAttackRecv*>{enemy, ownSide, ownButAttacked}));
    bullet->homingGroups.coolFinishFire = 1;
    EXPECT_EQ(candidates(), (std::vector<CollisionAttackRecv*>{enemy, ownSide, ownButAttacked, finishing}));
    bullet->homingGroups.enemyFire = 0;
    bullet->homingGroups.selfFire = 0;
    // Clearing enemyFire drops enemy and ownButAttacked, clearing selfFire drops ownSide.
    // friendlyFire is still 1, yet it does not bring back the volumes owned by the shooter.
    EXPECT_EQ(candidates(), (std::vector<CollisionAttackRecv*>{finishing})) << "cool-finish fire only";
    (void)stranger;
}

TEST_F(AttackBulletFilterTest, AfterTheShootersDeathASecondDeathReachesNothing) {
    CEvent shooter;
    bullet = CreateAttackBullet({}, {}, nullptr, nullptr);
    created.push_back(bullet);
    bullet->BindOwnerEvents(&shooter);
    shooter.Send("Dead", nullptr);
    ASSERT_NE(bullet->getSender(), nullptr);
    EXPECT_FALSE(bullet->getSender()->isActive());
    // Switched back on by hand so that a second reaction would show: if the later Dead or
    // Disappear still reached the bullet, the sender could be turned off again.
    bullet->getSender()->setActive(true);
    shooter.Send("Dead", nullptr);
    shooter.Send("Disappear", nullptr);
    EXPECT_TRUE(bullet->getSender()->isActive());
}

} // namespace
