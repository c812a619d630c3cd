/*
 * Sends hits, breaks, deaths and other reactions to an action manager component and checks the
 * orders and events that follow. Orders are read in three ways: taken() removes those not marked
 * keep, peek() leaves the list alone, and winner() runs the selection rule over it. Events are
 * recorded by watch(), either on the character's hub or on the attacker's. Broken parts, death and
 * being in the air persist in the component, so the steps of a test build on each other.
 */
#include "Game/Character/ActionManagerComponent.h"
#include "Game/Character/AttackInfo.h"
#include "Game/Pawn/PawnCache.h"
#include "Game/Presentation/FloatAmount.h"
#include "tests/Game/Character/OrderReaders.h"
#include "tests/Runtime/Private/Obj/Component/Action/ActManagerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

using TestSupport::OrderReader;
using TestSupport::OrderTaker;

// A character hub with an action manager component and an attacker whose hub records what it hears.
class ReactionOrdersTest : public EngineTest::ActManagerFixture {
protected:
    void SetUp() override {
        ActManagerFixture::SetUp();
        component = XelEngine::createComponent<CActionManagerComponent>(
            false, &hub, CStringHash("ActionManager"), CActionManagerSetting{});
        hub.ApplyRequests();
        attackerHub.AddChild(&attackerEvent);
        // The hit names the child event, while the tests listen on its parent attackerHub, so a
        // report counts only if it arrives there.
        hit.attacker = &attackerEvent;
    }
    void TearDown() override {
        delete component;
        ActManagerFixture::TearDown();
    }
    void send(const char* name, void* data = nullptr) { hub.Send(name, data); }
    // The orders posted immediate since the last call, taken off.
    std::vector<CActionOrder> taken(const char* list = "SelectImmediateAction") {
        OrderTaker taker;
        hub.Send(list, &taker);
        return taker.seen;
    }
    Names immediate() {
        Names names;
        for (const CActionOrder& order : taken()) {
            names.emplace_back(order.slots[0].action.GetString());
        }
        return names;
    }
    // The orders posted under a list, left in place.
    std::vector<CActionOrder> peek(const char* list) {
        OrderReader reader;
        hub.Send(list, &reader);
        return reader.seen;
    }
    // Moves to the ground or the air and drops the locomotion orders that posts.
    void land(bool grounded) {
        // Only the immediate list is emptied afterwards. What the move posts among the end orders
        // stays, which is why Jamp_loop can win in the death test.
        send(grounded ? "StartGround" : "StartAir");
        taken();
    }
    // The action the selection rule picks (the pass takes the list's orders off) from a list against a
    // current order of priority 0.
    std::string winner(const char* list) {
        CActionOrder current;
        // A default order has priority 33, far above the 3 of the Run_loop that has to be able to
        // win here.
        current.priority = 0;
        CSelectNextOrderVisitor visitor(current);
        hub.Send(list, &visitor);
        // The best order is read only when the visitor found one; an empty result means that
        // nothing was selected.
        return visitor.found ? visitor.best->slots[0].action.GetString() : "";
    }
    // The watched names share one list, so comparing it also checks the order between different
    // events.
    void watch(CEvent& target, std::initializer_list<const char*> names, Names& into) {
        for (const char* name : names) {
            target.Bind(name, [&into, name](void*) {
                into.emplace_back(name);
                return false;
            });
        }
    }
    void hitResult() {
        // The event hands out a mutable pointer, so a copy is sent and hit stays the same for the
        // next call.
        AttackInfo copy = hit;
        send("HitResult", &copy);
    }
    XelEngine::Component::ComponentBase* transformTimer() {
        // Returns the first component that is not the manager, or null. It cannot tell one timer
        // from another, so it suits a test where the transformation's timer is the only extra
        // component.
        for (auto* c : component->getComponentsByClass("ComponentBase")) {
            if (c != component) {
                return c;
            }
        }
        return nullptr;
    }

    CEvent hub;
    CActionManagerComponent* component = nullptr;
    CEvent attackerHub;
    CEvent attackerEvent;
    AttackInfo hit;
};

TEST_F(ReactionOrdersTest, SimpleReactionsTakeTheirPrioritiesFromTheGround) {
    struct Case {
        const char* event;
        const char* action;
        std::int32_t priority;
        std::int32_t running;
        const char* startEvent;
    };
    // The first number is the priority of the order and the second its running priority. They can
    // differ widely: SuccessParry is posted at 18 and runs at 7, and EndStun drops from 28 to 0,
    // while a guard stays at 27.
    const Case ground[] = {{"StartParryAction", "Parry", 8, 18, "OnParry"},
                           {"SuccessParry", "ParryAttack", 18, 7, "OnParryAttack"},
                           {"SuccessGuard", "GuardDamage", 27, 27, ""},
                           {"StartStun", "Stan_in", 28, 28, ""},
                           {"EndStun", "Stan_out", 28, 0, ""},
                           {"StartEcstasyAttack", "Exc", 19, 30, "OnEcstasy"},
                           {"StartTeleportAction", "Change_in", 33, 33, ""},
                           {"StartFriendTeleportAction", "Change_out", 33, 33, "OnAfterTeleportAction"}};
    for (const Case& c : ground) {
        send(c.event);
        // Taking the orders after each event keeps the rows apart; a leftover would make the next
        // size 2.
        const std::vector<CActionOrder> orders = taken();
        ASSERT_EQ(orders.size(), 1u) << c.event;
        EXPECT_EQ(orders[0].slots[0].action, CStringHash(c.action)) << c.event;
        EXPECT_EQ(orders[0].priority, c.priority) << c.event;
        EXPECT_EQ(orders[0].runningPriority, c.running) << c.event;
        EXPECT_EQ(orders[0].startEvent, CHashWrap(c.startEvent)) << c.event;
    }
    send("StartStun");
    EXPECT_EQ(taken()[0].slots[1].action, CStringHash("Stan_loop"));
    // Unlike the rows above, this reaction has no fixed action: the name arrives as the event's
    // data.
    CStringHash damage("Damage_Blow");
    send("StartDamageAction", &damage);
    const std::vector<CActionOrder> damaged = taken();
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(damaged[0].slots[0].action, damage);
    EXPECT_EQ(damaged[0].startEvent, CHashWrap("OnDamage"));
    // In the air the parry reads the air column.
    land(false);
    send("StartParryAction");
    const std::vector<CActionOrder> air = taken();
    ASSERT_EQ(air.size(), 1u);
    // The same parry was 8 and 18 on the ground.
    EXPECT_EQ(air[0].priority, 21);
    EXPECT_EQ(air[0].runningPriority, 24);
}

TEST_F(ReactionOrdersTest, BreakingTheChestBreaksEveryIntactPartThenCutsAndEachBreakIsReportedOnce) {
    Names heard;
    watch(attackerHub,
          {"CompleteBreakNeck", "CompleteBreakLArm", "CompleteBreakRArm", "CompleteBreakChest",
           "CompleteBreakWidth", "StartCameraZoom", "PlaySound"},
          heard);
    // Nothing is broken yet, so the chest takes the neck, the left arm and the right arm with it,
    // in that order, before its own cut. The right arm is the last of them and stays without
    // CutDamage_r.
    send("BreakChest");
    // Read in place, because winner() below needs the same orders.
    const std::vector<CActionOrder> orders = peek("SelectImmediateAction");
    ASSERT_EQ(orders.size(), 3u) << "the last arm broken posts no reaction";
    EXPECT_EQ(orders[0].slots[0].action, CStringHash("CutHeadDamage"));
    EXPECT_EQ(orders[1].slots[0].action, CStringHash("CutDamage_l"));
    EXPECT_EQ(orders[2].slots[0].action, CStringHash("CutHorizontal_l"));
    EXPECT_EQ(orders[0].priority, 11);
    EXPECT_EQ(orders[0].runningPriority, 27);
    EXPECT_EQ(orders[2].priority, 32);
    EXPECT_TRUE(orders[2].noEnd);
    // The final cut wins with 32 over the 11 of the head reaction, so the posting order does not
    // matter.
    EXPECT_EQ(winner("SelectImmediateAction"), "CutHorizontal_l");

    // Breaks are not reported when they happen but with the next HitResult, which delivers the
    // four reports in the order of the breaks.
    hitResult();
    EXPECT_EQ(heard,
              (Names{"CompleteBreakNeck", "CompleteBreakLArm", "CompleteBreakRArm", "CompleteBreakChest"}));
    heard.clear();
    send("BreakNeck");
    EXPECT_TRUE(immediate().empty()) << "nothing of neck and arms is left";
    hitResult();
    EXPECT_TRUE(heard.empty()) << "reported once in a life";

    // A width cut whooshes the attacker's camera before its report; a hit without attacker only disarms.
    send("BreakWidth");
    EXPECT_EQ(immediate(), Names{"CutHorizontal_l"});
    hitResult();
    EXPECT_EQ(heard, (Names{"StartCameraZoom", "PlaySound", "CompleteBreakWidth"}));
    heard.clear();
    // The break arms a report, the hit without attacker uses it up, and the proper hit after it
    // finds nothing to tell.
    send("BreakHeight");
    AttackInfo anonymous;
    send("HitResult", &anonymous);
    hitResult();
    EXPECT_TRUE(heard.empty());
}

TEST_F(ReactionOrdersTest, PartBreaksReactOnlyOnTheGround) {
    land(false);
    send("BreakNeck");
    EXPECT_TRUE(immediate().empty());
    land(true);
    // Here the right arm does react, because the left one is still whole; in the chest break it
    // was the last and stayed silent.
    send("BreakRArm");
    EXPECT_EQ(immediate(), Names{"CutDamage_r"});
    send("BreakNeck"); // again: the left arm still stands
    EXPECT_EQ(immediate(), Names{"CutHeadDamage"});
}

TEST_F(ReactionOrdersTest, DeathPlaysOnTheGroundThenLoopsUntilRevived) {
    send("RegisterNeutralAction");
    CActionOrder loop;
    loop.SetAction(0, CStringHash("Run_loop"));
    loop.priority = 3;
    // winner() takes orders off as it selects. The loop has to survive that to win again after the
    // revival, so it is marked keep.
    loop.keep = true;
    send("OrderEndAction", &loop);

    send("Dead");
    EXPECT_TRUE(component->IsDead());
    EXPECT_EQ(immediate(), Names{"Death_in_00"});
    EXPECT_EQ(winner("SelectEndAction"), "Death_loop") << "12 beats the loop's 3 and neutral's 0";
    send("Dead"); // a second death replaces the loop order, it does not add one
    // Discards the second Death_in_00; the check below concerns the end orders.
    taken();
    Names standing;
    // The list also holds neutral and the run loop, so the test counts the name instead of
    // comparing sizes.
    for (const CActionOrder& order : peek("SelectEndAction")) {
        standing.emplace_back(order.slots[0].action.GetString());
    }
    EXPECT_EQ(std::count(standing.begin(), standing.end(), "Death_loop"), 1);

    send("Revive");
    EXPECT_FALSE(component->IsDead());
    // Revive withdraws Death_loop, and the loop's 3 is the highest priority left.
    EXPECT_EQ(winner("SelectEndAction"), "Run_loop");

    land(false);
    // In the air the death loop is posted right away, but the immediate Death_in_00 is held back.
    send("Dead");
    EXPECT_TRUE(immediate().empty()) << "the landing plays the death";
    Names standingInAir;
    for (const CActionOrder& order : peek("SelectEndAction")) {
        standingInAir.emplace_back(order.slots[0].action.GetString());
    }
    EXPECT_EQ(std::count(standingInAir.begin(), standingInAir.end(), "Death_loop"), 1);
    EXPECT_EQ(winner("SelectEndAction"), "Jamp_loop") << "the air loop (13) outranks it until the landing";
}

TEST_F(ReactionOrdersTest, EcstasyAttackNeedsAFullGaugeAndWhooshesWhenItStarts) {
    Names heard;
    watch(hub, {"StartEcstasyAttack", "PlaySound"}, heard);
    CFloatAmount gauge;
    // The gauge must reach 1.0; at 0.99 the attempt sends nothing.
    gauge.value = 0.99f;
    send("UpdateEcstasy", &gauge);
    send("TryEcstasyAttack");
    EXPECT_TRUE(heard.empty());
    gauge.value = 1.0f;
    send("UpdateEcstasy", &gauge);
    send("TryEcstasyAttack");
    // PlaySound is watched too but missing here, so asking for the attack makes no sound yet.
    EXPECT_EQ(heard, Names{"StartEcstasyAttack"});
    EXPECT_EQ(immediate(), Names{"Exc"});
    heard.clear();
    std::string cue;
    hub.Bind("PlaySound", [&cue](void* data) {
        cue = static_cast<const CSoundSetting*>(data)->cue;
        return false;
    });
    // OnEcstasy is the start event of the Exc order, so sending it by hand plays the part of the
    // action beginning.
    send("OnEcstasy");
    EXPECT_EQ(cue, "cam_exc_whoosh");
}

TEST_F(ReactionOrdersTest, ATransformationWaitsForTheGroundAndRepeatsUntilItsStopEvent) {
    Names heard;
    watch(hub, {"StopCool"}, heard);
    land(false);
    // Stops the cool at once, while the transformation itself is only prepared and left to a
    // timer.
    send("StartBerserkAction");
    EXPECT_EQ(heard, Names{"StopCool"});
    ASSERT_TRUE(component->IsTransformPending());
    XelEngine::Component::ComponentBase* timer = transformTimer();
    ASSERT_NE(timer, nullptr);
    // Half a second passes without an order. The timer is not used up by this, since it posts
    // after the landing below.
    timer->update(30.0f);
    EXPECT_TRUE(immediate().empty()) << "in the air";
    land(true);
    timer->update(6.0f); // 0.1 s
    std::vector<CActionOrder> orders = taken();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].slots[0].action, CStringHash("TransformBerserk"));
    EXPECT_EQ(orders[0].priority, 29);
    EXPECT_EQ(orders[0].runningPriority, 33);
    EXPECT_EQ(orders[0].startEvent, CHashWrap("OnBerserkAction"));
    EXPECT_EQ(orders[0].offEvent, CHashWrap("OffBerserkAction"));

    // Pending: the other trigger prepares nothing new but still stops the cool.
    send("StartOverBerserkAction");
    EXPECT_EQ(heard, (Names{"StopCool", "StopCool"}));
    // Another 0.1 s posts the action again, and still TransformBerserk: the second trigger did not
    // replace the pending row.
    timer->update(6.0f);
    EXPECT_EQ(immediate(), Names{"TransformBerserk"});

    send("StartOverBerserk"); // not this row's stop event
    EXPECT_TRUE(component->IsTransformPending());
    // This is the stop event of the pending row. With nothing pending any more, the other trigger
    // is accepted below.
    send("StartBerserk");
    EXPECT_FALSE(component->IsTransformPending());
    send("StartOverBerserkAction");
    EXPECT_TRUE(component->IsTransformPending());
}

TEST_F(ReactionOrdersTest, SafeEndEndsOnlyTheFlagsThatAreSet) {
    Names heard;
    watch(hub, {"UpdateGravityScale", "EndInvincible", "EndSuperArmor", "EndParry", "EndJustAvoid"}, heard);
    send("StartParry");
    // The gravity event is sent on each SafeEnd, whatever the flags; the End events follow only
    // for flags that are set.
    send("SafeEnd");
    EXPECT_EQ(heard, (Names{"UpdateGravityScale", "EndParry"}));
    heard.clear();
    // The first SafeEnd cleared the parry flag, so EndParry does not come again.
    send("SafeEnd");
    EXPECT_EQ(heard, Names{"UpdateGravityScale"});
    for (const char* start : {"StartInvincible", "StartSuperArmor", "StartJustAvoid"}) {
        send(start);
    }
    heard.clear();
    send("SafeEnd");
    // The End events come in a fixed order, and EndParry is absent because no parry was started
    // since it was last ended.
    EXPECT_EQ(heard, (Names{"UpdateGravityScale", "EndInvincible", "EndSuperArmor", "EndJustAvoid"}));
}

} // namespace
