/*
 * Sends movement events to an action manager component and checks which action orders it posts in
 * reply. The fixture creates the component on a hub, and the tests read orders back with visitors
 * sent as event data. Taking the immediate orders removes those not marked keep, so a test calls
 * immediate() once to discard the orders of its preparation and again to see what the measured
 * step posted. The end orders are read in place instead. Later tests use the same fixture for the
 * component's children: the idle timer and the parkour probe.
 */
#include "Game/Character/ActionManagerComponent.h"
#include "Game/Character/OrderMoveRecord.h"
#include "Game/Character/ParkourActionComponent.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "Xellib/Source/Resource/SelecterScript.h"
#include "tests/Game/Character/OrderReaders.h"
#include "tests/Runtime/Private/Obj/Component/Action/ActManagerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestSupport::OrderReader;
using TestSupport::OrderTaker;

class MovementOrdersTest : public EngineTest::ActManagerFixture {
protected:
    void SetUp() override {
        ActManagerFixture::SetUp();
        component = XelEngine::createComponent<CActionManagerComponent>(
            false, &hub, CStringHash("ActionManager"), CActionManagerSetting{});
        hub.ApplyRequests();
    }
    void TearDown() override {
        // Deleting null does nothing, so a test that destroys the component itself must set the
        // pointer to null.
        delete component;
        ActManagerFixture::TearDown();
    }
    void send(const char* name, void* data = nullptr) { hub.Send(name, data); }
    void stick(std::int32_t direction, float length) {
        // The record lives on the stack, so the pointer in the event is good only while the send
        // runs.
        OrderMoveRecord record;
        record.directionClass = direction;
        record.length = length;
        send("OrderMove", &record);
    }
    // The actions of slot 0 posted immediate since the last call.
    std::vector<std::string> immediate() {
        OrderTaker taker;
        // The visitor travels as the event's data and has collected its orders by the time Send
        // returns.
        hub.Send("SelectImmediateAction", &taker);
        std::vector<std::string> names;
        for (const CActionOrder& order : taker.seen) {
            names.emplace_back(order.slots[0].action.GetString());
            // Nothing clears last, so last.back() is the newest order taken, even if the latest
            // call took none.
            last.push_back(order);
        }
        return names;
    }
    std::vector<CActionOrder> endOrders() {
        OrderReader reader;
        hub.Send("SelectEndAction", &reader);
        return reader.seen;
    }

    CEvent hub;
    CActionManagerComponent* component = nullptr;
    std::vector<CActionOrder> last;
};

using Names = std::vector<std::string>;

TEST_F(MovementOrdersTest, StickClassesPostTheirTransitions) {
    struct Case {
        float from;
        float to;
        Names expected;
    };
    // The loop comes first in each row and the transition second. A length of 0.5 walks and 0.9
    // runs, while even 0.0001 already counts as walking. Slowing from a run to a walk has no
    // transition of its own, so Walk_loop appears twice.
    const Case cases[] = {
        {0.0f, 0.5f, {"Walk_loop", "Walk_in"}},   {0.0f, 0.9f, {"Ran_loop", "Ran_in"}},
        {0.5f, 0.0f, {"Neutral", "Walk_out"}},    {0.9f, 0.0f, {"Neutral", "Ran_out"}},
        {0.9f, 0.5f, {"Walk_loop", "Walk_loop"}}, {0.0f, 0.0001f, {"Walk_loop", "Walk_in"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
        // The row 0.5 to 0 follows one that ended in a run; without settling, that run could still
        // turn its Walk_out into Ran_out.
        for (int i = 0; i < 5; ++i) {
            stick(1, c.from); // a settled history
        }
        // Discards the orders posted while settling, so the next call shows just the step to c.to.
        immediate();
        stick(1, c.to);
        EXPECT_EQ(immediate(), c.expected);
    }
}

TEST_F(MovementOrdersTest, RunningStickReleasedThroughWalkingEndsAsARun) {
    for (int i = 0; i < 5; ++i) {
        stick(1, 1.0f);
    }
    immediate();
    // A single walking sample does not make the component forget the run: the release below gives
    // Ran_out, where a settled 0.5 gives Walk_out in the table above.
    stick(1, 0.5f);
    EXPECT_EQ(immediate(), (Names{"Walk_loop", "Walk_loop"}));
    stick(1, 0.0f);
    EXPECT_EQ(immediate(), (Names{"Neutral", "Ran_out"}));
    // A change of direction alone refreshes the loop without a transition.
    stick(1, 0.5f);
    immediate();
    stick(3, 0.5f);
    EXPECT_EQ(immediate(), (Names{"Walk_loop"}));
}

TEST_F(MovementOrdersTest, LockonLoopFollowsTheDirectionAndStandsWithoutAlias) {
    send("StartLockon");
    immediate();
    // In lock-on a moving stick posts a single directional loop, Walk_l for class 3, where the
    // same stick gave Walk_loop in the previous test.
    stick(3, 0.5f);
    EXPECT_EQ(immediate(), (Names{"Walk_l"}));
    stick(0, 0.0f);
    // No selecter entry names "AimNeutral_loop" here.
    EXPECT_EQ(immediate(), (Names{"Walk_f"}));
    EXPECT_EQ(last.back().runningPriority, 0);
}

TEST_F(MovementOrdersTest, LockonStandsInTheAimLoopOnlyWhenItsAliasIsAnActionOfTheCharacter) {
    // Builds a script in memory with one entry that pairs the hash of AimNeutral_loop with the
    // string AimStand.
    TestSupport::BinaryXmlWriter doc;
    const auto root = doc.element(doc.root(), 0);
    const auto entry = doc.element(root, 1);
    doc.hashOf(entry, 2, "AimNeutral_loop");
    doc.string(entry, 3, "AimStand");
    const auto image = doc.build();
    CSelecterScript script;
    script.Walk(image.data(), static_cast<std::uint32_t>(image.size()));
    SetActionSelecterScript(&script);
    // The component from SetUp was created before the script was registered, so the test goes on
    // with a new one made after it.
    delete component;
    component = XelEngine::createComponent<CActionManagerComponent>(false, &hub, CStringHash("ActionManager"),
                                                                    CActionManagerSetting{});
    hub.ApplyRequests();
    // Moves the stick before releasing it, so that the return to rest is a change that posts an
    // order. The names are read before EndLockon is sent, and whatever that posts is discarded by
    // the first immediate() of the next run, so the lambda can be called twice.
    const auto standOrder = [this] {
        send("StartLockon");
        immediate();
        stick(2, 0.5f);
        immediate();
        stick(0, 0.0f);
        const Names names = immediate();
        send("EndLockon");
        return names;
    };
    // The alias names an action this character lacks.
    EXPECT_EQ(standOrder(), (Names{"Walk_f"}));
    // Gives the character an action called AimStand, the one thing that differs between the two
    // standOrder() calls.
    const auto table = TestSupport::CsvTextWriter()
                           .table(TestSupport::actTableColumns(1))
                           .row("0", actRow("AimStand", {}, {"0", "-1", "1"}))
                           .build();
    const auto package = actPackage(table);
    component->registActData(package.data(), package.size(), 0);
    // The order carries the alias AimNeutral_loop itself, not the AimStand it leads to.
    EXPECT_EQ(standOrder(), (Names{"AimNeutral_loop"}));
    delete component;
    // TearDown deletes the component as well, so the pointer must not keep the old address.
    component = nullptr;
    // The script is a local of this test, so its registration is withdrawn before it goes out of
    // scope.
    SetActionSelecterScript(nullptr);
}

TEST_F(MovementOrdersTest, AirAllowancesAndComboHold) {
    CActionOrder combo;
    combo.SetAction(0, CStringHash("Combo"));
    combo.priority = 7;
    combo.runningPriority = 7;
    // ApplyOrder makes the combo the current order at once. Leaving the ground while it is current
    // raises its priority from 7 to 20, which is how the combo is held in the air.
    component->ApplyOrder(combo);
    EXPECT_EQ(component->GetCurrentOrder().priority, 7);
    send("StartAir");
    EXPECT_EQ(component->GetCurrentOrder().priority, 20);
    EXPECT_EQ(immediate(), (Names{"Jamp_loop"}));

    send("StartJump");
    send("StartJump"); // one air jump per flight
    EXPECT_EQ(immediate(), (Names{"Jamp_in"}));
    // The jump is ranked by where it starts: 23 in flight, 16 from the ground at the end of this
    // test.
    EXPECT_EQ(last.back().priority, 23);
    send("StartStep");
    send("StartStep"); // one air step until the next air jump or landing
    EXPECT_EQ(immediate(), (Names{"Step_f"}));
    // Two requests yield one order here as well.
    send("StartReload");
    send("StartReload");
    EXPECT_EQ(immediate(), (Names{"Reload"}));

    send("StartGround");
    // Discards what the landing posted, so the next check sees the jump alone.
    immediate();
    send("StartJump");
    EXPECT_EQ(immediate(), (Names{"Jamp_in"}));
    EXPECT_EQ(last.back().priority, 16);
}

TEST_F(MovementOrdersTest, DashLastsUntilEndDashAndLandingsFollowTheJumpKind) {
    send("StartDash");
    EXPECT_EQ(immediate(), (Names{"Dash_in"}));
    bool dashKept = false;
    // The dash start is posted in two places: once as an immediate order and once among the end
    // orders, where it stays until EndDash withdraws it. The list may hold other orders too, so
    // the loop searches by action.
    for (const CActionOrder& order : endOrders()) {
        dashKept = dashKept || order.slots[0].action == CStringHash("Dash_in");
    }
    EXPECT_TRUE(dashKept);
    send("EndDash");
    EXPECT_EQ(immediate(), (Names{"Dash_out"}));
    for (const CActionOrder& order : endOrders()) {
        EXPECT_NE(order.slots[0].action, CStringHash("Dash_in"));
    }

    // The last jump event decides the landing action: OnBigParkJamp leads to BigParkJamp_out, and
    // the later OnJump replaces that with Jamp_out.
    send("OnBigParkJamp");
    send("StartLanding");
    EXPECT_EQ(immediate(), (Names{"BigParkJamp_out"}));
    send("OnJump");
    send("StartLanding");
    EXPECT_EQ(immediate(), (Names{"Jamp_out"}));
    // Once automatic landing is disabled, neither landing event posts an order.
    send("DisableAutoLanding");
    send("StartLanding");
    send("SafeLanding");
    EXPECT_TRUE(immediate().empty());
}

} // namespace

namespace {

TEST_F(MovementOrdersTest, FiveSecondsInNeutralStartTheIdleFidgetWhileIdling) {
    send("OnNeutral");
    EXPECT_FALSE(component->HasIdleTimer());
    // Neutral alone starts no timer; the character must be idling when OnNeutral arrives.
    send("StartIdling");
    hub.ApplyRequests();
    send("OnNeutral");
    ASSERT_TRUE(component->HasIdleTimer());
    std::vector<XelEngine::Component::ComponentBase*> timers;
    // The timer is reached through the component tree. The manager itself is filtered out, which
    // must leave exactly one component.
    for (auto* c : component->getComponentsByClass("ComponentBase")) {
        if (c != component) {
            timers.push_back(c);
        }
    }
    ASSERT_EQ(timers.size(), 1u);
    // At 60 frames a second, 299 frames are about 4.98 s, and the one frame added below completes
    // 300 frames or 5 s.
    timers[0]->update(299.0f); // frames: just under five seconds
    EXPECT_TRUE(immediate().empty());
    timers[0]->update(1.0f);
    EXPECT_EQ(immediate(), (Names{"LeaveNeutral_in"}));
    EXPECT_EQ(last.back().slots[1].action, CStringHash("LeaveNeutral_loop"));
    // Firing uses the timer up, so another OnNeutral is needed for the next fidget.
    EXPECT_FALSE(component->HasIdleTimer());

    send("OnNeutral");
    send("OffNeutral");
    EXPECT_FALSE(component->HasIdleTimer());
    send("EndIdling");
    send("OnNeutral");
    EXPECT_FALSE(component->HasIdleTimer());
}

} // namespace

namespace {

TEST_F(MovementOrdersTest, ParkourProbeFollowsTheGroundAndIsReplacedOnEachDash) {
    EXPECT_EQ(component->GetParkourProbe(), nullptr);
    // A dash creates the probe as a child of the manager; before it there is none.
    send("OnDash");
    CParkourActionComponent* first = component->GetParkourProbe();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getParent(), component);
    EXPECT_FLOAT_EQ(first->probeOffset.y, 0.5f);
    EXPECT_TRUE(first->grounded);
    send("StartAir");
    EXPECT_FALSE(first->grounded);
    // The new probe is made in flight and has to take over the airborne state, whereas the one
    // made on the ground began grounded.
    send("EnableParkour");
    CParkourActionComponent* second = component->GetParkourProbe();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->grounded);
    // Disarmed by hand to show that landing both grounds the probe and arms it again.
    second->armed = false;
    send("StartGround");
    EXPECT_TRUE(second->grounded);
    EXPECT_TRUE(second->armed);
    send("DisableParkour");
    EXPECT_EQ(component->GetParkourProbe(), nullptr);
}

} // namespace
