/*
 * Checks the gauges of a pawn (health, balance, stun and ecstasy) and its group masks by sending
 * events on a hub and reading the gauges or recording the events that come back. The fixture
 * supplies a level table, global start settings and a fixed frame delta, so each update changes a
 * gauge by an exact amount. Events act at once, while drains, timers and gradual moves advance
 * only when a part's task tree is updated. Stun and ecstasy take their maxima from the level, so
 * most of their tests send a level request before anything else.
 */
#include "Common/StartSettingsReader.h"
#include "Game/Character/AttackInfo.h"
#include "Game/Pawn/Ecstasy.h"
#include "Game/Pawn/Groupe.h"
#include "Game/Pawn/Health.h"
#include "Game/Pawn/Level.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/Stun.h"
#include "Game/Presentation/TransAmount.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/Runtime/Private/DataBase/EventDataBaseFixture.h"
#include "tests/support/ThrownText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using XelEngine::sEvent;

// A pawn hub with a level table and the start settings naming "HP" the HP gauge.
class GaugePartsTest : public EngineTest::EventDataBaseFixture {
protected:
    // Only entry 1 is filled in, so the tests reach these maxima by requesting level 1.
    GaugePartsTest() : table(TLevel::kLevelCount) {
        settings.ObtainGroup(CHashWrap("Root")).texts[CHashWrap("HPName")] = "HP";
        CStartSettingsReader::SetGlobal(&settings);
        table[1].balanceMaximum = 10.0f;
        table[1].stunMaximum = 10.0f;
        table[1].ecstasyMaximum = 100.0f;
        table[1].defenseScale = 0.0f;
        // With a constant delta of 1, each tree update counts as one frame and per-frame rates add
        // up exactly: a drain of 0.5 takes 1.0 in two updates.
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
    }
    ~GaugePartsTest() override { CStartSettingsReader::SetGlobal(nullptr); }

    void setLevel() {
        SetLevelRequest request{1, 1, 1, 1};
        hub.Send("SetLevel", &request);
    }
    // Records the named events in the order they arrive.
    void record(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            // The handler captures the pointer and not a copy of the text, so names have to be
            // literals or otherwise outlive the binding.
            hub.Bind(name, [this, name](void*) {
                received.emplace_back(name);
                return false;
            });
        }
    }
    void hit(const sEvent& event, float balanceScale = 1.0f) {
        // The block lives only until this helper returns, which is enough because handlers run
        // inside the send.
        AttackInfo info;
        info.attackEvent = &event;
        info.balanceMeleeScale = balanceScale;
        hub.Send("HitDamage", &info);
    }
    // Runs a part's task tree for the given seconds of world time (one step per 60th).
    static void run(Xellib::Task& part, float seconds) {
        // Adding 0.5 rounds to the nearest step. Otherwise a product such as 10/60 * 60 could land
        // just below 10 and lose a frame.
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) {
            part.updateTree();
        }
    }
    float query(const char* name, float start) {
        // Handlers change the value in place, so the start value comes back unchanged when none of
        // them applies. With a stun scale of 1.5, 2 becomes 3.
        hub.Send(name, &start);
        return start;
    }

    CStartSettingsReader settings;
    // Declaration order matters: level is constructed from hub and from table.data(), so both must
    // come before it, and resizing the table later would leave level with a stale pointer.
    std::vector<CLevelGroup> table;
    CEvent hub;
    TLevel level{&hub, "Level", table.data()};
    std::vector<std::string> received;
};

CHealthSetting lifeSetting(const char* name = "HP") {
    CHealthSetting setting;
    setting.name = name;
    setting.emptyEvent = "Dead";
    // Damage is the attack event's float under this key. With a receiver factor of 1, a blow with
    // melee 5 takes exactly 5 from the gauge.
    setting.damageKey = "melee";
    setting.receiverFactor = 1.0f;
    setting.breakBlend = 0.0f;
    setting.regainLossRate = 0.0f;
    return setting;
}

TEST_F(GaugePartsTest, LethalHitIsCancelledByARecoveryGem) {
    const sEvent blow = floatEvent({{"melee", "50"}}, "Blow");
    for (const bool gem : {true, false}) {
        received.clear();
        CEvent pawnHub;
        THealth health(&pawnHub, lifeSetting());
        std::vector<std::string> seen;
        for (const char* name : {"StartRecovery", "Dead", "UseRecoveryGem"}) {
            // UseRecoveryGem is a question: its data points to a byte that a handler sets to 1 to
            // accept. The other two events are only recorded, so the order of question and outcome
            // can be compared.
            pawnHub.Bind(name, [&seen, name, gem](void* data) {
                seen.emplace_back(name);
                if (std::string(name) == "UseRecoveryGem" && gem) {
                    *static_cast<std::uint8_t*>(data) = 1;
                }
                return false;
            });
        }
        // The gauge starts at 100, so this leaves 30 and the blow of 50 is lethal.
        float add = -70.0f;
        pawnHub.Send("AddHealth", &add);
        AttackInfo info;
        info.attackEvent = &blow;
        pawnHub.Send("HitDamage", &info);
        if (gem) {
            // An accepted gem refills the gauge completely and replaces the death event with
            // StartRecovery.
            EXPECT_EQ(seen, (std::vector<std::string>{"UseRecoveryGem", "StartRecovery"}));
            EXPECT_FLOAT_EQ(health.GetGauge().value, 100.0f);
        } else {
            EXPECT_EQ(seen, (std::vector<std::string>{"UseRecoveryGem", "Dead"}));
            EXPECT_FLOAT_EQ(health.GetGauge().value, 0.0f);
            seen.clear();
            pawnHub.Send("HitDamage", &info); // already empty: no gem asked
            EXPECT_TRUE(seen.empty());
        }
    }
}

TEST_F(GaugePartsTest, HealthMaximumRateAndStunEnd) {
    THealth hp(&hub, lifeSetting());
    CHealthSetting shieldSetting = lifeSetting("Shield");
    shieldSetting.maximum = 0.0f;
    shieldSetting.stunEndRate = 0.3f;
    THealth shield(&hub, shieldSetting);

    float maximum = 200.0f;
    hub.Send("SetMaxHealth", &maximum); // keeps the rate: 200 of 200
    float add = -100.0f;
    hub.Send("AddHealth", &add);
    // The gauge stands at 100 of 200, a rate of 0.5, so a maximum of 300 moves the value to 150.
    maximum = 300.0f;
    hub.Send("SetMaxHealth", &maximum);
    EXPECT_FLOAT_EQ(hp.GetGauge().value, 150.0f);
    EXPECT_FLOAT_EQ(hp.GetGauge().max, 300.0f);
    EXPECT_FLOAT_EQ(shield.GetGauge().max, 0.0f); // only the HP gauge follows "SetMaxHealth"

    HealthRateBlock block;
    block.name = "Shield";
    // An impossible rate as the starting value shows that the shield really answered. Its maximum
    // is 0, and it reports 0 rather than the result of a division by zero.
    block.rate = 7.0f;
    hub.Send("GetHealthRate", &block);
    EXPECT_EQ(block.rate, 0.0f);
    block.name = "HP";
    hub.Send("GetHealthRate", &block);
    EXPECT_FLOAT_EQ(block.rate, 0.5f);

    CHealthSetting stunSetting = lifeSetting("Body");
    stunSetting.stunEndRate = 0.3f;
    CEvent other;
    THealth body(&other, stunSetting);
    // Ending a stun lifts the gauge to at least 30% of its maximum: 20 rises to 30, while 40 is
    // already above and stays.
    for (const auto& [start, expected] : {std::pair{20.0f, 30.0f}, std::pair{40.0f, 40.0f}}) {
        // Sending the difference places the gauge exactly on the start value, whatever the
        // previous round left behind.
        float delta = start - body.GetGauge().value;
        other.Send("AddHealth", &delta);
        other.Send("EndStun", nullptr);
        EXPECT_FLOAT_EQ(body.GetGauge().value, expected);
    }
}

TEST_F(GaugePartsTest, RegainLevelFollowsTheSourceAndAFriendBringsHealthBack) {
    CHealthSetting setting = lifeSetting();
    setting.regainSource = "UpdateRegainSource";
    setting.regainLossRate = 0.5f;
    THealth health(&hub, setting);
    CFloatAmount source;
    source.max = 100.0f;
    // Half of what the source has lost is taken off the regain level: at 60 the loss is 40, so the
    // level is 100 - 20 = 80.
    for (const auto& [value, regain] : {std::pair{100.0f, 100.0f}, std::pair{60.0f, 80.0f}}) {
        source.value = value;
        hub.Send("UpdateRegainSource", &source);
        EXPECT_FLOAT_EQ(health.GetRegainLevel(), regain);
    }
    float delta = -55.0f;
    hub.Send("AddHealth", &delta);
    std::vector<float> values;
    // Bound after the loss of 55, so the list starts with the first step up from 45. The gauge
    // reports each change under its own name.
    hub.Bind("HP", [&values](void* data) {
        values.push_back(static_cast<CFloatAmount*>(data)->value);
        return false;
    });
    hub.Send("StartPlayerFriend", nullptr);
    const sEvent blow = floatEvent({{"melee", "5"}}, "Blow");
    hit(blow); // a friend standing by locks the gauge
    run(health, 2.0f);
    // The friend restores 10 at a time, and the last step stops at the regain level of 80 instead
    // of reaching 85. The blocked blow leaves no entry, and four changes are all that two seconds
    // bring.
    EXPECT_EQ(values, (std::vector<float>{55.0f, 65.0f, 75.0f, 80.0f}));
    hub.Send("EndPlayerFriend", nullptr);
    // With the friend gone the lock is lifted, so the same blow now takes 80 down to 75.
    hit(blow);
    EXPECT_FLOAT_EQ(health.GetGauge().value, 75.0f);
}

TEST_F(GaugePartsTest, TransHealthMovesOnlyTheNamedGaugeTowardsItsTargetUntilTheEndEvent) {
    THealth hp(&hub, lifeSetting());
    THealth shield(&hub, lifeSetting("Shield"));
    CEvent owner;
    CTransAmountSetting request;
    request.name = "HP";
    request.endEvent = "StartHigh";
    // The end event is awaited on this separate hub, not on the pawn's own.
    request.hub = &owner;
    request.target = 90.0f;
    request.speed = -0.5f; // per world frame, downwards
    hub.Send("TransHealth", &request);
    // Ten frames at -0.5 take 5 off the full 100.
    run(hp, 10.0f / 60.0f);
    EXPECT_FLOAT_EQ(hp.GetGauge().value, 95.0f);
    // Sixty more frames would reach 65 without the stop at the target.
    run(hp, 1.0f);
    EXPECT_FLOAT_EQ(hp.GetGauge().value, 90.0f) << "never past the target";
    run(shield, 1.0f);
    EXPECT_FLOAT_EQ(shield.GetGauge().value, 100.0f) << "addressed to another gauge";
    float add = 10.0f;
    hub.Send("AddHealth", &add);
    // The added 10 lifts the gauge back to 100, and the request, still active, pulls it down to 90
    // again.
    run(hp, 1.0f);
    EXPECT_FLOAT_EQ(hp.GetGauge().value, 90.0f) << "it does not end at the target";

    owner.Send("StartHigh", nullptr);
    hub.Send("AddHealth", &add);
    run(hp, 1.0f);
    EXPECT_FLOAT_EQ(hp.GetGauge().value, 100.0f) << "ended by the request's event";
}

TEST_F(GaugePartsTest, BrokenBodyPartsKillALifeGauge) {
    THealth health(&hub, lifeSetting());
    record({"Dead"});
    hub.Send("BreakNeck", nullptr);
    hub.Send("BreakRArm", nullptr);
    EXPECT_FLOAT_EQ(health.GetGauge().value, 100.0f);
    // Two broken parts leave the gauge alone. The third empties it at once and raises the event
    // set as emptyEvent.
    hub.Send("BreakLArm", nullptr);
    EXPECT_FLOAT_EQ(health.GetGauge().value, 0.0f);
    EXPECT_EQ(received, (std::vector<std::string>{"Dead"}));
    hub.Send("Revive", nullptr);
    EXPECT_FLOAT_EQ(health.GetGauge().value, 100.0f);
}

TEST_F(GaugePartsTest, HealthWithoutTheHpNameCannotBeBuilt) {
    CStartSettingsReader empty;
    // This replaces the fixture's settings for the rest of the test, and the fixture destructor
    // clears the pointer afterwards. The constructor looks up the HP gauge's name, so a missing
    // entry already throws there.
    CStartSettingsReader::SetGlobal(&empty);
    EXPECT_EQ(TestSupport::thrownText([&] { THealth health(&hub, lifeSetting()); }),
              "invalid unordered_map<K, T> key");
}

CStunSetting stunSetting(float rest, float recover, float stunTime) {
    CStunSetting setting;
    setting.stunDefenseScale = 1.5f;
    setting.balanceRestTime = rest;
    setting.balanceRecoverTime = recover;
    setting.stunTime = stunTime;
    return setting;
}

TEST_F(GaugePartsTest, OneHitBreaksThenStunsAndTheStunEndsOnTime) {
    TStun stun(&hub, "Stun", stunSetting(2.0f, 10.0f, 3.0f));
    setLevel();
    record({"BreakBalance", "StartStun", "RecoveryBalance", "EndStun"});
    // Both amounts exceed their maxima of 10, so a single blow breaks the balance and fills the
    // stun condition as well.
    const sEvent blow = floatEvent({{"balance_melee", "20"}, {"balance_stun_melee", "20"}}, "Blow");
    hit(blow);
    EXPECT_EQ(received, (std::vector<std::string>{"BreakBalance", "StartStun"}));
    EXPECT_TRUE(stun.IsStunned());
    hub.Send("StartStun", nullptr); // no second defence handler
    // A handler added twice would scale twice and give 2 * 1.5 * 1.5 = 4.5.
    EXPECT_FLOAT_EQ(query("BlendMasterDefenseScale", 2.0f), 3.0f);

    run(stun, 1.5f);
    EXPECT_GT(stun.GetStunRepair().value, 1.0f);
    EXPECT_TRUE(stun.IsStunned()); // the rest timer does not end a stun
    received.clear();
    // Together with the earlier 1.5 seconds this makes 3.5, past the stun time of 3.
    run(stun, 2.0f);
    EXPECT_FALSE(stun.IsStunned());
    EXPECT_FALSE(stun.IsBroken());
    EXPECT_EQ(received, (std::vector<std::string>{"RecoveryBalance", "EndStun"}));
    EXPECT_FLOAT_EQ(stun.GetStun().value, 10.0f);
    EXPECT_FLOAT_EQ(query("BlendMasterDefenseScale", 2.0f), 2.0f);
    run(stun, 0.5f);
    EXPECT_EQ(stun.GetStunRepair().value, 0.0f);
    // Finished child tasks stay linked until they are reaped, so the check for leftovers has to
    // come after this call.
    stun.reapTree();
    EXPECT_EQ(stun.firstChild(), nullptr); // no repair chain left running
}

TEST_F(GaugePartsTest, BrokenBalanceComesBackAfterRestOrRecoverTime) {
    const sEvent blow = floatEvent({{"balance_melee", "20"}}, "Blow");
    // Repeated hits keep restarting the 2 second rest timer, so only the 10 second recover time
    // can end the break. Without them the rest timer ends it first.
    for (const bool keepHitting : {true, false}) {
        CEvent pawnHub;
        TLevel pawnLevel(&pawnHub, "Level", table.data());
        TStun stun(&pawnHub, "Stun", stunSetting(2.0f, 10.0f, 3.0f));
        SetLevelRequest request{1, 1, 1, 1};
        pawnHub.Send("SetLevel", &request);
        AttackInfo info;
        info.attackEvent = &blow;
        pawnHub.Send("HitDamage", &info);
        ASSERT_TRUE(stun.IsBroken());
        int frames = 0;
        // The limit of 1200 frames is twice the longest expected wait, so a balance that never
        // recovers fails the checks instead of hanging the test.
        while (stun.IsBroken() && frames < 20 * 60) {
            if (keepHitting && frames > 0 && frames % 60 == 0) {
                pawnHub.Send("HitDamage", &info);
            }
            stun.updateTree();
            ++frames;
        }
        // The timers start at the update after the break.
        const int expected = keepHitting ? 10 * 60 : 2 * 60;
        EXPECT_GE(frames, expected);
        EXPECT_LE(frames, expected + 2);
        EXPECT_FLOAT_EQ(stun.GetBalance().value, 10.0f);
    }
}

TEST_F(GaugePartsTest, BeforeTheLevelAndAfterDeathHitsBreakNothing) {
    TStun stun(&hub, "Stun", stunSetting(2.0f, 10.0f, 3.0f));
    record({"BreakBalance", "StartStun"});
    const sEvent blow = floatEvent({{"balance_melee", "20"}, {"stun_melee", "5"}}, "Blow");
    hit(blow);
    // Before a level arrives the gauges start at 0 with no maximum from the table, so the hits
    // drive them negative without counting as a break.
    EXPECT_FLOAT_EQ(stun.GetBalance().value, -20.0f);
    EXPECT_FLOAT_EQ(stun.GetStun().value, -5.0f);
    EXPECT_TRUE(received.empty());

    setLevel();
    // Setting the level refilled the balance to 10, and after death the blow no longer takes
    // anything from it.
    hub.Send("Dead", nullptr);
    hit(blow);
    EXPECT_FLOAT_EQ(stun.GetBalance().value, 10.0f);
    EXPECT_TRUE(received.empty());
}

CEcstasySetting ecstasySetting() {
    CEcstasySetting setting;
    setting.drainRate = 0.5f;
    setting.berserkRiseRate = 2.0f;
    setting.keepTime = 1.0f;
    return setting;
}

TEST_F(GaugePartsTest, EcstasyDrainsHoldsWhileCoolAndRisesInBerserk) {
    TEcstasy ecstasy(&hub, "Ecstasy", ecstasySetting());
    setLevel();
    // The rate is a share of the maximum: 0.3 of 100 adds 30.
    float rate = 0.3f;
    hub.Send("RateAddEcstasy", &rate);
    EXPECT_FLOAT_EQ(ecstasy.GetGauge().value, 30.0f);
    ecstasy.updateTree();
    ecstasy.updateTree();
    EXPECT_FLOAT_EQ(ecstasy.GetGauge().value, 29.0f);
    hub.Send("StartCool", nullptr);
    ecstasy.updateTree();
    EXPECT_FLOAT_EQ(ecstasy.GetGauge().value, 29.0f);
    hub.Send("StartBerserk", nullptr);
    ecstasy.updateTree();
    // Berserk raises the gauge by 2 per frame even though the cool state, which stops the drain,
    // is still active.
    EXPECT_FLOAT_EQ(ecstasy.GetGauge().value, 31.0f);
    hub.Send("StartHigh", nullptr);
    hub.Send("EndCool", nullptr);
    hub.Send("StartPlayerFriend", nullptr);
    ecstasy.updateTree();
    // Once StartHigh and StartPlayerFriend have been sent, the gauge neither rises nor drains,
    // although berserk was never ended.
    EXPECT_FLOAT_EQ(ecstasy.GetGauge().value, 31.0f);
}

TEST_F(GaugePartsTest, EcstasyIsKeptFullUntilTheLastHitsKeepTimeEnds) {
    TEcstasy ecstasy(&hub, "Ecstasy", ecstasySetting());
    setLevel();
    // The amount equals the maximum of 100, so one hit fills the gauge and begins the keep period.
    const sEvent blow = floatEvent({{"ecstasy_up", "100"}}, "Blow");
    AttackInfo info;
    info.attackEvent = &blow;
    hub.Send("HitAttack", &info);
    EXPECT_TRUE(ecstasy.IsKeeping());
    run(ecstasy, 0.75f);
    hub.Send("HitAttack", &info); // restarts the keep period
    // By now 90 frames have passed since the first hit but only 45 since the second, so the one
    // second period is still running.
    run(ecstasy, 0.75f);
    EXPECT_TRUE(ecstasy.IsKeeping());
    EXPECT_FLOAT_EQ(ecstasy.GetGauge().value, 100.0f);
    // This brings the count since the second hit to 75 frames, beyond the 60 of the keep time, so
    // draining has begun.
    run(ecstasy, 0.5f);
    EXPECT_FALSE(ecstasy.IsKeeping());
    EXPECT_LT(ecstasy.GetGauge().value, 100.0f);

    hub.Send("KeepEcstasyFull", nullptr);
    EXPECT_FLOAT_EQ(ecstasy.GetGauge().value, 100.0f);
    run(ecstasy, 1.5f);
    EXPECT_FALSE(ecstasy.IsKeeping());
    EXPECT_GT(ecstasy.GetRate(), 0.0f); // fills
    hub.Send("KeepEcstasyFull", nullptr);
    ecstasy.updateTree();
    // The event fills the gauge to 100 but does not hold it there, so the very next update already
    // drains 0.5.
    EXPECT_FLOAT_EQ(ecstasy.GetGauge().value, 99.5f);
}

TEST_F(GaugePartsTest, PlayerUiIsSentOnce) {
    THealth health(&hub, lifeSetting());
    TEcstasy ecstasy(&hub, "Ecstasy", ecstasySetting());
    record({"HP", "UpdateEcstasy", "UpdateMaxEcstasy"});
    hub.Send("SendPlayerUI", nullptr);
    // The repeated request must add nothing to the list.
    hub.Send("SendPlayerUI", nullptr);
    EXPECT_EQ(received, (std::vector<std::string>{"HP", "UpdateEcstasy", "UpdateMaxEcstasy"}));
}

TEST_F(GaugePartsTest, GroupsBecomeBitsAndEveryChangeIsReported) {
    CStartSettingsReader::Group& root = settings.ObtainGroup(CHashWrap("Root"));
    root.firstNumbers[CHashWrap("Enemy")] = 4;
    root.firstNumbers[CHashWrap("Player")] = 1;
    TGroupe groupe(&hub, "Groupe");
    std::vector<GroupeInfo> reports;
    hub.Bind("UpdateGroupe", [&reports](void* data) {
        // Each block is copied, so later changes to the sender's data cannot alter earlier
        // reports.
        reports.push_back(*static_cast<GroupeInfo*>(data));
        return false;
    });
    CHashWrap enemy("Enemy");
    CHashWrap player("Player");
    hub.Send("NewGroupe", &enemy);
    hub.Send("NewAttackGroupe", &player);
    hub.Send("NewAttackGroupe", &enemy);
    // The attack mask goes from 1 to 1 | 4 = 5 and back to 1 here, leaving the pawn's own mask of
    // 4 alone.
    hub.Send("DeleteAttackGroupe", &enemy);
    hub.Send("StartCoolFinishDamage", nullptr);
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports.back().groupeMask, 4u);
    EXPECT_EQ(reports.back().attackGroupeMask, 1u);
    EXPECT_EQ(reports.back().coolFinishDamage, 1);
    EXPECT_EQ(reports.back().groupOwner, &groupe);
    // Only the attack mask is cleared; the pawn keeps its own group.
    hub.Send("ClearGroupe", nullptr);
    EXPECT_EQ(groupe.GetInfo().attackGroupeMask, 0u);
    EXPECT_EQ(groupe.GetInfo().groupeMask, 4u);
    CHashWrap unknown("Neutral");
    // A name without a number in the Root settings throws from the lookup, and the exception
    // passes through the send to the caller.
    EXPECT_EQ(TestSupport::thrownText([&] { hub.Send("NewGroupe", &unknown); }),
              "invalid unordered_map<K, T> key");
}

} // namespace
