#include "Game/Character/CharacterComponent.h"

#include "Game/Character/BindPawnSetting.h"
#include "Game/Character/ShakeBodyComponent.h"
#include "Game/Pawn/CharacterMovementComponent.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

namespace {

// A character built from a pawn-script setting with movement and a body shake on a pawn hub.
class CharacterComponentTest : public EngineTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        setting.movement.given = 1;
        setting.shakeRest[4] = 0.9f;
        setting.shakeRest[5] = 1.1f;
    }
    void TearDown() override {
        delete character;
        EngineFixture::TearDown();
    }
    void create() {
        character = XelEngine::createComponent<CCharacterComponent>(true, &hub, CStringHash("Hero"), setting);
        hub.ApplyRequests();
    }
    void send(const char* name, void* data = nullptr) { hub.Send(name, data); }

    CEvent hub;
    CCharacterSetting setting;
    CCharacterComponent* character = nullptr;
};

TEST_F(CharacterComponentTest, BuildsMovementOnlyWhenTheSettingHasOneAndShakeWhenAsked) {
    create();
    ASSERT_NE(character->movementComponent, nullptr);
    ASSERT_NE(character->shakeBody, nullptr);
    EXPECT_EQ(character->movementComponent->getParent(), character);
    EXPECT_EQ(character->shakeBody->getParent(), character);
    delete character;
    setting.movement.given = 0;
    setting.shake2 = 0;
    create();
    EXPECT_EQ(character->movementComponent, nullptr);
    EXPECT_EQ(character->shakeBody, nullptr);
    float speed = 2.0f;
    send("UpdatePawnSpeed", &speed); // no movement to slow: nothing else happens
    EXPECT_EQ(character->getTimeScale(), 2.0f);
}

TEST_F(CharacterComponentTest, GuardHoldsOnlyEnabledOnGroundBalancedAndNotStunned) {
    create();
    struct Step {
        const char* event;
        bool guard;
    } steps[] = {{"EnableGuard", true},   {"StartAir", false},    {"StartGround", true},
                 {"BreakBalance", false}, {"StartGround", false}, {"RecoveryBalance", true},
                 {"StartStun", false},    {"EndStun", true},      {"DisableGuard", false},
                 {"StartGround", false}};
    for (const Step& step : steps) {
        send(step.event);
        EXPECT_EQ(character->guardActive, step.guard) << step.event;
    }
}

TEST_F(CharacterComponentTest, AiMayRunOnlyUnderAiControlAndFreeOfBlockingStates) {
    create();
    struct Step {
        const char* event;
        bool runs;
    } steps[] = {{"StartStun", false},
                 {"EndStun", true},
                 {"Dead", false},
                 {"EndStun", false},
                 {"Revive", true},
                 {"StartCoolFinishDamage", false},
                 {"EndCoolFinishDamage", true},
                 {"StartPlayerControl", false},
                 {"EndStun", false},
                 {"StartAIControl", true},
                 {"EndControl", false}};
    for (const Step& step : steps) {
        send(step.event);
        EXPECT_EQ(character->AiMayRun(), step.runs) << step.event;
    }
}

TEST_F(CharacterComponentTest, PawnOwnedHandlersStayOnTheHubAndDoNothingOnceTheComponentIsGone) {
    create();
    delete character;
    character = nullptr;
    for (const char* name :
         {"StartStun", "EndStun", "BreakBalance", "StartPlayerControl", "EndCoolFinishDamage"}) {
        send(name); // must not reach the deleted component
    }
    create();
    send("StartStun");
    EXPECT_TRUE(character->stunned);
}

TEST_F(CharacterComponentTest, PawnSpeedRunsTheTreeButCapsTheMovementAtOne) {
    create();
    struct Case {
        float speed;
        float tree;
        float movement;
    } cases[] = {{2.0f, 2.0f, 1.0f}, {0.5f, 0.5f, 0.5f}};
    for (Case c : cases) {
        send("UpdatePawnSpeed", &c.speed);
        EXPECT_EQ(character->getTimeScale(), c.tree) << c.speed;
        EXPECT_EQ(character->movementComponent->getTimeScale(), c.movement) << c.speed;
    }
}

TEST_F(CharacterComponentTest, ScaleIsDrawnOnceAtTheFirstStartPawn) {
    create();
    send("StartPawn");
    const float scale = character->characterScale;
    EXPECT_GE(scale, 0.9f);
    EXPECT_LT(scale, 1.1f);
    EXPECT_EQ(character->getLocalScale().x, scale);
    EXPECT_EQ(character->getLocalScale().w, scale);
    send("StartPawn");
    EXPECT_EQ(character->characterScale, scale);
    bool neutral = false;
    send("StartCoolFinishAttack", &neutral);
    EXPECT_EQ(character->getLocalScale().y, scale);
}

TEST_F(CharacterComponentTest, ShakeEventsStartAndStopTheBodyShake) {
    create();
    send("StartShake");
    EXPECT_GT(character->shakeBody->timeLeft, 0.0f);
    character->shakeBody->update(1.0f);
    send("EndShake");
    EXPECT_EQ(character->shakeBody->timeLeft, 0.0f);
    EXPECT_EQ(character->shakeBody->offset.x, 0.0f);
}

TEST_F(CharacterComponentTest, StoresOrdersAndAnswersQueriesBeforeAnyAction) {
    create();
    MoveOrder order;
    ResolveStickDirection(order, Xellib::Vector4{0.0f, 0.0f, 1.0f, 0.0f}, 0.0f, 0.0f);
    order.pressed = 0x100;
    send("OrderMove", &order);
    EXPECT_EQ(character->moveOrder.directionClass, 1);
    EXPECT_EQ(character->moveOrder.pressed, 0x100u);
    const char* name = "unset";
    send("GetActionName", &name);
    EXPECT_STREQ(name, "");
    bool answer = true;
    const char* text = "alk";
    ActionKindQuery query{&answer, &text};
    send("IsActionKind", &query);
    EXPECT_FALSE(answer);
    CCharacterComponent* found = nullptr;
    send("GetCharacterComponent", &found);
    EXPECT_EQ(found, character);
    character->update(1.0f); // no combo, no action: nothing to cancel or reset
    EXPECT_EQ(character->actionKind, "");
}

} // namespace

namespace {

TEST_F(CharacterComponentTest, BindPawnAsksTheHolderAndTheEndOfTheFinishReleasesOnce) {
    create();
    CEvent holder;
    std::vector<void*> binds;
    std::vector<void*> unbinds;
    holder.Bind("BindPawnToParent", [&binds](void* data) {
        binds.push_back(data);
        return false;
    });
    holder.Bind("UnbindPawnToParent", [&unbinds](void* data) {
        unbinds.push_back(data);
        return false;
    });
    CBindPawnSetting orphan;
    send("BindPawn", &orphan); // no holder: nothing sent, nothing remembered
    EXPECT_EQ(character->boundParent, nullptr);
    CBindPawnSetting request;
    request.holder = &holder;
    send("BindPawn", &request);
    EXPECT_EQ(binds, std::vector<void*>{&request});
    EXPECT_EQ(request.child, character);
    EXPECT_EQ(request.childEvents, static_cast<CEvent*>(character));
    EXPECT_EQ(character->boundParent, &holder);
    send("StartCoolFinishDamage");
    EXPECT_TRUE(character->coolFinishDamage);
    send("EndCoolFinishDamage"); // releases the bind and ends the victim state
    send("UnbindPawn");
    EXPECT_EQ(unbinds, std::vector<void*>{character});
    EXPECT_FALSE(character->coolFinishDamage);
    EXPECT_EQ(character->boundParent, nullptr);
}

} // namespace
