/*
 * Checks the objects that carry attacks through the world: carriers that stay for a time or follow
 * a component, and bullets that fly, home, reflect, boost and explode. Cases spawn them through
 * the engine's own functions and call update directly with steps of 1, so every time and distance
 * below can be counted in updates. An object that has ended is handed to the manager for deletion
 * and not freed at once, which is why the cases can still inspect it.
 */
#include "Runtime/Private/Effect/EffectObject.h"
#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/Obj/AttackBulletObject.h"
#include "Runtime/Private/Obj/AttackGameObject.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackRecv.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"
#include "Runtime/Private/Obj/Component/Move/RotateMovement.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "tests/Runtime/Private/Obj/CollisionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace CollisionTest;
using XelEngine::AttackBulletBomb;
using XelEngine::AttackBulletHoming;
using XelEngine::AttackBulletObject;
using XelEngine::AttackBulletParam;
using XelEngine::AttackGameObject;
using XelEngine::AttackObjectParam;
using XelEngine::FireTransform;
using XelEngine::Component::HitList;

class AttackObjectsTest : public CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        // The generator is a global, so the one in place is kept here and put back in the
        // tear-down.
        saved = XelEngine::collisionAttackSendGenerator;
        XelEngine::collisionAttackSendGenerator = &XelEngine::newCollisionAttackSend;
    }
    void TearDown() override {
        // Effects and explosions are roots of their own.
        for (const char* className : {"EffectObject", "AttackGameObject"}) {
            for (ComponentBase* made : manager->getComponents(className)) {
                // Carriers spawned by the case are in roots already; adding them again would list
                // them twice.
                if (std::find(roots.begin(), roots.end(), made) == roots.end()) {
                    roots.push_back(made);
                }
            }
        }
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
            // Many cases end with an object already handed to deletion, and it must not be handed
            // over again.
            if (!manager->isDeleted(*it)) {
                manager->deleteComponent(*it);
            }
        }
        CollisionFixture::TearDown();
        XelEngine::collisionAttackSendGenerator = saved;
    }
    // Takes the parameters by value, so a case can change its own copy and spawn a second carrier
    // from it.
    AttackGameObject* carrier(AttackObjectParam param) {
        AttackGameObject* c = XelEngine::spawnAttackGameObject(std::move(param));
        roots.push_back(c);
        return c;
    }
    AttackBulletObject* bullet(const Vector4& velocity, AttackBulletParam param,
                               const AttackBulletHoming* homing = nullptr,
                               const AttackBulletBomb* bomb = nullptr) {
        AttackBulletObject* b = XelEngine::fireAttackBullet(FireTransform{{0, 0, 0, 1}, velocity},
                                                            std::move(param), homing, bomb);
        roots.push_back(b);
        return b;
    }
    // Updates until the bullet is handed to deletion; the number of the update that did it.
    int updatesUntilDeleted(AttackBulletObject* b, int limit = 100) {
        for (int i = 1; i <= limit; ++i) {
            // Updates just this bullet; nothing else in the manager moves on. If the limit is
            // reached first, the result is -1.
            b->update(1.0f);
            if (manager->isDeleted(b)) {
                return i;
            }
        }
        return -1;
    }
    std::size_t countOf(const char* className) { return manager->getComponents(className).size(); }

    XelEngine::CollisionAttackSendGenerator saved;
    std::vector<ComponentBase*> roots;
};

TEST_F(AttackObjectsTest, ACarrierLivesItsTimeThenIsDeleted) {
    AttackObjectParam r;
    r.lifeTime = 3.0f;
    r.shape.kind = XelEngine::Component::CollSphere;
    r.shape.size[0] = 1.0f;
    r.atkParam.damageAction = "hit";
    AttackGameObject* c = carrier(r);
    ASSERT_NE(c->getSender(), nullptr);
    EXPECT_TRUE(c->isActive());
    EXPECT_EQ(c->getSender()->_atkParam.damageAction, "hit");
    // A life of 3 lasts through four updates. Reaching 0 does not yet end it; the fifth update
    // does.
    for (const float expected : {3.0f, 2.0f, 1.0f, 0.0f}) {
        EXPECT_FLOAT_EQ(c->carrierState().lifeTime, expected);
        c->update(1.0f);
        EXPECT_FALSE(manager->isDeleted(c));
    }
    c->update(1.0f);
    EXPECT_TRUE(manager->isDeleted(c));

    // Without a limit it lives on; an unknown kind never hits.
    r.lifeTime = -1.0f;
    r.shape.kind = XelEngine::Component::CollBox;
    AttackGameObject* endless = carrier(r);
    for (int i = 0; i < 10; ++i) {
        endless->update(1.0f);
    }
    EXPECT_FALSE(manager->isDeleted(endless));
    EXPECT_EQ(endless->getSender()->userData.kind, 0u);
}

TEST_F(AttackObjectsTest, ASweptCarrierSweepsFromItsOwnPosition) {
    AttackObjectParam r;
    r.lifeTime = -1.0f;
    r.position = {5, 0, 0, 1};
    r.shape.kind = XelEngine::Component::CollSweptSphere;
    r.shape.size[0] = 1.0f;
    // A start position in the parameters is overwritten by the carrier's own, so x must come out
    // as 5.
    r.shape.startPosition = {239, 239, 239, 1};
    AttackGameObject* c = carrier(r);
    auto& shapes = c->getSender()->collisionState();
    EXPECT_FLOAT_EQ(shapes.shape.startPosition.x, 5.0f);
    EXPECT_FLOAT_EQ(c->carrierState().lastPosition.x, 5.0f);
    c->setLocalPosition({7, 0, 0, 1});
    c->update(1.0f);
    // The first update starts its sweep at the new position 7, not at the spawn position 5. The
    // second one sweeps from there, 7 to 9.
    EXPECT_FLOAT_EQ(shapes.worldShape.startPosition.x, 7.0f);
    c->setLocalPosition({9, 0, 0, 1});
    c->update(1.0f);
    EXPECT_FLOAT_EQ(shapes.worldShape.startPosition.x, 7.0f);
    EXPECT_FLOAT_EQ(shapes.worldShape.position.x, 9.0f);
    EXPECT_EQ(shapes.shape.kind, XelEngine::Component::CollSweptSphere);
}

TEST_F(AttackObjectsTest, ABoundCarrierFollowsItsComponent) {
    auto* holder = body({1, 2, 3, 1});
    AttackObjectParam r;
    r.lifeTime = -1.0f;
    r.bindToComponent = 1;
    r.bindComponent = holder;
    r.shape.kind = XelEngine::Component::CollSphere;
    r.shape.size[0] = 1.0f;
    AttackGameObject* c = carrier(r);
    EXPECT_EQ(c->getParent(), holder);
    Vector4 at;
    c->getWorldPosition(at);
    // The parameters give no position, so the 2 comes from the holder.
    EXPECT_FLOAT_EQ(at.y, 2.0f);
    roots.pop_back();
    // Detached so that the tear-down deletes the carrier as a root of its own and not as the
    // holder's child.
    holder->detachChild(c);
    roots.push_back(c);
}

TEST_F(AttackObjectsTest, BulletLimits) {
    struct Case {
        const char* name;
        float distance, time, speed;
        // Distance 30 at speed 2 is used up after 30 / 2 = 15 updates. With a time of 4, a
        // distance of 0 does not end the bullet early, but -1 for both ends it on the first
        // update.
        int endsIn;
    } cases[] = {
        {"no limits", -1.0f, -1.0f, 2.0f, 1},
        {"distance 30 at speed 2", 30.0f, -1.0f, 2.0f, 15},
        {"time 4", 0.0f, 4.0f, 2.0f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttackBulletParam p;
        p.limitDistance = c.distance;
        p.limitTime = c.time;
        p.limitEndEffect = "spark";
        const std::size_t effects = countOf("EffectObject");
        AttackBulletObject* b = bullet({0, 0, c.speed, 0}, p);
        EXPECT_EQ(updatesUntilDeleted(b), c.endsIn);
        // Compared with the count taken before the shot, because end effects outlive their bullet
        // and those of earlier rows are still there.
        EXPECT_EQ(countOf("EffectObject"), effects + 1);
    }
}

TEST_F(AttackObjectsTest, AMapStopMovesTheBulletToTheContactAndEndsItNextUpdate) {
    AttackBulletParam p;
    p.bulletEffect = "trail";
    AttackBulletObject* b = bullet({1, -1, 0, 0}, p);
    auto* trail = dynamic_cast<XelEngine::EffectObject*>(b->getBulletEffect());
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->getParent(), b) << "the trail rides on the bullet";
    HitList hits;
    // Contact at x = 3 with the normal pointing up. The velocity (1, -1) has a dot product of -1
    // with it, so the bullet is moving into the surface.
    hits.append({{3, 0, 0, 1}, {0, 1, 0, 0}, 2, 0});
    // Goes through the probe to cover the whole path from recorded hits to the bullet; the two
    // bullets below get the message directly.
    b->getMapProbe()->recordHits(hits, false);
    Vector4 at;
    b->getWorldPosition(at);
    EXPECT_FLOAT_EQ(at.x, 3.0f);
    EXPECT_EQ(trail->stopRequest().requested, 1);
    // The trail is released at the contact, so it is no longer a child when the bullet is deleted
    // one update later.
    EXPECT_EQ(trail->getParent(), nullptr);
    EXPECT_FALSE(manager->isDeleted(b));
    EXPECT_EQ(updatesUntilDeleted(b, 1), 1);

    // Moving away from the surface: ignored.
    AttackBulletObject* away = bullet({1, 1, 0, 0}, p);
    // Here the dot product of (1, 1) and the normal is 1. Only values above 0 count as moving
    // away, so the resting bullet's 0 still ends it.
    away->onMessage("_hitMap", &hits);
    EXPECT_EQ(away->bulletState().finished, 0);
    // Standing still counts as moving into it, without a NaN.
    AttackBulletObject* still = bullet({0, 0, 0, 0}, p);
    still->onMessage("_hitMap", &hits);
    EXPECT_EQ(still->bulletState().finished, 1);
}

TEST_F(AttackObjectsTest, AReflectingBulletLeavesAFloorMirrored) {
    AttackBulletParam p;
    p.mapReflect = 1;
    AttackBulletObject* b = bullet({1, -1, 0, 0}, p);
    b->bulletState().boostVelocity = {0, 1, 0, 1};
    HitList hits;
    hits.append({{3, 0, 0, 1}, {0, 1, 0, 0}, 2, 0});
    b->onMessage("_hitMap", &hits);
    const Vector4 v = b->getMovement()->state().velocity;
    // Mirroring takes twice the part along the normal away: y becomes -1 - 2 * -1 = 1, while x
    // stays 1. The boost is not mirrored but shrinks from 1 to 0.8.
    EXPECT_NEAR(v.x, 1.0f, 1e-5f);
    EXPECT_NEAR(v.y, 1.0f, 1e-5f);
    EXPECT_NEAR(b->bulletState().boostVelocity.y, 0.8f, 1e-5f);
    EXPECT_EQ(b->bulletState().finished, 0);
}

TEST_F(AttackObjectsTest, ABoostWindowInsideOneUpdateAppliesOnce) {
    AttackBulletParam p;
    p.limitDistance = 1000.0f;
    p.boostSpeed = {0, 0, 1, 1};
    // The window runs from 1.5 to 1.7, between the updates that end at 1 and 2, so a test of those
    // times alone would miss it. Four updates leave room for a second boost to show: the speed
    // must be 1 + 1 = 2, not more.
    p.boostSpeedStart = 1.5f;
    p.boostSpeedLimit = 0.2f;
    AttackBulletObject* b = bullet({0, 0, 1, 0}, p);
    for (int i = 0; i < 4; ++i) {
        b->update(1.0f);
    }
    EXPECT_FLOAT_EQ(b->bulletState().boostVelocity.z, 1.0f);
    EXPECT_FLOAT_EQ(b->getMovement()->state().velocity.z, 2.0f);
}

TEST_F(AttackObjectsTest, TheBombStaysWhereTheBulletEnded) {
    AttackBulletParam p;
    // With both limits at -1 the bullet ends on its first update, as in the limits case.
    p.limitDistance = -1.0f;
    p.limitTime = -1.0f;
    AttackBulletBomb bomb;
    bomb.bombHitRadius = 2.0f;
    bomb.atkParam.damageAction = "boom";
    AttackBulletObject* b = bullet({0, 0, 1, 0}, p, nullptr, &bomb);
    b->setWorldPosition({4, 5, 6, 1});
    ASSERT_EQ(updatesUntilDeleted(b), 1);
    const auto carriers = manager->getComponents("AttackGameObject");
    ASSERT_EQ(carriers.size(), 1u);
    auto* explosion = static_cast<AttackGameObject*>(carriers[0]);
    Vector4 at;
    explosion->getWorldPosition(at);
    EXPECT_FLOAT_EQ(at.x, 4.0f);
    // Still 6 although the bullet flies along z at speed 1: the explosion takes the position as it
    // is, without another step.
    EXPECT_FLOAT_EQ(at.z, 6.0f);
    // The bomb parameters above set no life time, so this is the engine's own value.
    EXPECT_FLOAT_EQ(explosion->carrierState().lifeTime, 10.0f);
    EXPECT_EQ(explosion->getSender()->_atkParam.damageAction, "boom");
    // The bullet is waiting for deletion but still exists, and a further update must not set off a
    // second explosion.
    b->update(1.0f);
    EXPECT_EQ(manager->getComponents("AttackGameObject").size(), 1u) << "finished once";
}

TEST_F(AttackObjectsTest, HomingTurnsTowardsTheNearestReceiverOfAnotherTeam) {
    auto* near = body<XelEngine::Component::Action::CollisionAttackRecv>({10, 0, 0, 1});
    near->teamId = 1;
    // This one is nearer, 5 against 10, and straight ahead. If the team were ignored, the velocity
    // would stay at (0, 0, 2).
    auto* friendly = body<XelEngine::Component::Action::CollisionAttackRecv>({0, 0, 5, 1});
    friendly->teamId = 0;
    AttackBulletHoming homing;
    homing.homingSpeedX = 180.0f;
    homing.homingSpeedY = 180.0f;
    AttackBulletParam p;
    p.limitDistance = 1000.0f;
    AttackBulletObject* b = bullet({0, 0, 2, 0}, p, &homing);
    b->update(1.0f);
    Vector4 v = b->getMovement()->state().velocity;
    // Rates of 180 are enough for the whole quarter turn in one update, and the speed of 2 is
    // kept.
    EXPECT_NEAR(v.x, 2.0f, 1e-4f);
    EXPECT_NEAR(v.z, 0.0f, 1e-4f);

    // At speed 0 there is nothing to turn.
    AttackBulletObject* resting = bullet({0, 0, 0, 0}, p, &homing);
    resting->update(1.0f);
    v = resting->getMovement()->state().velocity;
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_FALSE(std::isnan(v.z));
}

} // namespace
