#include "Runtime/Private/Obj/Component/Action/Eventer/EventerActionDefault.h"

#include "Runtime/Private/Obj/Component/Action/AttackParam.h"
#include "tests/Runtime/Private/Obj/Component/Action/Eventer/EventerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using XelEngine::sEvent;
using XelEngine::Component::ComponentBase;
using XelEngine::Component::Action::AttackParam;
using XelEngine::Component::Action::Eventer::EventerActionDefault;

// Tags converted names with the variable they came from.
class TaggingEventer : public EventerActionDefault {
public:
    std::string convertDamageActionName(const std::string& value, const std::string&,
                                        const std::string& variable) override {
        return value + "<" + variable;
    }
    std::string convertSoundName(const std::string& value, const std::string&,
                                 const std::string& variable) override {
        return value + "<" + variable;
    }
};

// Spawns a bare game object as its melee carrier.
class StandInCarrier : public EventerActionDefault {
public:
    XelEngine::GameObject* _startAttack_Melee(const sEvent&) override {
        XelEngine::GameObject* carrier = nullptr;
        XelEngine::createGameObject(XelEngine::getComponentManager(), carrier);
        return carrier;
    }
};

class EventerActionAttackTest : public EngineTest::EventerFixture {
protected:
    void SetUp() override {
        EventerFixture::SetUp();
        eventer = attachEventer<TaggingEventer>();
    }
    EventerActionDefault* eventer = nullptr;
};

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
    shot.hitEffects = {"left over"};
    eventer->makeAttackParam(shot, e, "");
    EXPECT_FLOAT_EQ(shot.blowMove.y, 2.0f);
    EXPECT_FLOAT_EQ(shot.blowMove.w, 1.0f);
    EXPECT_FLOAT_EQ(shot.blowTime, 4.0f);
    EXPECT_EQ(shot.blowType, 2);
    EXPECT_FLOAT_EQ(shot.hitStopTime, 0.5f);
    EXPECT_EQ(shot.hitCount, 0); // not set: the attack hits nothing
    EXPECT_FLOAT_EQ(shot.blowFallRate, 0.0f);
    EXPECT_EQ(shot.damageAction, "fall<damage_action");
    EXPECT_EQ(shot.hitEffects, (std::vector<std::string>{"spark"}));
    EXPECT_EQ(shot.hitSes, (std::vector<std::string>{"<hit_se"}));
    EXPECT_EQ(XelEngine::getWeakComponent(shot.owner), owner);
    EXPECT_EQ(shot.event, &e);
    EXPECT_EQ(shot.teamId, eventer->attackTeam());

    AttackParam bomb;
    eventer->makeAttackParam(bomb, e, "bomb_");
    EXPECT_EQ(bomb.hitCount, 3);
    EXPECT_FLOAT_EQ(bomb.blowFallRate, 0.25f);
    EXPECT_FLOAT_EQ(bomb.blowTime, 0.0f);
    EXPECT_EQ(bomb.hitSes, (std::vector<std::string>{"boom<bomb_hit_se"}));
    EXPECT_EQ(bomb.hitEffects, (std::vector<std::string>{""}));
}

TEST_F(EventerActionAttackTest, AMeleeCarrierEndedInItsFirstStepLastsThroughThatFramesCollisions) {
    auto* melee = attachEventer<StandInCarrier>();
    sEvent& e = event("Attack_Melee");
    melee->onEventStart(&e);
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
    delete melee;
    EXPECT_TRUE(manager->isDeleted(orphan));
}

} // namespace
