#include "Game/Boot/InstallGameServices.h"
#include "Game/Character/ActionManagerComponent.h"
#include "Game/Character/AttackInfo.h"
#include "Game/Character/CharacterComponent.h"
#include "Game/Enemy/AiModeSlots.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "Game/Player/MoveOrder.h"
#include "Game/Stage/StageServices.h"
#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "tests/Game/Enemy/AIStage.h"
#include "tests/support/ErrorLines.h"

#include <cmath>

namespace {

using namespace AITest;

using AIComponentTest = AIStage;

TEST_F(AIComponentTest, WithoutDataEachRunnableFrameStillHandsOverTheMoveAndLeavesTheStickCentred) {
    int& rotate = record("SetMoveRotateEnable");
    int& anim = record("SetEnableMoveAnim");
    makeAi();
    frames(3);
    EXPECT_EQ(rotate, 3);
    EXPECT_EQ(anim, 3);
    EXPECT_EQ(ai->getLeftStick().x, 0.0f);
    EXPECT_EQ(ai->getLeftStick().y, 0.0f);
    EXPECT_EQ(ai->GetCurrentBehaviour(), nullptr);

    SetAISwitch(false); // the stage stopped the AI
    frames(2);
    EXPECT_EQ(rotate, 3);
    SetAISwitch(true);
    ai->SetActiveAllowed(false); // the character forbids it
    frames(1);
    EXPECT_EQ(rotate, 3);
    ai->SetActiveAllowed(true);
    std::uint8_t enables[2] = {1, 1};
    send("EnableAiMove", enables);
    int action = 0;
    send("CallAIAction", &action);
    frames(1);
    EXPECT_EQ(rotate, 4);
}

TEST_F(AIComponentTest, CallAIActionRunsOneActionOnceAndRefusesAnUnknownOne) {
    int& neutral = record("StartNeutral");
    makeAi();
    std::int32_t action = 1;
    send("CallAIAction", &action);
    EXPECT_EQ(neutral, 1);
    for (std::int32_t unknown : {89, -1}) {
        TestSupport::captureErrorLines();
        send("CallAIAction", &unknown);
        EXPECT_NE(TestSupport::capturedErrorLines().find("refused"), std::string::npos) << unknown;
    }
    EXPECT_EQ(neutral, 1);
}

TEST_F(AIComponentTest, AStartedBehaviourRunsAndTestsItsTransitionsInItsFirstFrame) {
    AIDataWriter w;
    AIDataWriter::Behaviour first = behaviour(1, 1); // "StartNeutral" once
    first.transitions[0].conditions = {AIDataWriter::Condition{0}, AIDataWriter::Condition{0},
                                       AIDataWriter::Condition{0}};
    first.transitions[0].next = 2;
    AIDataWriter::Behaviour second = behaviour(2, 1);
    second.start[0] = {-1};
    w.behaviours = {first, second};
    int& neutral = record("StartNeutral");
    int& airSpeed = record("OnAirSpeed");
    makeAi();
    script(w);
    frames(1);
    EXPECT_EQ(neutral, 1);
    EXPECT_EQ(airSpeed, 1);
    const AIBehaviourRecord current(ai->GetCurrentBehaviour());
    EXPECT_EQ(current.id(), 2);
    EXPECT_EQ(ai->enteredByTransition, 1);
    EXPECT_EQ(ai->GetBehaviourStartCount(101), 1);
    EXPECT_EQ(ai->GetBehaviourStartCount(102), 1);
    EXPECT_EQ(ai->GetBehaviourStartCount(999), 0);
    frames(1); // the successor acts in the next frame, once per entry
    EXPECT_EQ(neutral, 2);
    frames(5);
    EXPECT_EQ(neutral, 2);
}

TEST_F(AIComponentTest, AFiringTransitionTakesTheInterruptQueueFrontFirst) {
    AIDataWriter w;
    AIDataWriter::Behaviour interrupt = behaviour(1, 0);
    interrupt.interrupt = 1;
    interrupt.start[0] = {14, 1, 100}; // not in the first frame: the time in behaviour is 0 then
    AIDataWriter::Behaviour running = behaviour(2, 0);
    running.transitions[0].conditions = {AIDataWriter::Condition{14, 1, 100}, AIDataWriter::Condition{0},
                                         AIDataWriter::Condition{0}};
    running.transitions[0].next = 3;
    AIDataWriter::Behaviour named = behaviour(3, 0);
    named.start[0] = {-1};
    w.behaviours = {interrupt, running, named};
    makeAi();
    script(w);
    frames(1);
    EXPECT_EQ(AIBehaviourRecord(ai->GetCurrentBehaviour()).id(), 2);
    EXPECT_TRUE(ai->GetInterruptQueue().empty());
    frames(1);
    EXPECT_EQ(AIBehaviourRecord(ai->GetCurrentBehaviour()).id(), 1);
    EXPECT_EQ(ai->enteredByTransition, 0);
    EXPECT_EQ(ai->GetBehaviourStartCount(101), 1);
    EXPECT_EQ(ai->GetBehaviourStartCount(103), 0);
    EXPECT_TRUE(ai->GetInterruptQueue().empty());
}

TEST_F(AIComponentTest, ASecondScriptReplacesTheListsWhileTheRunningBehaviourGoesOn) {
    AIDataWriter first;
    first.behaviours = {behaviour(1, 75)}; // "ShiftWeapon" every frame
    AIDataWriter second;
    AIDataWriter::Behaviour other = behaviour(5, 0);
    other.start[0] = {-1};
    second.behaviours = {other, other};
    int& shift = record("ShiftWeapon");
    makeAi();
    script(first);
    frames(1);
    loadPack("em_second", second);
    setScript("em_second");
    EXPECT_EQ(ai->GetBehaviourData().behaviours().size(), 2u);
    frames(2);
    // A third script while the first one's record still runs keeps that record too.
    loadPack("em_third", second);
    setScript("em_third");
    frames(1);
    EXPECT_EQ(shift, 4);
    EXPECT_EQ(AIBehaviourRecord(ai->GetCurrentBehaviour()).id(), 1);
    send("ResetAI");
    frames(1); // only the new records are chosen from now on
    EXPECT_EQ(ai->GetCurrentBehaviour(), nullptr);
}

TEST_F(AIComponentTest, AnUnknownOrNegativeNextIdLeavesNoBehaviourAndTheNextFrameChoosesAnew) {
    for (std::int32_t next : {7, -1}) {
        AIDataWriter w;
        AIDataWriter::Behaviour only = behaviour(1, 0);
        only.transitions[1].conditions = {AIDataWriter::Condition{0}, AIDataWriter::Condition{0},
                                          AIDataWriter::Condition{0}};
        only.transitions[1].next = next;
        w.behaviours = {only};
        delete ai;
        makeAi();
        const std::string name = "em_next" + std::to_string(next + 1);
        loadPack(name, w);
        setScript(name.c_str());
        frames(1);
        EXPECT_EQ(ai->GetCurrentBehaviour(), nullptr) << next;
        frames(1);
        EXPECT_EQ(ai->GetBehaviourStartCount(101), 2) << next;
    }
}

TEST_F(AIComponentTest, SkippingGroupSwitchesNeverChoosesActions81Or82) {
    AIDataWriter w;
    AIDataWriter::Behaviour join = behaviour(1, 82);
    AIDataWriter::Behaviour idle = behaviour(2, 0);
    idle.transitions[0].conditions = {AIDataWriter::Condition{0}, AIDataWriter::Condition{0},
                                      AIDataWriter::Condition{0}};
    idle.transitions[0].next = 1;
    w.behaviours = {join, idle};
    makeAi();
    script(w);
    std::uint8_t battle[2] = {1, 1};
    send("ChangeButtleAI", battle);
    EXPECT_EQ(ai->group, 0);
    EXPECT_EQ(GetAiModeSlots().modes[0].count, 1);
    frames(1);
    // The start conditions pass over 82; the transition that names it finds nothing.
    EXPECT_EQ(ai->GetBehaviourStartCount(101), 0);
    EXPECT_EQ(ai->GetBehaviourStartCount(102), 1);
    EXPECT_EQ(ai->GetCurrentBehaviour(), nullptr);
    EXPECT_EQ(ai->group, 0);
}

TEST_F(AIComponentTest, ChangeButtleAIAtAReachedLimitChangesNothing) {
    AIDataWriter w;
    w.behaviours = {behaviour(1, 0)};
    makeAi();
    script(w);
    frames(1);
    ASSERT_NE(ai->GetCurrentBehaviour(), nullptr);
    SetButtleAILimit(0);
    std::uint8_t battle[2] = {1, 1};
    send("ChangeButtleAI", battle);
    EXPECT_EQ(ai->group, 1);
    EXPECT_EQ(ai->skipGroupSwitch, 0);
    EXPECT_NE(ai->GetCurrentBehaviour(), nullptr);
    EXPECT_EQ(GetAiModeSlots().modes[0].count, 0);

    SetButtleAILimit(-1);
    send("ChangeButtleAI", battle);
    EXPECT_EQ(ai->group, 0);
    EXPECT_EQ(ai->GetCurrentBehaviour(), nullptr); // the next update chooses anew
    std::uint8_t extra[2] = {0, 0};
    send("ChangeButtleAI", extra);
    EXPECT_EQ(GetAiModeSlots().modes[0].count, 0);
    EXPECT_EQ(GetAiModeSlots().modes[1].count, 1);
}

TEST_F(AIComponentTest, AHitIsVisibleToConditionsInExactlyOneUpdate) {
    AIDataWriter w;
    AIDataWriter::Behaviour watch = behaviour(1, 0);
    watch.transitions[0].conditions = {AIDataWriter::Condition{4, 1}, AIDataWriter::Condition{0},
                                       AIDataWriter::Condition{0}};
    watch.transitions[0].next = 2;
    AIDataWriter::Behaviour hit = behaviour(2, 0);
    hit.start[0] = {-1};
    hit.transitions[0] = watch.transitions[0];
    hit.transitions[0].next = 1;
    w.behaviours = {watch, hit};
    makeAi();
    script(w);
    frames(1);
    const XelEngine::sEvent blow = floatEvent({{"melee", "-40"}}, "Blow");
    AttackInfo info;
    info.attackEvent = &blow;
    send("HitDamage", &info);
    EXPECT_EQ(ai->damageTotal, 40);
    // The total adds the truncated negated melee value as it stands: a positive melee value lowers it.
    const XelEngine::sEvent heal = floatEvent({{"melee", "15.7"}}, "Heal");
    AttackInfo healing;
    healing.attackEvent = &heal;
    send("HitDamage", &healing);
    EXPECT_EQ(ai->damageTotal, 25);
    frames(1);
    EXPECT_EQ(AIBehaviourRecord(ai->GetCurrentBehaviour()).id(), 2);
    frames(1); // gone after the update that saw it
    EXPECT_EQ(AIBehaviourRecord(ai->GetCurrentBehaviour()).id(), 2);
    EXPECT_EQ(ai->hitCount, 0);
}

TEST_F(AIComponentTest, IsAttackAIAnswersOnlyForListedActions) {
    AIDataWriter w;
    w.listedActions = {"Attack00"};
    AIDataWriter::Behaviour attack = behaviour(1, 12);
    attack.start[0] = {20}; // on the ground
    AIDataWriter::Behaviour other = behaviour(2, 72);
    w.behaviours = {attack, other};
    makeAi();
    script(w);
    std::uint8_t answer = 7;
    send("IsAttackAI", &answer);
    EXPECT_EQ(answer, 7); // no behaviour: left as sent
    frames(1);
    send("IsAttackAI", &answer);
    EXPECT_EQ(answer, 1);
    send("ResetAI");
    send("StartAir");
    frames(1);
    send("IsAttackAI", &answer);
    EXPECT_EQ(answer, 0);
}

TEST_F(AIComponentTest, StartAppearWaitsWhileTheAppearActionRunsAndOtherwiseSendsStartNeutral) {
    AIDataWriter w;
    w.appearNames = {"", "Appear01"};
    int& neutral = record("StartNeutral");
    int& rotate = record("SetMoveRotateEnable");
    bool appearing = true;
    pawn->Bind("IsActionKind", [&appearing](void* data) {
        auto* block = static_cast<ActionKindBlock*>(data);
        *block->answer = appearing && std::string(*block->kind) == "StartAction" ? 1 : 0;
        return false;
    });
    makeAi();
    script(w);
    for (std::int32_t index : {0, 1, 9}) {
        send("StartAppear", &index);
    }
    EXPECT_EQ(neutral, 3);
    EXPECT_EQ(ai->waitingForAppear, 0);
    std::int32_t index = 2;
    send("StartAppear", &index);
    EXPECT_EQ(ai->waitingForAppear, 1);
    frames(2);
    EXPECT_EQ(rotate, 0);
    appearing = false;
    frames(1);
    EXPECT_EQ(rotate, 1);
    EXPECT_EQ(ai->waitingForAppear, 0);
}

TEST_F(AIComponentTest, EventsSetTheirFlagsAndQueriesAnswer) {
    makeAi();
    const struct {
        const char* event;
        std::uint8_t CAIComponent::*field;
        std::uint8_t value;
    } flags[] = {{"BreakNeck", &CAIComponent::breakFlags, 0x1},
                 {"BreakLArm", &CAIComponent::breakFlags, 0x3},
                 {"BreakRArm", &CAIComponent::breakFlags, 0x7},
                 {"BreakWidth", &CAIComponent::breakFlags, 0xF},
                 {"BreakHeight", &CAIComponent::breakFlags, 0x1F},
                 {"DisableComboTiming", &CAIComponent::comboTiming, 0},
                 {"EnableComboTiming", &CAIComponent::comboTiming, 1},
                 {"Jump", &CAIComponent::jumpRequest, 1},
                 {"StartPlayerFriend", &CAIComponent::playerFriend, 1},
                 {"EndPlayerFriend", &CAIComponent::playerFriend, 0},
                 {"OnEcstasy", &CAIComponent::ecstasy, 1},
                 {"OffEcstasy", &CAIComponent::ecstasy, 0},
                 {"StartCoolFinishAttack", &CAIComponent::coolFinish, 1},
                 {"EndCoolFinishAttack", &CAIComponent::coolFinish, 0}};
    for (const auto& step : flags) {
        send(step.event);
        EXPECT_EQ(ai->*step.field, step.value) << step.event;
    }
    const struct {
        const char* event;
        std::int32_t CAIComponent::*field;
        std::int32_t value;
    } states[] = {{"StartBerserk", &CAIComponent::tensionState, 1},
                  {"StartOverBerserk", &CAIComponent::tensionState, 2},
                  {"StartHigh", &CAIComponent::tensionState, 0},
                  {"StartAir", &CAIComponent::airState, 1},
                  {"StartGround", &CAIComponent::airState, 0}};
    for (const auto& step : states) {
        send(step.event);
        EXPECT_EQ(ai->*step.field, step.value) << step.event;
    }
    std::int32_t id = 42;
    send("SetCharacterID", &id);
    std::uint8_t same = 9;
    struct {
        std::uint8_t* result;
        const std::int32_t* id;
    } query{&same, &id};
    send("CheckCharacterID", &query);
    EXPECT_EQ(same, 1);
    const std::int32_t other = 41;
    query.id = &other;
    send("CheckCharacterID", &query);
    EXPECT_EQ(same, 0);
    std::uint8_t enables[2] = {1, 0};
    send("EnableAiMove", enables);
    EXPECT_EQ(ai->turnEnable, 1);
    EXPECT_EQ(ai->moveEnable, 0);
    send("DisableAiMove");
    EXPECT_EQ(ai->turnEnable, 0);

    float area = 1.0f; // unanswered without data
    send("GetPersonalArea", &area);
    EXPECT_EQ(area, 1.0f);
    AIDataWriter w;
    w.personalRadius = 2.5f;
    script(w);
    send("GetPersonalArea", &area);
    EXPECT_EQ(area, 2.5f);
}

TEST_F(AIComponentTest, DamageAndStartActionsHoldTheAiUntilTheNextAction) {
    int& rotate = record("SetMoveRotateEnable");
    makeAi();
    for (const char* name : {"DamageBlow", "StartAction01", "Neutral"}) {
        XelEngine::Component::Action::ActRecord action;
        action.actName = name;
        UpdateActionBlock block{&action, 10.0f};
        send("UpdateAction", &block);
        const int before = rotate;
        frames(1);
        EXPECT_EQ(rotate - before, std::string(name) == "Neutral" ? 1 : 0) << name;
    }
    send("UpdateAction", nullptr);
    EXPECT_EQ(ai->running, 1);
}

TEST_F(AIComponentTest, ResetDropsTheBehaviourAndStopsTheCharacter) {
    AIDataWriter w;
    w.behaviours = {behaviour(1, 0)};
    std::vector<MoveOrder> orders;
    pawn->Bind("OrderMove", [&orders](void* data) {
        orders.push_back(*static_cast<MoveOrder*>(data));
        return false;
    });
    makeAi();
    script(w);
    frames(1);
    ai->MoveTo({5.0f, 0.0f, 0.0f, 1.0f}, 1.0f, false);
    frames(1);
    EXPECT_GT(ai->moveMagnitude, 0.0f);
    send("ResetAI");
    EXPECT_EQ(ai->GetCurrentBehaviour(), nullptr);
    EXPECT_EQ(ai->moving, 0);
    EXPECT_EQ(ai->moveMagnitude, 0.0f);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].length, 0.0f);
}

TEST_F(AIComponentTest, TheCrowdCensusRunsOnceASecondFromTheWakeTimer) {
    makeAi();
    CAIComponent* neighbour = makeAi(registerEnemy(addPawn({0.0f, 0.0f, 1.0f, 1.0f})));
    for (int i = 0; i < 59; ++i) {
        ai->walkUpdate(1.0f); // not yet a second
    }
    EXPECT_EQ(ai->crowdWeights, (std::array<std::int32_t, 4>{}));
    ai->walkUpdate(1.0f);
    ai->walkUpdate(1.0f);
    EXPECT_EQ(ai->crowdWeights, (std::array<std::int32_t, 4>{0, 10, 10, 10}));
    delete neighbour;
}

TEST_F(AIComponentTest, ItsHandlersGoWithIt) {
    makeAi();
    delete ai;
    ai = nullptr;
    for (const char* event : {"StartBerserk", "ResetAI", "Jump", "WakeUpAI", "StartTeleport"}) {
        send(event); // nothing left to reach a freed component
    }
    float area = 1.0f;
    send("GetPersonalArea", &area);
    EXPECT_EQ(area, 1.0f);
    std::uint8_t attack = 7;
    send("IsAttackAI", &attack);
    EXPECT_EQ(attack, 7);
}

TEST_F(AIComponentTest, TheCharacterMakesItAndWalksByItsStick) {
    InstallGameServices(); // installs the AI maker
    CCharacterSetting setting;
    auto* character =
        XelEngine::createComponent<CCharacterComponent>(true, pawn, CStringHash("Hero"), setting);
    character->requestStart(true);
    pawn->ApplyRequests();
    send("AddAIControl", nullptr); // no pawn to drive: nothing made
    EXPECT_EQ(character->aiComponent, nullptr);
    send("AddAIControl", pawn);
    auto* made = dynamic_cast<CAIComponent*>(character->aiComponent);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getParent(), character);
    EXPECT_EQ(made->awake, 1);
    std::vector<MoveOrder> orders;
    pawn->Bind("OrderMove", [&orders](void* data) {
        orders.push_back(*static_cast<const MoveOrder*>(data));
        return false;
    });
    pawn->ApplyRequests();
    made->MoveTo({0.0f, 0.0f, -5.0f, 1.0f}, 1.0f, false);
    made->update(1.0f);
    character->update(1.0f);
    ASSERT_FALSE(orders.empty());
    EXPECT_NEAR(orders.back().direction.z, -CAIComponent::kStickScale, 1e-5f);
    send("StartStun"); // the character stops its AI, which lets go of the stick
    EXPECT_FALSE(made->isActive());
    EXPECT_EQ(made->getLeftStick().y, 0.0f);
    delete character;
}

} // namespace
