/*
 * Drives a berserk part through named events on a pawn hub and checks its two gauges, its tension
 * states and the events it sends back. A test tunes the shared setting first and creates the part
 * afterwards, because the part is handed that setting at construction. Sends run their handlers at
 * once, so gauge changes and request results can be read right after them, while state switches,
 * drains and timers need frames. Recorded names pile up in one list in order of arrival, so tests
 * can check the sequence too.
 */
#include "Game/Character/Berserk.h"

#include "Common/StartSettingsReader.h"
#include "Game/Character/AttackInfo.h"
#include "Game/Character/Tension.h"
#include "Game/Pawn/Health.h"
#include "Game/Presentation/TransAmount.h"
#include "Runtime/Private/System/WorldManager.h"
#include "SampleGame/Writers/StartSettingsWriter.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/Runtime/Private/DataBase/EventDataBaseFixture.h"
#include "tests/support/RecordingTask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A pawn hub with a berserk part under a running root; every frame is one world frame.
class BerserkTest : public EngineTest::EventDataBaseFixture {
protected:
    void SetUp() override {
        EventDataBaseFixture::SetUp();
        TestSupport::StartSettingsWriter()
            .real("RedOrb", "BerserkUp", 0.25f)
            .real("RedOrb", "Recovery", 30.0f)
            .real("Root", "GoddessAddBerserk", -0.25f)
            .text("Root", "HPName", "HP")
            .readInto(settings);
        CStartSettingsReader::SetGlobal(&settings);
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
        // With both drains at zero, a gauge holds still unless a test sends something or sets its
        // own drain before make().
        setting.berserkDrain = 0.0f;
        setting.overDrain = 0.0f;
    }
    void TearDown() override {
        // The parts go first, while the start settings still exist; the global pointer is cleared
        // next, since it points to a member of this fixture.
        root.destroyChildren();
        CStartSettingsReader::SetGlobal(nullptr);
        EventDataBaseFixture::TearDown();
    }

    // The new part goes to the running root, whose destroyChildren removes it later. The gauge
    // readers below need this call to have run, since the pointer starts null.
    TBerserk& make() {
        berserk = new TBerserk(&hub, "Berserk", setting);
        root.appendChild(berserk);
        return *berserk;
    }
    void frames(int count = 1) {
        for (int i = 0; i < count; ++i) {
            root.updateTree();
            root.reapTree();
        }
    }
    void send(const char* name, void* data = nullptr) { hub.Send(CHashWrap(name), data); }
    // The handlers keep the bare name pointer, so names must outlive the hub, as string literals
    // do. Events sent by the test itself are recorded along with the part's own.
    void record(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            hub.Bind(CHashWrap(name), [this, name](void*) {
                received.emplace_back(name);
                return false;
            });
        }
    }
    // Starts the named state and lets the switch run.
    void enter(const char* start) {
        send(start);
        frames();
    }
    float berserkValue() const { return berserk->GetBerserkGauge().value; }
    float overValue() const { return berserk->GetOverBerserkGauge().value; }
    void rateSet(float rate) { send("RateSetBerserk", &rate); }

    CStartSettingsReader settings;
    TBerserk::Setting setting;
    CEvent hub;
    TestSupport::RecordingTask root;
    TBerserk* berserk = nullptr;
    std::vector<std::string> received;
};

TEST_F(BerserkTest, TryAddBerserkGaugeSharesItsAmountBetweenTheGaugesInBerserk) {
    // The amount goes to one gauge and the remainder to the other. Adding 0.3 to 0.9 fills berserk
    // with 0.1 and leaves 0.2 for over-berserk. Taking 0.3 with over-berserk at 0.1 empties that
    // first and takes the other 0.2 from berserk, giving 0.7. With both full nothing is added and
    // the result is 0.
    struct Case {
        float berserk, over, rate;
        float expectBerserk, expectOver;
        std::uint8_t result;
    } cases[] = {{0.9f, 0.0f, 0.3f, 1.0f, 0.2f, 1},
                 {0.9f, 0.1f, -0.3f, 0.7f, 0.0f, 1},
                 {0.5f, 0.4f, -0.1f, 0.5f, 0.3f, 1},
                 {1.0f, 1.0f, 0.2f, 1.0f, 1.0f, 0}};
    make();
    enter("StartBerserk");
    for (const Case& c : cases) {
        // The event adds, so the difference to the wanted value is sent: in the second row the
        // gauge still holds 0.2 from the first and gets -0.1.
        float over = c.over - overValue();
        send("RateAddBerserkGauge", &over); // in berserk the rate feeds the over-berserk gauge
        rateSet(c.berserk);
        // The 9 matches neither expected result, so an answer that was never written fails the
        // check below.
        BerserkGaugeRequest request{c.rate, 9};
        send("TryAddBerserkGauge", &request);
        EXPECT_NEAR(berserkValue(), c.expectBerserk, 1e-6f) << c.rate;
        EXPECT_NEAR(overValue(), c.expectOver, 1e-6f) << c.rate;
        EXPECT_EQ(request.result, c.result) << c.rate;
    }
}

TEST_F(BerserkTest, KeepStopsTheDrainAndATryStartsItAgain) {
    setting.berserkDrain = -0.1f;
    make();
    record({"StartBerserk", "StartHigh"});
    enter("StartBerserk");
    // Entering already ran one frame, yet only these two drain: 1.0 - 2 x 0.1 = 0.8.
    frames(2);
    EXPECT_NEAR(berserkValue(), 0.8f, 1e-5f);
    send("KeepBerserk");
    frames(3);
    const float kept = berserkValue();
    frames(5);
    EXPECT_EQ(berserkValue(), kept);
    send("TryBerserk"); // already berserk: only the drain comes back
    frames(2);
    EXPECT_LT(berserkValue(), kept);
    EXPECT_EQ(received, (std::vector<std::string>{"StartBerserk"}));
    // Less than 0.8 is left and ten frames at 0.1 can take 1.0, so the gauge surely runs out.
    frames(10); // empty: back to high tension
    EXPECT_EQ(received.back(), "StartHigh");
    EXPECT_NE(dynamic_cast<THighTension*>(berserk->GetCurrentState()), nullptr);
}

TEST_F(BerserkTest, TheTransformLockSilencesTheFullGaugeUntilItRisesAgain) {
    make();
    frames();
    record({"StartBerserkAction"});
    send("LockToTransform");
    // The lock holds back the event, not the gauge, which still fills to 1.0. Filling it again
    // after the unlock is no rise, so the event comes only once the gauge has dropped to 0.5 and
    // climbed back.
    rateSet(1.0f);
    EXPECT_EQ(berserkValue(), 1.0f);
    send("UnlockToTransform");
    rateSet(1.0f);
    EXPECT_TRUE(received.empty());
    rateSet(0.5f);
    rateSet(1.0f);
    EXPECT_EQ(received, (std::vector<std::string>{"StartBerserkAction"}));
    // The action is also a command: received, it fills the gauge.
    rateSet(0.2f);
    send("StartBerserkAction");
    EXPECT_EQ(berserkValue(), 1.0f);
}

TEST_F(BerserkTest, DeathInOverBerserkEndsItAfterATenthOfASecondUnlessRestarted) {
    make();
    record({"StartHigh"});
    enter("StartOverBerserk");
    frames(); // the state's first update restarts it
    send("Dead");
    // Five frames are 5/60 s, still short of the tenth of a second after which death ends the
    // state.
    frames(5);
    EXPECT_TRUE(received.empty());
    frames(2); // six sixtieths, give or take the sum's rounding
    EXPECT_EQ(received, (std::vector<std::string>{"StartHigh"}));

    received.clear();
    enter("StartOverBerserk");
    frames();
    send("Dead");
    frames(2);
    send("KeepOverBerserk"); // keep changes: the state restarts and the timer goes
    // Twenty frames are far more than the six the timer would have needed, so silence means it was
    // dropped, not that it is late.
    frames(20);
    EXPECT_TRUE(received.empty());
}

TEST_F(BerserkTest, OverBerserkDrainsTheNamedHealthUntilItEnds) {
    struct Case {
        const char* name;
        bool practice;
        bool drains;
    } cases[] = {{"HP", false, true}, {"HP", true, false}, {"", false, false}};
    for (const Case& c : cases) {
        // The hub is shared by the rows, so the previous row's parts must go or they would answer
        // the same events as the new ones.
        root.destroyChildren();
        CHealthSetting life;
        life.name = "HP";
        auto* health = new THealth(&hub, life);
        root.appendChild(health);
        setting.healthName = c.name;
        setting.healthDrain = -10.0f;
        make();
        frames();
        if (c.practice) {
            send("PracticeInvincible");
        }
        enter("StartOverBerserk");
        // The frame inside enter() takes nothing, so three frames at 10 bring the health from 100
        // to 70.
        frames(3);
        if (c.drains) {
            // The health part's tween moves towards 0.001 by |speed| each world frame, never past it.
            EXPECT_NEAR(health->GetGauge().value, 70.0f, 1e-3f) << c.name;
            // Seven frames would use up the remaining 70; the other three show that the fall stops
            // at 0.001.
            frames(10);
            EXPECT_NEAR(health->GetGauge().value, 0.001f, 1e-4f) << c.name;
            float heal = 50.0f;
            send("AddHealth", &heal);
            send("StartHigh"); // ends the tween at its next update
        }
        frames(2);
        const float after = health->GetGauge().value;
        frames(5);
        EXPECT_EQ(health->GetGauge().value, after) << c.name;
        EXPECT_EQ(after, c.drains ? 50.001f : 100.0f) << c.name;
    }
}

TEST_F(BerserkTest, StartEventsSwitchStatesAndHighTensionReportsTheEnds) {
    make();
    record({"EndBerserk", "EndOverBerserk", "StartOverBerserk"});
    enter("StartBerserk"); // before the first update: berserk at once
    EXPECT_NE(dynamic_cast<TBerserkTension*>(berserk->GetCurrentState()), nullptr);
    EXPECT_EQ(berserkValue(), 1.0f);
    enter("StartOverBerserk");
    EXPECT_NE(dynamic_cast<TOverBerserkTension*>(berserk->GetCurrentState()), nullptr);
    EXPECT_EQ(overValue(), 1.0f);
    EXPECT_EQ(berserkValue(), 1.0f); // over-berserk leaves the berserk gauge alone
    enter("StartHigh");
    EXPECT_NE(dynamic_cast<THighTension*>(berserk->GetCurrentState()), nullptr);
    // The first entry is the test's own send. Moving from berserk to over-berserk reported no end;
    // both ends arrive, berserk first, when high tension begins.
    EXPECT_EQ(received, (std::vector<std::string>{"StartOverBerserk", "EndBerserk", "EndOverBerserk"}));
    EXPECT_EQ(berserkValue(), 0.0f); // berserk's subscription empties it too
    EXPECT_EQ(overValue(), 0.0f);

    received.clear();
    send("TryHigh");
    frames();
    send("LockToTransform");
    send("TryOverBerserk");
    EXPECT_TRUE(received.empty());
    send("UnlockToTransform");
    send("TryOverBerserk");
    EXPECT_EQ(received, (std::vector<std::string>{"StartOverBerserk"}));
}

TEST_F(BerserkTest, GaugeRequestsBandsLocksAndTheUiAnswer) {
    make();
    frames();
    record({"StartBerserkLowRate", "EndBerserkLowRate", "StartBerserkHighRate", "EndBerserkHighRate",
            "UpdateBerserkRate"});
    // Going from 0.4 to 0.6 leaves the low band before entering the high one, and the update event
    // follows the band events each time. Dropping to 0.0 ends the high band without starting the
    // low one.
    rateSet(0.4f);
    rateSet(0.6f);
    rateSet(0.0f);
    EXPECT_EQ(received,
              (std::vector<std::string>{"StartBerserkLowRate", "UpdateBerserkRate", "EndBerserkLowRate",
                                        "StartBerserkHighRate", "UpdateBerserkRate", "EndBerserkHighRate",
                                        "UpdateBerserkRate"}));
    received.clear();
    send("SendPlayerUI");
    send("SendPlayerUI");
    EXPECT_EQ(received, (std::vector<std::string>{"UpdateBerserkRate"}));

    // UnlockBerserk does not lift the block set by StartPlayerFriend: 0.5 is refused until
    // EndPlayerFriend. LockBerserk later freezes the gauge at its current value rather than
    // emptying it.
    send("StartPlayerFriend");
    send("UnlockBerserk");
    rateSet(0.5f);
    EXPECT_EQ(berserkValue(), 0.0f);
    send("EndPlayerFriend");
    rateSet(0.5f);
    EXPECT_EQ(berserkValue(), 0.5f);
    send("LockBerserk");
    rateSet(0.1f);
    EXPECT_EQ(berserkValue(), 0.5f);
}

TEST_F(BerserkTest, HitsAndRedOrbsFillTheGaugesAndStatesBlendTheScales) {
    setting.highGain = 0.5f;
    setting.overGain = 0.25f;
    setting.berserkMeleeScale = 1.5f;
    setting.berserkDefenseScale = 0.5f;
    setting.overMeleeScale = 2.0f;
    make();
    frames();
    const XelEngine::sEvent event = floatEvent({{"berserk_up", "0.4"}}, "Slash");
    HitRecord hit;
    hit.attackEvent = &event;
    float rate = 0.5f;
    // This rate outlives the state change below: in berserk the same hit gives 0.4 x 0.25 x 0.5 =
    // 0.05, now with overGain, and it goes to the over-berserk gauge.
    send("SetBerserkGaugeRate", &rate);
    send("HitAttack", &hit);
    EXPECT_NEAR(berserkValue(), 0.1f, 1e-6f); // 0.4 x 0.5 x 0.5
    send("PickupRedOrb");
    EXPECT_NEAR(berserkValue(), 0.35f, 1e-6f); // not scaled by the rate
    // Blend events change the caller's value in place, so it is set back to 1.0 before each
    // further question.
    float melee = 1.0f;
    send("BlendMasterMeleeScale", &melee);
    EXPECT_EQ(melee, 1.0f);

    enter("StartBerserk");
    send("HitAttack", &hit);
    EXPECT_NEAR(overValue(), 0.05f, 1e-6f);
    melee = 1.0f;
    float defense = 1.0f;
    send("BlendMasterMeleeScale", &melee);
    send("BlendMasterDefenseScale", &defense);
    EXPECT_EQ(melee, 1.5f);
    EXPECT_EQ(defense, 0.5f);
    float healed = 0.0f;
    hub.Bind(CHashWrap("AddHealth"), [&healed](void* data) {
        healed += *static_cast<const float*>(data);
        return false;
    });
    send("PickupRedOrb");
    EXPECT_EQ(healed, 30.0f);
    enter("StartOverBerserk");
    melee = 1.0f;
    send("BlendMasterMeleeScale", &melee);
    EXPECT_EQ(melee, 2.0f);
}

TEST_F(BerserkTest, TheGoddessRecoveryMovesBothGaugesTowardsZeroOnlyWithANegativeSpeed) {
    make();
    enter("StartBerserk");
    float over = 0.5f;
    send("RateAddBerserkGauge", &over);
    send("KeepBerserk"); // no drain of its own
    frames();
    send("StartGoddessRevovery");
    frames(1);
    EXPECT_NEAR(berserkValue(), 0.75f, 1e-6f);
    EXPECT_NEAR(overValue(), 0.25f, 1e-6f);
    send("EndGoddessRevovery");
    frames(3);
    EXPECT_NEAR(berserkValue(), 0.75f, 1e-6f);
    EXPECT_NEAR(overValue(), 0.25f, 1e-6f);

    // A positive speed towards a target below leaves the gauges where they are.
    CStartSettingsReader positive;
    TestSupport::StartSettingsWriter()
        .real("RedOrb", "BerserkUp", 0.25f)
        .real("RedOrb", "Recovery", 30.0f)
        .real("Root", "GoddessAddBerserk", 0.25f)
        .readInto(positive);
    // Swapping the global reader after the part was made still changes the outcome, so the speed
    // is read no earlier than the start event that follows.
    CStartSettingsReader::SetGlobal(&positive);
    send("StartGoddessRevovery");
    frames(3);
    EXPECT_NEAR(berserkValue(), 0.75f, 1e-6f);
    EXPECT_NEAR(overValue(), 0.25f, 1e-6f);
    // The global must stop pointing at the local reader before that goes out of scope.
    CStartSettingsReader::SetGlobal(&settings);
}

TEST_F(BerserkTest, WithoutItsStartSettingsNoStateRuns) {
    CStartSettingsReader empty;
    CStartSettingsReader::SetGlobal(&empty);
    make();
    frames();
    EXPECT_EQ(berserk->GetCurrentState(), nullptr);
    send("StartGoddessRevovery");
    frames();
    EXPECT_EQ(berserk->firstChild(), nullptr);
    // Missing settings are not final: once they are back, the next start event brings up a state.
    CStartSettingsReader::SetGlobal(&settings);
    enter("StartBerserk");
    EXPECT_NE(berserk->GetCurrentState(), nullptr);
}

} // namespace
