/*
 * Drives effect events through an eventer and checks the EffectObject each one leaves behind: its
 * play request, parent, joint, local transform and stop request. A case builds an event with the
 * fixture, hands it to onEventStart and then finds the effect in the manager by user name.
 * One-shot effects leave no active event, while a loop effect stays linked to its event until
 * onEventEnd or the eventer's deletion stops it. The eventer under test renames effects, so each
 * lookup also exercises the naming hook.
 */
#include "Runtime/Private/Obj/Component/Action/Eventer/EventerActionDefault.h"

#include "Runtime/Private/Effect/EffectObject.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "tests/Runtime/Private/Obj/Component/Action/Eventer/EventerFixture.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace {

using XelEngine::EffectObject;
using XelEngine::sEvent;
using XelEngine::Component::ComponentBase;
using XelEngine::Component::ModelAnim;
using XelEngine::Component::Action::Eventer::EventerActionDefault;
using Xellib::Vector4;

constexpr float kEffectPi = std::numbers::pi_v<float>;

using EngineTest::MirroredAnim;

// Renames every effect, as a game's handler set may.
class RenamingEventer : public EventerActionDefault {
public:
    std::string convertEffectName(const std::string& value, const std::string& eventName,
                                  const std::string& variable) override {
        return value + "@" + eventName + "." + variable;
    }
};

class EventerActionEffectTest : public EngineTest::EventerFixture {
protected:
    void SetUp() override {
        // Has to come first, because attachEventer hangs the eventer under the owner that this
        // call creates.
        EventerFixture::SetUp();
        eventer = attachEventer<RenamingEventer>();
    }
    EffectObject* effectNamed(const std::string& name) {
        // Gives the first match only, and null both when nothing has the name and when the match
        // is not an EffectObject. Callers assert on the result before they use it.
        const std::vector<ComponentBase*> found = manager->searchUserName(name.c_str());
        return found.empty() ? nullptr : dynamic_cast<EffectObject*>(found.front());
    }
    static void expectVector(const Vector4& v, float x, float y, float z) {
        // Leaves w out, so positions, rotations and scales can share the check. The tolerance
        // absorbs rounding, for example from turning degrees into radians.
        EXPECT_NEAR(v.x, x, 1e-5f);
        EXPECT_NEAR(v.y, y, 1e-5f);
        EXPECT_NEAR(v.z, z, 1e-5f);
    }
    EventerActionDefault* eventer = nullptr;
};

TEST_F(EventerActionEffectTest, BuildsTheRequestAndPlacesTheEffectUnderTheOwner) {
    eventer->onEventStart(&event("Effect_OneShot", {{"eff_name", "spark"},
                                                    {"rend_timing", "1"},
                                                    {"rend_priority", "4"},
                                                    {"z_sort_off", "1"},
                                                    {"bind_follow", "1"},
                                                    {"pos", "1;2;3"},
                                                    {"rot", "90;0;-45"},
                                                    {"scl", "2;2;2"}}));
    EffectObject* effect = effectNamed("spark@Effect_OneShot.eff_name");
    ASSERT_NE(effect, nullptr);
    // Following without a "bind_comp" binds to the owner itself.
    EXPECT_EQ(effect->getParent(), owner);
    const XelEngine::EffectPlayParam& r = effect->request();
    EXPECT_EQ(r.pass, 1);
    EXPECT_EQ(r.order, 4);
    // The flag arrives inverted: "z_sort_off" set to 1 gives depthSort 0.
    EXPECT_EQ(r.depthSort, 0);
    EXPECT_EQ(r.loop, 0);
    EXPECT_EQ(r.mirror, 0);
    expectVector(effect->getLocalPosition(), 1, 2, 3);
    // Event rotations are written in degrees and stored in radians, so 90 becomes pi/2 and -45
    // becomes -pi/4.
    expectVector(effect->getLocalRotation(), kEffectPi / 2, 0, -kEffectPi / 4);
    expectVector(effect->getLocalScale(), 2, 2, 2);
    // A one-shot effect is not recorded as active, so there is nothing for a later end event to
    // stop.
    EXPECT_TRUE(eventer->activeEvents().empty());
}

TEST_F(EventerActionEffectTest, AMirroredJointTakesThePartnerAndMirrorsTheLocalTransform) {
    auto* body = XelEngine::createComponent<MirroredAnim>(true);
    // "bind_comp" refers to the model by this user name, so the name and the attachment must be in
    // place before the event starts.
    body->setUserName("body");
    owner->attachChild(body);
    sEvent& loop = event("Effect_Loop", {{"eff_name", "trail"},
                                         {"bind_comp", "body"},
                                         {"bind_joint", "hand_L"},
                                         {"bind_follow", "1"},
                                         {"pos", "1;2;3"},
                                         {"rot", "10;20;30"}});
    eventer->onEventStart(&loop);
    EffectObject* effect = effectNamed("trail@Effect_Loop.eff_name");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getParent(), body);
    // MirroredAnim gives "hand_R" as the partner of "hand_L", and the effect binds to the partner
    // instead of the joint the event names.
    EXPECT_STREQ(effect->getParentJointName().c_str(), "hand_R");
    EXPECT_EQ(effect->request().mirror, 1);
    EXPECT_EQ(effect->request().loop, 1);
    // Mirroring negates x of the position, and y and z of the rotation below: (1, 2, 3) becomes
    // (-1, 2, 3), and (10, 20, 30) degrees becomes (10, -20, -30).
    expectVector(effect->getLocalPosition(), -1, 2, 3);
    const float d = kEffectPi / 180;
    expectVector(effect->getLocalRotation(), 10 * d, -20 * d, -30 * d);
    // Unlike a one-shot effect, a loop is recorded with its object, which is how the end event can
    // find what to stop.
    EXPECT_EQ(eventer->activeEventObject(eventer->findActiveEvent(loop)), effect);

    // An unmirrored joint binds as named.
    eventer->onEventStart(&event(
        "Effect_OneShot",
        {{"eff_name", "dust"}, {"bind_comp", "body"}, {"bind_joint", "hand_R"}, {"bind_follow", "1"}}));
    EffectObject* dust = effectNamed("dust@Effect_OneShot.eff_name");
    ASSERT_NE(dust, nullptr);
    EXPECT_STREQ(dust->getParentJointName().c_str(), "hand_R");
    // MirroredAnim answers "" for "hand_R". That counts as having no partner, so the mirror flag
    // stays 0.
    EXPECT_EQ(dust->request().mirror, 0);
}

TEST_F(EventerActionEffectTest, KeepingTheRotationFollowsTheModelsPositionOnly) {
    auto* body = XelEngine::createComponent<ModelAnim>(true);
    body->setUserName("body");
    owner->attachChild(body);
    // The turn is set before the event starts, because the effect takes over the rotation the
    // model has at that moment.
    body->setLocalRotation({0.0f, kEffectPi / 2, 0.0f, 1.0f});
    eventer->onEventStart(&event("Effect_OneShot", {{"eff_name", "glow"},
                                                    {"bind_comp", "body"},
                                                    {"bind_not_rot", "1"},
                                                    {"bind_follow", "1"},
                                                    {"scl", "1;1;1"},
                                                    {"pos", "0;0;1"}}));
    EffectObject* effect = effectNamed("glow@Effect_OneShot.eff_name");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getParent(), body);
    // A quarter turn about y carries (0, 0, 1) to (1, 0, 0). Neither the owner nor the model has
    // been moved, so this is also the world position.
    Vector4 at;
    effect->getWorldPosition(at);
    expectVector(at, 1, 0, 0); // "pos" turned by the rotation it had when bound
    // Turning the model back separates the two behaviours: an effect that followed the rotation
    // would now read 0 about y, while this one keeps pi/2.
    body->setLocalRotation({0.0f, 0.0f, 0.0f, 1.0f});
    Vector4 turned;
    effect->getWorldRotation(turned);
    EXPECT_NEAR(turned.y, kEffectPi / 2, 1e-5f);
}

TEST_F(EventerActionEffectTest, WithoutFollowingTheEffectStaysWhereItStarted) {
    // The start position is the owner's 5 plus the event's 1, which gives the 6 expected at the
    // end.
    owner->setLocalPosition({5.0f, 0.0f, 0.0f, 1.0f});
    eventer->onEventStart(
        &event("Effect_OneShot", {{"eff_name", "puff"}, {"pos", "1;0;0"}, {"scl", "1;1;1"}}));
    EffectObject* effect = effectNamed("puff@Effect_OneShot.eff_name");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getParent(), nullptr);
    // An effect still tied to the owner would now stand at 10 instead of 6.
    owner->setLocalPosition({9.0f, 0.0f, 0.0f, 1.0f});
    Vector4 at;
    effect->getWorldPosition(at);
    expectVector(at, 6, 0, 0);
}

TEST_F(EventerActionEffectTest, LoopEndsStopTheirOwnEffectAsTheDeleteMethodSays) {
    // One "delete_method" text with the outcome expected at the end event: whether the stop mode
    // is nonzero, and whether the effect loses its parent so that it stays where it was.
    struct Case {
        const char* method;
        bool immediate;
        bool leftInPlace;
    };
    for (const Case& c : {Case{"0", false, false}, Case{"1", false, true}, Case{"2", true, false}}) {
        // The method is part of the name, so a lookup cannot pick up an effect of an earlier round
        // that is still registered.
        const std::string name = std::string("loop") + c.method;
        sEvent& mine =
            event("Effect_Loop", {{"eff_name", name}, {"bind_follow", "1"}, {"delete_method", c.method}});
        // Same type as the first event but with another effect name. Matching by type alone could
        // stop the wrong loop, which the check on the second effect would reveal.
        sEvent& other = event("Effect_Loop", {{"eff_name", name + "b"}, {"bind_follow", "1"}});
        eventer->onEventStart(&mine);
        eventer->onEventStart(&other);
        EffectObject* effect = effectNamed(name + "@Effect_Loop.eff_name");
        EffectObject* second = effectNamed(name + "b@Effect_Loop.eff_name");
        ASSERT_NE(effect, nullptr);
        ASSERT_NE(second, nullptr);
        eventer->onEventEnd(&mine);
        EXPECT_TRUE(effect->stopRequest().requested != 0) << c.method;
        EXPECT_EQ(effect->stopRequest().mode != 0, c.immediate) << c.method;
        // Deletion after the end is requested for all three methods; only the stop mode and the
        // parent differ.
        EXPECT_EQ(effect->stopRequest().deleteWhenEnded, 1) << c.method;
        EXPECT_EQ(effect->getParent() == nullptr, c.leftInPlace) << c.method;
        EXPECT_FALSE(second->stopRequest().requested != 0) << c.method;
        eventer->onEventEnd(&other);
        EXPECT_TRUE(second->stopRequest().requested != 0) << c.method;
        // Both links must be gone before the next round adds its own.
        EXPECT_TRUE(eventer->activeEvents().empty());
    }
}

TEST_F(EventerActionEffectTest, AnEventerGoingAwayStopsTheLoopsItStillHolds) {
    eventer->onEventStart(&event("Effect_Loop", {{"eff_name", "aura"}, {"bind_follow", "1"}}));
    EffectObject* effect = effectNamed("aura@Effect_Loop.eff_name");
    ASSERT_NE(effect, nullptr);
    // The effect hangs under the owner and not under the eventer, so it outlives this deletion and
    // its stop request can still be read.
    delete eventer;
    EXPECT_TRUE(effect->stopRequest().requested != 0);
    // Mode 0 is the stop that is not immediate, the same one that delete method "0" asks for.
    EXPECT_EQ(effect->stopRequest().mode, 0);
}

} // namespace
