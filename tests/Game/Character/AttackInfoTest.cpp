/*
 * Checks how an attack block turns event variables, attack records and hub events into damage,
 * stun, hit stop and sound. The fixture loads a one-row event table for each attack and offers two
 * hubs, one for the attacker and one for the receiver, whose handlers log what arrives. Some tests
 * fill the block by hand, others bind it to the attacker's hub first and let events change it. The
 * last one also attaches a copy to an attack record and shows that later events leave that copy
 * alone.
 */
#include "Game/Character/AttackInfo.h"

#include "Game/Pawn/PawnCache.h"
#include "Xellib/Source/System/Event.h"
#include "tests/Runtime/Private/DataBase/EventDataBaseFixture.h"
#include "tests/support/ThrownText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using TestSupport::CsvTextWriter;
using XelEngine::sEvent;
using XelEngine::Component::Action::AttackParam;

// What one hub received: event name hash and the hit-stop request, when one came.
struct Received {
    std::uint32_t name;
    std::optional<HitStopRequest> stop;
    // Two entries without a request are equal when their names match; the floats are compared
    // exactly, and only after both sides are known to hold a request.
    bool operator==(const Received& other) const {
        return name == other.name && stop.has_value() == other.stop.has_value() &&
               (!stop || (stop->speed == other.stop->speed && stop->time == other.stop->time));
    }
};

class AttackInfoTest : public EngineTest::EventDataBaseFixture {
protected:
    // An attack event type whose float variables start at the given values.
    sEvent attackEvent(const std::vector<std::pair<std::string, std::string>>& values,
                       const char* type = "Atk") {
        // Three leading cells, then five per variable (name, type, empty, initial value, empty),
        // so two variables give 3 + 2 * 5 = 13 cells. The count given to definitionColumns must
        // agree with this.
        std::vector<std::string> cells{"0", "0", ""};
        for (const auto& [name, init] : values) {
            // The type is picked from the name: "weak" is INT, a name containing "_fire" is BOOL,
            // the rest are FLOAT. A variable of another kind needs a rule here.
            const bool isInt = name == "weak";
            const bool isBool = name.find("_fire") != std::string::npos;
            cells.insert(cells.end(), {name, isInt ? "INT" : (isBool ? "BOOL" : "FLOAT"), "", init, ""});
        }
        loadEvents(CsvTextWriter()
                       .table(definitionColumns(static_cast<int>(values.size())))
                       .row(type, cells)
                       .build());
        return sEvent(&events, type, nullptr);
    }

    void record(CEvent& hub, std::vector<Received>& into) {
        for (const char* name : {"StartHitStop", "StartHitEffectHitStop"}) {
            // The vector is captured by reference and must outlive later sends; name points to a
            // string literal, so copying the pointer is enough.
            hub.Bind(name, [&into, name](void* data) {
                std::optional<HitStopRequest> stop;
                // Null data stays nullopt, which keeps an event without a request distinct from a
                // request holding zeros.
                if (data != nullptr) {
                    stop = *static_cast<HitStopRequest*>(data);
                }
                into.push_back({CHashWrap(name).GetHash(), stop});
                return false;
            });
        }
    }

    // The receiver's copy of a hit from the attacker's hub; both hubs record their hit stops.
    AttackInfo hitBetweenHubs(const AttackParam& param, const sEvent& event) {
        record(attackerHub, atAttacker);
        record(receiverHub, atReceiver);
        AttackInfo info;
        // The block keeps plain pointers to param and event, so callers must keep both alive as
        // long as they use the result.
        info.attackRecord = &param;
        info.attackEvent = &event;
        info.attacker = &attackerHub;
        info.receiver = &receiverHub;
        return info;
    }

    CEvent attackerHub;
    CEvent receiverHub;
    std::vector<Received> atAttacker;
    std::vector<Received> atReceiver;
};

TEST_F(AttackInfoTest, MeleeDamageBlendsBreakAndGuard) {
    const sEvent event = attackEvent({{"melee", "100"}});
    AttackInfo info;
    info.attackEvent = &event;
    info.masterMeleeScale = 1.2f;
    info.breakMeleeScale = 1.5f;
    // 100 * 1.2 = 120, and a blend of 0.5 goes halfway from 1 to the break scale 1.5, giving 1.25:
    // 120 * 1.25 = 150.
    EXPECT_FLOAT_EQ(info.MeleeDamage("melee", 0.5f, 0.01f), 150.0f);
    info.guarded = 1;
    // Guarding multiplies the same 150 by the last argument, 0.01.
    EXPECT_FLOAT_EQ(info.MeleeDamage("melee", 0.5f, 0.01f), 1.5f);
    info.masterMeleeScale = 0.0f;
    EXPECT_FLOAT_EQ(info.MeleeDamage("melee", 1.0f, 1.0f), 0.0f);
}

TEST_F(AttackInfoTest, StunValueAddsBalanceAndSelfParry) {
    const sEvent event =
        attackEvent({{"stun_melee", "10"}, {"balance_stun_melee", "20"}, {"parry_stun_scale", "2"}});
    AttackInfo info;
    info.attackEvent = &event;
    info.selfParryStun = 5.0f;
    info.stunMeleeScale = 0.5f;
    // (10 + 20 * 1.0 + 5 * 2) * 0.5 = 20: the parry stun is scaled by the event, then the sum by
    // stunMeleeScale.
    EXPECT_FLOAT_EQ(info.StunValue(1.0f), 20.0f);
}

TEST_F(AttackInfoTest, HitStopFollowsWeaponDegradation) {
    const sEvent event =
        attackEvent({{"hitstop_time_max", "20"}, {"hitstop_speed_max", "0.6"}, {"hitstop_scale", "0.5"}});
    AttackParam param;
    param.hitStopTime = 10.0f;
    param.hitStopSpeed = 0.2f;
    AttackInfo info = hitBetweenHubs(param, event);
    info.weaponSharpnessRate = 0.0f;
    info.ApplyHitStop();
    const std::uint32_t stop = CHashWrap("StartHitStop").GetHash();
    const std::uint32_t effect = CHashWrap("StartHitEffectHitStop").GetHash();
    // At sharpness 0 the event's max values replace the record's 10 and 0.2. hitstop_scale
    // shortens only the receiver's time, 20 * 0.5 = 10, and leaves the speed at 0.6.
    EXPECT_EQ(atAttacker, (std::vector<Received>{{stop, HitStopRequest{0.6f, 20.0f}}}));
    EXPECT_EQ(atReceiver, (std::vector<Received>{{stop, HitStopRequest{0.6f, 10.0f}},
                                                 {effect, HitStopRequest{0.6f, 10.0f}}}));

    // A sharp weapon keeps the record's own values.
    atAttacker.clear();
    info.weaponSharpnessRate = 0.6f;
    info.ApplyHitStop();
    // Stops the test before atAttacker[0] is read from an empty log. atReceiver was not cleared
    // and still holds the first call's entries, so only the attacker is checked here.
    ASSERT_EQ(atAttacker.size(), 1u);
    EXPECT_FLOAT_EQ(atAttacker[0].stop->time, 10.0f);
    EXPECT_FLOAT_EQ(atAttacker[0].stop->speed, 0.2f);
}

TEST_F(AttackInfoTest, NoHitStopTimeOnlyTellsTheReceiverEffect) {
    const sEvent event = attackEvent({{"hitstop_scale", "0.5"}});
    AttackParam param;
    AttackInfo info = hitBetweenHubs(param, event);
    info.ApplyHitStop();
    EXPECT_TRUE(atAttacker.empty());
    // The effect event still arrives, but with null data, so the log holds nullopt and
    // hitstop_scale has nothing to act on.
    EXPECT_EQ(atReceiver,
              (std::vector<Received>{{CHashWrap("StartHitEffectHitStop").GetHash(), std::nullopt}}));
}

TEST_F(AttackInfoTest, PrepareReadsFireKindsScalesAndWeakKind) {
    // Handlers change the float in place. This one adds and ends at 1.2, so the master scale
    // starts from 0; the item drop handler multiplies and ends at 3, so that scale starts from 1,
    // as the unhandled yellow orb scale shows.
    attackerHub.Bind("BlendMasterMeleeScale", [](void* data) {
        *static_cast<float*>(data) += 1.2f;
        return false;
    });
    attackerHub.Bind("BlendItemDropScale", [](void* data) {
        *static_cast<float*>(data) *= 3.0f;
        return false;
    });
    const sEvent event = attackEvent({{"weak", "3"}, {"friendly_fire", "1"}, {"enemy_fire", "0"}});
    AttackInfo info;
    info.BindEvents(&attackerHub);
    info.PrepareFromEvent(event);
    EXPECT_FLOAT_EQ(info.masterMeleeScale, 1.2f);
    EXPECT_FLOAT_EQ(info.itemDropScale, 3.0f);
    EXPECT_FLOAT_EQ(info.yellowOrbScoreScale, 1.0f);
    EXPECT_EQ(info.weakKind, CHashWrap("LowerKick").GetHash());
    EXPECT_EQ(info.groups.enemyFire, 0);
    EXPECT_EQ(info.groups.friendlyFire, 1);

    const sEvent bad = attackEvent({{"weak", "5"}}, "Bad");
    // Index 5 lies beyond the table of weak kinds, and the lookup throws instead of reading past
    // its end.
    EXPECT_EQ(TestSupport::thrownText([&] { info.PrepareFromEvent(bad); }), "invalid array<T, N> subscript");
}

// The break report hands the receiver's copy of a "HitResult" to the whoosh.
TEST_F(AttackInfoTest, ABreakWhooshZoomsAndPlaysTheCueOnTheAttacker) {
    std::vector<std::string> heard;
    attackerHub.Bind("StartCameraZoom", [&heard](void* data) {
        // Null and non-null data get different texts, so the final comparison also proves that the
        // zoom was sent without a request.
        heard.push_back(data == nullptr ? "StartCameraZoom" : "StartCameraZoom with a request");
        return false;
    });
    attackerHub.Bind("PlaySound", [&heard](void* data) {
        const auto* sound = static_cast<const CSoundSetting*>(data);
        heard.push_back(sound->cue);
        EXPECT_FALSE(sound->name.IsNone());
        EXPECT_EQ(sound->modelCount, 0);
        return false;
    });
    AttackInfo noAttacker;
    // With no attacker there is no hub to send to, and the call must return quietly.
    noAttacker.PlayBreakWhoosh();
    EXPECT_TRUE(heard.empty());

    AttackInfo hit;
    hit.attacker = &attackerHub;
    hit.receiver = &receiverHub;
    hit.PlayBreakWhoosh();
    EXPECT_EQ(heard, (std::vector<std::string>{"StartCameraZoom", "cam_whoosh_1"}));
}

TEST_F(AttackInfoTest, LiveBlockFollowsTheAttackerEventsAndCopiesStayAsTaken) {
    AttackInfo info;
    info.BindEvents(&attackerHub);
    GroupeInfo groups;
    groups.attackGroupeMask = 6;
    groups.groupeMask = 1;
    groups.selfFire = 1;
    groups.coolFinishDamage = 1;
    attackerHub.Send("UpdateGroupe", &groups);
    attackerHub.Send("StartOverBerserk", nullptr);
    attackerHub.Send("StartBerserk", nullptr);
    // Both berserk events have arrived, the over-berserk one first, and the scale reads 2.5 after
    // the pair.
    EXPECT_EQ(info.berserk, 1);
    EXPECT_FLOAT_EQ(info.berserkScale, 2.5f);

    AttackParam param;
    // The copy is taken here, while berserk is 1 and cool is 0; the events below change only the
    // live block.
    info.AttachTo(param);
    attackerHub.Send("StartHigh", nullptr);
    attackerHub.Send("StartCool", nullptr);
    EXPECT_EQ(info.berserk, 0);
    EXPECT_FLOAT_EQ(info.berserkScale, 1.0f);
    EXPECT_EQ(info.cool, 1);
    EXPECT_EQ(info.groups.attackGroupeMask, 6u);
    EXPECT_EQ(info.groups.selfFire, 1);
    // Sent as 1 in the group block but 0 here, while the attack mask and selfFire from the same
    // block came through.
    EXPECT_EQ(info.groups.coolFinishDamage, 0);

    const AttackInfo* copy = AttackInfo::FromAttack(param);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->berserk, 1);
    EXPECT_EQ(copy->cool, 0);
    // The test never assigns attacker itself; BindEvents set it on the live block and the copy
    // carried it along.
    EXPECT_EQ(copy->attacker, &attackerHub);
}

} // namespace
