/*
 * Turns event parameters into attack records, melee carriers and projectiles, and checks what
 * comes out. Each test builds an event from name and value pairs, then either passes it to one of
 * the eventer's make methods and reads the filled record, or starts and ends it and watches the
 * object manager. The eventer used here tags converted names, so a string result shows both its
 * value and the variable it was read from. The owner's position and rotation are set before the
 * call, because the records are computed from them.
 */
#include "Runtime/Private/Obj/Component/Action/Eventer/EventerActionDefault.h"

#include "Runtime/Private/Obj/Component/Action/AttackParam.h"
#include "tests/Runtime/Private/Obj/Component/Action/Eventer/EventerFixture.h"

#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/Obj/AttackGameObject.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Xellib/Source/System/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <string>
#include <vector>

namespace {

using XelEngine::sEvent;
using XelEngine::Component::ComponentBase;
using XelEngine::Component::Action::AttackParam;
using XelEngine::Component::Action::Eventer::EventerActionDefault;

// The tests turn the owner by kPi / 2 about y, which carries its forward from +z to +x.
constexpr float kPi = std::numbers::pi_v<float>;

// Tags converted names with the variable they came from.
class TaggingEventer : public EventerActionDefault {
public:
    // The middle parameter is ignored. The value "fall" read from "damage_action" becomes
    // "fall<damage_action".
    std::string convertDamageActionName(const std::string& value, const std::string&,
                                        const std::string& variable) override {
        return value + "<" + variable;
    }
    // An empty value still gets its tag, so an unset "hit_se" comes out as "<hit_se". Effect names
    // have no such override here and stay untagged.
    std::string convertSoundName(const std::string& value, const std::string&,
                                 const std::string& variable) override {
        return value + "<" + variable;
    }
};

class EventerActionAttackTest : public EngineTest::EventerFixture {
protected:
    void SetUp() override {
        EventerFixture::SetUp();
        XelEngine::installDefaultGenerators();
        // attachEventer belongs to the fixture, so it has to come after the fixture's own set-up.
        eventer = attachEventer<TaggingEventer>();
    }
    // Compares within 1e-5 because a float turn by kPi / 2 leaves small remainders instead of
    // exact zeros. The w component is not compared.
    static void expectVector(const Xellib::Vector4& v, float x, float y, float z) {
        EXPECT_NEAR(v.x, x, 1e-5f);
        EXPECT_NEAR(v.y, y, 1e-5f);
        EXPECT_NEAR(v.z, z, 1e-5f);
    }
    // Typed as the base class; the tagging overrides are still reached through virtual calls.
    EventerActionDefault* eventer = nullptr;
};

// One event carries two sets of values, and the prefix argument picks the set. Neither set falls
// back on the other: the shot's fall rate stays 0 although "bomb_blow_fall_rate" is 0.25, and the
// bomb's blow time stays 0 although "blow_time" is 4.
TEST_F(EventerActionAttackTest, AttackParametersComeFromTheDamageVariablesUnderTheirPrefix) {
    sEvent& e = event("Attack_Bullet", {{"blow_move", "1;2;3"},
                                        {"blow_time", "4"},
                                        {"blow_type", "2"},
                                        {"hitstop_time", "0.5"},
                                        {"damage_action", "fall"},
                                        {"hit_effect", "spark"},
                                        {"bomb_hit_count", "3"},
                                        {"bomb_hit_se", "boom"},
                                        {"bomb_blow_fall_rate", "0.25"}});
    AttackParam shot;
    // A stale entry shows that the call replaces the list; appending would leave two entries and
    // fail the comparison below.
    shot.hitEffects = {"left over"};
    eventer->makeAttackParam(shot, e, "");
    EXPECT_FLOAT_EQ(shot.blowMove.y, 2.0f);
    // The text gives three numbers, and w is filled in as 1.
    EXPECT_FLOAT_EQ(shot.blowMove.w, 1.0f);
    EXPECT_FLOAT_EQ(shot.blowTime, 4.0f);
    EXPECT_EQ(shot.blowType, 2);
    EXPECT_FLOAT_EQ(shot.hitStopTime, 0.5f);
    EXPECT_EQ(shot.hitCount, 0); // not set: the attack hits nothing
    EXPECT_FLOAT_EQ(shot.blowFallRate, 0.0f);
    EXPECT_EQ(shot.damageAction, "fall<damage_action");
    EXPECT_EQ(shot.hitEffects, (std::vector<std::string>{"spark"}));
    // An unset sound still yields one entry, not an empty list, and that entry has gone through
    // the converter.
    EXPECT_EQ(shot.hitSes, (std::vector<std::string>{"<hit_se"}));
    EXPECT_EQ(XelEngine::getWeakComponent(shot.owner), owner);
    // The record holds the event's address, not a copy, so the event must stay in place for as
    // long as the record is read.
    EXPECT_EQ(shot.event, &e);
    EXPECT_EQ(shot.teamId, eventer->attackTeam());

    AttackParam bomb;
    eventer->makeAttackParam(bomb, e, "bomb_");
    EXPECT_EQ(bomb.hitCount, 3);
    EXPECT_FLOAT_EQ(bomb.blowFallRate, 0.25f);
    EXPECT_FLOAT_EQ(bomb.blowTime, 0.0f);
    EXPECT_EQ(bomb.hitSes, (std::vector<std::string>{"boom<bomb_hit_se"}));
    // One empty entry again, this time without a tag because effect names are not tagged.
    EXPECT_EQ(bomb.hitEffects, (std::vector<std::string>{""}));
}

// Ending the event drops the link at once, but the fate of the carrier depends on whether it has
// been updated yet. Ended before its first update, it survives one manager update and is gone
// after the second.
TEST_F(EventerActionAttackTest, AMeleeCarrierEndedInItsFirstStepLastsThroughThatFramesCollisions) {
    auto* melee = eventer;
    sEvent& e = event("Attack_Melee", {{"coll_shape", "1"}, {"coll_radius", "0.5"}});
    melee->onEventStart(&e);
    // The pointer has to be fetched before onEventEnd, which empties the active list. Index 0 is
    // right because a single event is running.
    auto* carrier = static_cast<XelEngine::GameObject*>(melee->activeEventObject(0));
    ASSERT_NE(carrier, nullptr);
    melee->onEventEnd(&e);
    EXPECT_TRUE(melee->activeEvents().empty());
    EXPECT_FALSE(manager->isDeleted(carrier));
    manager->update(1.0f);
    EXPECT_FALSE(manager->isDeleted(carrier)); // its timer counted down: still there for the collisions
    EXPECT_TRUE(carrier->isActive());
    manager->update(1.0f);
    EXPECT_TRUE(manager->isDeleted(carrier));

    // A carrier that has been updated goes at once.
    melee->onEventStart(&e);
    auto* updated = melee->activeEventObject(0);
    manager->update(1.0f);
    melee->onEventEnd(&e);
    EXPECT_TRUE(manager->isDeleted(updated));

    // An eventer that goes while its attack runs takes the carrier with it.
    melee->onEventStart(&e);
    auto* orphan = melee->activeEventObject(0);
    manager->update(1.0f);
    // This is the same object as the eventer member, so neither pointer may be used after this
    // line.
    delete melee;
    EXPECT_TRUE(manager->isDeleted(orphan));
}

TEST_F(EventerActionAttackTest, MeleeCarriersTakeTheirShapeAndPlaceFromTheEvent) {
    owner->setLocalPosition({1.0f, 0.0f, 0.0f, 1.0f});
    owner->setLocalRotation({0.0f, kPi / 2, 0.0f, 1.0f});
    // The use of the size slots depends on the shape: radius alone for "1", radius and height for
    // "2", radius, height and angle for "3". Shape "4" leaves them at zero even though the event
    // supplies the numbers.
    struct Case {
        const char* shape;
        std::int32_t kind;
        float size[3];
    };
    // The event's angle is "90.7" but the fan expects exactly kPi / 2: the fraction is dropped
    // before the change to radians, so 90.7 becomes 90. The 1e-6 tolerance would catch a kept
    // fraction.
    const Case cases[] = {
        {"1", XelEngine::Component::CollSweptSphere, {0.5f, 0.0f, 0.0f}},
        {"2", XelEngine::Component::CollCapsule, {0.5f, 2.0f, 0.0f}},
        {"3", XelEngine::Component::CollFan, {0.5f, 2.0f, kPi / 2}},
        {"4", XelEngine::Component::CollNone, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        XelEngine::AttackObjectParam record;
        eventer->makeAttackObjectParam(record, event("Attack_Melee", {{"coll_shape", c.shape},
                                                                      {"coll_radius", "0.5"},
                                                                      {"coll_height", "2"},
                                                                      {"coll_angle", "90.7"},
                                                                      {"coll_pos", "0;1;2"},
                                                                      {"coll_rot", "0;0;90"}}));
        EXPECT_EQ(record.shape.kind, c.kind) << c.shape;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(record.shape.size[i], c.size[i], 1e-6f) << c.shape << i;
        }
        EXPECT_FLOAT_EQ(record.lifeTime, -1.0f);
        EXPECT_EQ(record.bindToComponent, 0);
        // The offset is added without being turned by the owner's yaw: (1,0,0) + (0,1,2) =
        // (1,1,2). A turned offset would have given (3,1,0).
        expectVector(record.position, 1, 1, 2); // the eventer's position plus "coll_pos"
        // Rotations add per component, in radians: the owner's (0, kPi / 2, 0) plus 0;0;90 in
        // degrees.
        expectVector(record.rotation, 0, kPi / 2, kPi / 2);
    }
    XelEngine::AttackObjectParam sphere;
    eventer->makeAttackObjectParam(sphere, event("Attack_Melee", {{"coll_shape", "1"}}));
    EXPECT_FLOAT_EQ(sphere.shape.startPosition.x, 239.0f);

    auto* body = XelEngine::createComponent<XelEngine::Component::ModelAnim>(true);
    body->setUserName("body");
    owner->attachChild(body);
    // With a bind component the position stays a plain offset: "coll_pos" comes back as (0,1,2),
    // without the owner's x of 1. The component is found by its user name, so that is set first.
    XelEngine::AttackObjectParam bound;
    eventer->makeAttackObjectParam(
        bound, event("Attack_Melee",
                     {{"coll_bind_comp", "body"}, {"coll_bind_joint", "hand_R"}, {"coll_pos", "0;1;2"}}));
    EXPECT_EQ(bound.bindToComponent, 1);
    EXPECT_EQ(bound.bindComponent, body);
    EXPECT_EQ(bound.bindJoint, "hand_R");
    expectVector(bound.position, 0, 1, 2);
}

// Unlike the melee offset, the fire offset turns with the owner: (0,0,2) becomes (2,0,0), and
// adding the owner's (1,0,0) gives (3,0,0). The shot speed (0,0,1) turns into (1,0,0) in the same
// way.
TEST_F(EventerActionAttackTest, ProjectilesFireAlongTheEventersForward) {
    owner->setLocalPosition({1.0f, 0.0f, 0.0f, 1.0f});
    owner->setLocalRotation({0.0f, kPi / 2, 0.0f, 1.0f});
    XelEngine::Component::Action::Eventer::AttackBulletSetup setup;
    eventer->makeAttackBulletSetup(setup, event("Attack_Bullet", {{"fire_shot_speed", "0;0;1"},
                                                                  {"fire_offset_pos", "0;0;2"},
                                                                  {"hit_through", "5"},
                                                                  {"limit_distance", "12"},
                                                                  {"bomb_hit_count", "2"},
                                                                  {"bomb_effect_rot_zero", "1"},
                                                                  {"hit_map_se", "clang"}}));
    expectVector(setup.fire.fireVelocity, 1, 0, 0);
    expectVector(setup.fire.firePosition, 3, 0, 0);
    // A "hit_through" of 5 lies outside 0 to 3 and counts as no piercing. Taking its low bits
    // instead would give 1 here.
    EXPECT_EQ(setup.bullet.throughTargets, 0);
    EXPECT_EQ(setup.bullet.throughMap, 0);
    EXPECT_FLOAT_EQ(setup.bullet.limitDistance, 12.0f);
    EXPECT_EQ(setup.bullet.hitMapSe, "clang<hit_map_se");
    EXPECT_EQ(setup.useBomb, 0);
    EXPECT_EQ(setup.bomb.atkParam.hitCount, 2); // read and filled, launched without
    // The flag is inverted on the way in: "bomb_effect_rot_zero" set to 1 gives a rotate value of
    // 0.
    EXPECT_EQ(setup.bomb.bombEffectRotate, 0);

    // Pitched up by 90 degrees about the owner's left axis.
    eventer->makeAttackBulletSetup(
        setup, event("Attack_Bullet", {{"fire_shot_speed", "0;0;1"}, {"fire_shot_rotX", "90"}}));
    // The absolute value leaves the direction of the pitch open; the test asks just that the shot
    // has become vertical.
    EXPECT_NEAR(std::abs(setup.fire.fireVelocity.y), 1.0f, 1e-5f);

    // Bit 0 lets the bullet through targets and bit 1 through the map, so "2" gives 0 and 1. The
    // setup is reused, so each call must overwrite both flags.
    for (const char* through : {"0", "1", "2", "3"}) {
        eventer->makeAttackBulletSetup(setup, event("Attack_Bullet", {{"hit_through", through}}));
        const int t = through[0] - '0';
        EXPECT_EQ(setup.bullet.throughTargets, t & 1) << t;
        EXPECT_EQ(setup.bullet.throughMap, (t >> 1) & 1) << t;
    }
}

// A zero x scale collapses one axis of the gun's frame, and normalising a zero-length axis would
// divide zero by zero. The velocity must still come out as (0,0,1), and the position as the gun's
// own place, (0,2,0).
TEST_F(EventerActionAttackTest, AJointFrameWithAZeroScaleGivesNoNaN) {
    auto* gun = XelEngine::createComponent<XelEngine::Component::ModelAnim>(true);
    gun->setUserName("gun");
    gun->setLocalPosition({0.0f, 2.0f, 0.0f, 1.0f});
    gun->setLocalScale({0.0f, 1.0f, 1.0f, 1.0f});
    owner->attachChild(gun);
    XelEngine::Component::Action::Eventer::AttackBulletSetup setup;
    eventer->makeAttackBulletSetup(setup, event("Attack_Bullet", {{"fire_comp", "gun"},
                                                                  {"fire_joint", "hand_L"},
                                                                  {"fire_joint_rot", "1"},
                                                                  {"fire_shot_speed", "0;0;1"}}));
    EXPECT_FALSE(Xellib::isVectorNaN(setup.fire.fireVelocity));
    expectVector(setup.fire.firePosition, 0, 2, 0);
    expectVector(setup.fire.fireVelocity, 0, 0, 1);
}

// The projectile shows up as one new root in the manager. It is not linked to the event, so the
// active list stays empty.
TEST_F(EventerActionAttackTest, TheBulletEventLaunchesAProjectile) {
    const std::size_t before = manager->getAllRoots().size();
    eventer->onEventStart(&event("Attack_Bullet", {{"fire_shot_speed", "0;0;1"}, {"use_bomb", "1"}}));
    EXPECT_EQ(manager->getAllRoots().size(), before + 1);
    EXPECT_TRUE(eventer->activeEvents().empty());
}

} // namespace
