/*
 * Drives one melee attack from its timeline event to the hit events that follow, between two event
 * hubs. SetUp puts the attacker's eventer on one hub and a victim character on the other, then
 * binds lambdas that append each event name they hear to a list for their side. The test starts
 * the event, runs three manager frames and compares both lists with exact sequences, so a missing,
 * repeated or reordered event fails.
 */
#include "Game/Character/ActionEventer.h"
#include "Game/Character/CharacterComponent.h"

#include "Runtime/Private/EngineGenerateCrass.h"
#include "Xellib/Source/System/Event.h"
#include "tests/Runtime/Private/Obj/Component/Action/Eventer/EventerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Xellib::Vector4;

// An attacker (the fixture's owner with the game's eventer on its hub) whose melee event strikes a
// victim character standing in front of it: the whole road from the timeline event to the hit events.
class HitRoadTest : public EngineTest::EventerFixture {
protected:
    void SetUp() override {
        EventerFixture::SetUp();
        XelEngine::installDefaultGenerators();
        Vars melee = meleeVariables();
        // The event type must declare enemy_fire because the test's event gives it a value.
        melee.emplace_back("enemy_fire", "BOOL");
        defineTypes({{"Attack_Melee", melee}});
        eventer = XelEngine::createComponent<CActionEventer>(true, &hub);
        owner->attachChild(eventer);
        GroupeRecord attackerSide;
        // Bit 0 here meets bit 0 of the victim's groupeMask below.
        attackerSide.attackGroupeMask = 1;
        hub.Send("UpdateGroupe", &attackerSide);

        CCharacterSetting setting;
        setting.damageVolume.shapeKind = CHashWrap("Sphere");
        setting.damageVolume.size = Vector4{1.0f, 0.0f, 0.0f, 0.0f};
        victim =
            XelEngine::createComponent<CCharacterComponent>(true, &victimHub, CStringHash("Victim"), setting);
        victim->requestStart(true);
        victim->setLocalPosition(Vector4{0.0f, 0.0f, 1.0f, 1.0f});
        GroupeRecord side;
        side.groupeMask = 1;
        victimHub.Send("UpdateGroupe", &side);
        for (const char* name : {"HitDamage", "FailedGuard"}) {
            // The name is captured by value because the loop variable is gone by the time the
            // handler runs.
            victimHub.Bind(name, [this, name](void*) {
                heard.emplace_back(name);
                return false;
            });
        }
        for (const char* name : {"HitAttack", "StartHitStop"}) {
            hub.Bind(name, [this, name](void*) {
                attackerHeard.emplace_back(name);
                return false;
            });
        }
        victimHub.ApplyRequests();
        hub.ApplyRequests();
    }
    void TearDown() override {
        // The handlers append to members of this fixture, so they are dropped before the base
        // class tears down and no late event can reach them.
        victimHub.RemoveAllHandlers();
        hub.RemoveAllHandlers();
        EventerFixture::TearDown();
    }

    CEvent hub;
    CEvent victimHub;
    CActionEventer* eventer = nullptr;
    CCharacterComponent* victim = nullptr;
    std::vector<std::string> heard;
    std::vector<std::string> attackerHeard;
};

TEST_F(HitRoadTest, AMeleeEventHitsTheCharacterInReachOnce) {
    eventer->onEventStart(&event("Attack_Melee", {{"coll_shape", "1"},
                                                  {"coll_radius", "1"},
                                                  {"coll_pos", "0;1;0"},
                                                  {"hit_count", "1"},
                                                  {"hitstop_time", "4"},
                                                  {"enemy_fire", "1"}}));
    // More frames run than the one hit needs; with hit_count at 1, a second hit would add its
    // names to the lists again.
    for (int i = 0; i < 3; ++i) {
        manager->update(1.0f);
        manager->sync();
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"HitDamage", "FailedGuard"}));
    EXPECT_EQ(attackerHeard, (std::vector<std::string>{"HitAttack", "StartHitStop"}));
}

} // namespace
