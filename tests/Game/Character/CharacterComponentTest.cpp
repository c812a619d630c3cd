/*
 * The tests drive a character component mostly through named events sent to a pawn hub, then read
 * the result from its fields, its child components or handlers bound beside it. The shared fixture
 * holds the hub, the setting and one character, so a test edits the setting, calls create(), and
 * only then sends events. Event data travels as an untyped pointer, so the type sent must match
 * what the receiving handler casts to. Later fixtures add a victim on a second hub for the bind
 * between two characters, and the pawn part that owns a character and can be built from a script.
 */
#include "Game/Character/CharacterComponent.h"

#include "Game/Character/ActionManagerComponent.h"
#include "Game/Character/BindPawnSetting.h"
#include "Game/Character/CatchAttackComponent.h"
#include "Game/Character/Character.h"
#include "Game/Character/CharacterCollisionComponent.h"
#include "Game/Character/CoolFinishBindComponent.h"
#include "Game/Character/ShakeBodyComponent.h"
#include "Game/Pawn/CharacterMovementComponent.h"
#include "Game/Pawn/DamageVolume.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnCache.h"
#include "Game/Pawn/PawnScript.h"
#include "Game/Presentation/CharacterModelComponent.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/PackageWriter.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/System/Config.h"
#include "tests/Runtime/Private/Obj/Component/Action/ActManagerFixture.h"
#include "tests/support/RecordingTask.h"

#include "Game/Pawn/ObjectParts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using XelEngine::Component::ComponentBase;

// An AI as the character sees it: a virtual pad with a stick and a pressed mask.
class TestAi : public CAIPad {
public:
    Stick getLeftStick() const override { return stick; }
    std::uint32_t getTrigger() const override { return pressed; }

    Stick stick;
    std::uint32_t pressed = 0;
};

// Reads neither argument, so a test may send "AddAIControl" with a null pawn and still get an AI.
CAIPad* makeTestAi(CCharacterComponent*, TPawn*) {
    return XelEngine::createComponent<TestAi>(true);
}

// The radius goes in twice, as the x of the size and as the separate radius field, so both agree
// whichever one a consumer reads.
CCharacterCollisionSetting sphere(float radius) {
    CCharacterCollisionSetting collision;
    collision.shapeKind = CHashWrap("Sphere");
    collision.size = Xellib::Vector4{radius, 1.0f, 0.0f, 0.0f};
    collision.radius = radius;
    collision.sizeGiven = 1;
    return collision;
}

// A character built from a pawn-script setting with movement and a body shake on a pawn hub.
class CharacterComponentTest : public EngineTest::ActManagerFixture {
protected:
    // Turns movement on for tests that don't say otherwise; a test that wants none clears the flag
    // before create(), because the setting is handed over when the component is made.
    void SetUp() override {
        ActManagerFixture::SetUp();
        setting.movement.given = 1;
        // These two entries bound the scale drawn at "StartPawn":
        // ScaleIsDrawnOnceAtTheFirstStartPawn expects at least 0.9 and less than 1.1.
        setting.shakeRest[4] = 0.9f;
        setting.shakeRest[5] = 1.1f;
    }
    // The character goes before the base fixture is torn down and while the hub member still
    // exists. A test that deletes it early must leave the pointer null or pointing at a new
    // character, or it is deleted twice here.
    void TearDown() override {
        delete character;
        ActManagerFixture::TearDown();
    }
    // The caller owns the result. A second character made with this overload is not known to
    // TearDown, so the test that made it has to delete it, and before the hub it hangs on is
    // destroyed.
    CCharacterComponent* create(CEvent& on, const char* name = "Hero") {
        auto* made = XelEngine::createComponent<CCharacterComponent>(true, &on, CStringHash(name), setting);
        made->requestStart(true); // as its pawn part starts it
        // Lets the hub take in what the new component asked of it, so that events sent right after
        // create() reach it.
        on.ApplyRequests();
        return made;
    }
    // Overwrites the pointer without deleting the old character; a test that calls it again
    // deletes the first one beforehand.
    void create() { character = create(hub); }
    void send(const char* name, void* data = nullptr) { hub.Send(name, data); }
    // Gives the character an action manager over tables of these names.
    void giveActions(const std::vector<std::string>& names) {
        TestSupport::CsvTextWriter table;
        table.table(TestSupport::actTableColumns(1));
        // The index becomes the row's number and the name its action, so {"A", "B"} gives row 0
        // for "A" and row 1 for "B".
        for (std::size_t i = 0; i < names.size(); ++i) {
            table.row(std::to_string(i), actRow(names[i], {}, {"0", "-1", "1"}));
        }
        package = actPackage(table.build());
        // The request carries a bare pointer and a size. The bytes sit in a fixture member, not in
        // a local, so they outlast this call and the character, which TearDown deletes before the
        // members go.
        CActionManagerSetting request;
        request.actionPackage = package.data();
        request.actionPackageSize = package.size();
        send("NewAction", &request);
        hub.ApplyRequests();
    }
    // With an empty target every character on the hub plays the action; with a name, just the one
    // created under it. The request points at two locals, which is enough because the handlers run
    // inside send().
    void play(const char* action, const char* target = "") {
        const CStringHash name(action);
        const CHashWrap who(target);
        StartActionRequest request{&name, &who};
        send("StartAction", &request);
    }

    CEvent hub;
    CCharacterSetting setting;
    CCharacterComponent* character = nullptr;
    std::vector<std::uint8_t> package;
};

// Covers both ends of the setting: first a character with each optional part asked for, then one
// with none, where the model is the last child left.
TEST_F(CharacterComponentTest, BuildsModelBodiesMovementShakeAndDamageVolumeFromTheSetting) {
    setting.characterCollisions = {sphere(0.5f), sphere(0.8f)};
    setting.damageVolume.shapeKind = CHashWrap("Sphere");
    setting.damageVolume.size = Xellib::Vector4{1.25f, 0.0f, 0.0f, 0.0f};
    create();
    // The made components follow one another from the model on (the game object's own helpers come
    // before them).
    const std::vector<ComponentBase*>& all = character->getChildren();
    ASSERT_NE(character->modelComponent, nullptr);
    // Cuts the child list at the model, so the indices below count from it: 0 is the model, 1 and
    // 2 the bodies, 3 movement, 4 the shake, 5 the damage volume. The cut keeps the test
    // independent of how many helpers come earlier.
    const std::vector<ComponentBase*> children(std::find(all.begin(), all.end(), character->modelComponent),
                                               all.end());
    EXPECT_EQ(character->getModelAnim(), character->modelComponent);
    const auto bodies =
        character->collectComponents<CCharacterCollisionComponent>("CCharacterCollisionComponent");
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(character->getCollisionBlock(), bodies[0]);
    EXPECT_EQ(bodies[1]->GetSetting().radius, 0.8f);
    EXPECT_EQ(bodies[0]->GetPawnHub(), &hub);
    ASSERT_NE(character->movementComponent, nullptr);
    EXPECT_EQ(character->getMovement(), character->movementComponent);
    ASSERT_NE(character->shakeBody, nullptr);
    const auto volumes =
        character->collectComponents<CDamageVolumeComponent>(CDamageVolumeComponent::kClassName);
    ASSERT_EQ(volumes.size(), 1u);
    // The x of the sphere's size, 1.25, comes back as the local height: the volume is raised by
    // its own radius instead of being centred on the character's origin.
    EXPECT_EQ(volumes[0]->getLocalPosition().y, 1.25f);
    EXPECT_EQ(volumes[0]->getLocalPosition().w, 1.0f);
    // Model, two bodies, movement, shake, damage volume, in that order.
    ASSERT_EQ(children.size(), 6u);
    EXPECT_EQ(children[1], bodies[0]);
    EXPECT_EQ(children[3], character->movementComponent);
    EXPECT_EQ(children[4], character->shakeBody);
    EXPECT_EQ(children[5], volumes[0]);
    // Must happen before create() below replaces the pointer, and before the new character binds
    // to the same hub.
    delete character;

    // Starting from a fresh setting also drops the collisions and the damage volume; movement and
    // shake need their flags cleared by hand to be left out.
    setting = CCharacterSetting{};
    setting.movement.given = 0;
    setting.shake2 = 0;
    create();
    EXPECT_EQ(character->movementComponent, nullptr);
    EXPECT_EQ(character->shakeBody, nullptr);
    EXPECT_TRUE(
        character->collectComponents<CDamageVolumeComponent>(CDamageVolumeComponent::kClassName).empty());
    EXPECT_EQ(character->getChildren().back(), character->modelComponent); // the model alone
    float speed = 2.0f;
    send("UpdatePawnSpeed", &speed); // no movement to slow: nothing else happens
    EXPECT_EQ(character->getTimeScale(), 2.0f);
    EXPECT_TRUE(character->hasClassHash(Xellib::hashName("ActionComboObject")));
}

// The guard is worked out from several conditions held at once, so an event that lifts one of them
// restores it just when the others hold too.
TEST_F(CharacterComponentTest, GuardHoldsOnlyEnabledOnGroundBalancedAndNotStunned) {
    create();
    // The rows are one sequence, each starting from the state the previous left. "StartGround"
    // gives the guard back after "StartAir", but not after "BreakBalance", since balance is still
    // broken; "RecoveryBalance" does. After "DisableGuard" even a landing leaves it off.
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

// Checks the predicate and the AI component's active flag after each event, so the two cannot
// drift apart.
TEST_F(CharacterComponentTest, TheAiRunsOnlyUnderAiControlAndFreeOfBlockingStates) {
    // The factory has to be in place before "AddAIControl", which is the event that makes the AI.
    SetAIComponentFactory(&makeTestAi);
    create();
    TPawn* pawn = nullptr;
    send("AddAIControl", pawn);
    ASSERT_NE(character->aiComponent, nullptr);
    CAIPad* ai = character->aiComponent;
    send("AddAIControl", pawn); // made once
    EXPECT_EQ(character->aiComponent, ai);
    EXPECT_EQ(ai->getParent(), character);
    ASSERT_NE(character->aiArm, nullptr);
    EXPECT_EQ(character->aiArm->impl().inheritanceMask & 2u, 0u);
    EXPECT_TRUE(ai->isActive());
    // The order matters, as the blocking states are kept apart: "EndStun" while dead must not
    // start the AI, and "Revive" does. Likewise "EndStun" under player control changes nothing
    // until "StartAIControl" hands control back. "EndControl" leaves nobody in control, so the AI
    // stops.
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
        EXPECT_EQ(ai->isActive(), step.runs) << step.event;
    }
}

// Follows one frame: update() reads the AI's stick, resolves it to a MoveOrder and sends it as
// "OrderMove", which both this test's handler and the character's own handler receive.
TEST_F(CharacterComponentTest, ARunningAiStickBecomesTheMoveOrderOfTheFrame) {
    SetAIComponentFactory(&makeTestAi);
    create();
    send("AddAIControl");
    auto* ai = static_cast<TestAi*>(character->aiComponent);
    std::vector<MoveOrder> heard;
    hub.Bind("OrderMove", [&heard](void* data) {
        // Copies the order out, because the pointer belongs to the sender and need not outlive the
        // call.
        heard.push_back(*static_cast<const MoveOrder*>(data));
        return false;
    });
    hub.ApplyRequests();
    // A stick of (0, -1) gives direction class 2 and a direction of z = -1; the opposite
    // direction, z = 1, is class 1 in QueriesBeforeAnyActionAnswerEmpty.
    ai->stick = {0.0f, -1.0f};
    character->update(1.0f);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].directionClass, 2);
    EXPECT_EQ(heard[0].pressed, 0u);
    EXPECT_EQ(character->moveOrder.directionClass, 2); // its own handler stored it
    EXPECT_NEAR(character->moveOrder.direction.z, -1.0f, 1e-6f);
    send("StartStun");
    character->update(1.0f);
    EXPECT_EQ(heard.size(), 1u); // a stopped AI orders nothing
}

TEST_F(CharacterComponentTest, PawnOwnedHandlersStayOnTheHubAndDoNothingOnceTheComponentIsGone) {
    create();
    delete character;
    // Keeps TearDown from deleting the same object again should the test stop before the next
    // create().
    character = nullptr;
    for (const char* name :
         {"StartStun", "EndStun", "BreakBalance", "StartPlayerControl", "EndCoolFinishDamage"}) {
        send(name); // must not reach the deleted component
    }
    // A new character on the same hub must still get its events, whatever the first one left bound
    // there.
    create();
    send("StartStun");
    EXPECT_TRUE(character->stunned);
}

// The movement runs at the smaller of the pawn speed and 1. A speed of 2 makes the tree run at 2
// but the movement at 1, while 0.5 slows both to 0.5.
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

// The scale is random within its range, so the test checks the bounds once and then compares later
// values with the one drawn first. A redraw at the second "StartPawn" would show as a different
// number.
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
    // Sent as the event's data; with false the finish attack has to leave the character's scale
    // alone.
    bool neutral = false;
    send("StartCoolFinishAttack", &neutral);
    EXPECT_EQ(character->getLocalScale().y, scale);
}

// The offset takes two steps to arrive: the shake body computes it in its own update, then the
// character's update copies it to the model and on to the attached parts.
TEST_F(CharacterComponentTest, TheShakeReachesTheModelEveryFrameAndEndShakeZeroesIt) {
    create();
    CPartsComponent* weapon = CreatePartsComponent(nullptr, CStringHash("weapon"));
    character->modelComponent->attachChild(weapon);
    send("StartShake");
    int steps = 0;
    bool moved = false;
    // The cap of 100 ends the loop if the time never runs out; about 30 updates of 1.0 are
    // expected.
    while (character->shakeBody->timeLeft > 0.0f && steps < 100) {
        // The shake must step before the character. The other way round the model would carry the
        // offset of the step before and the comparison below would fail.
        character->shakeBody->update(1.0f);
        character->update(1.0f);
        ++steps;
        const Xellib::Vector4 offset = character->modelComponent->shakeOffset;
        EXPECT_EQ(offset.x, character->shakeBody->offset.x);
        EXPECT_EQ(offset.y, 0.0f);
        EXPECT_EQ(weapon->offset.x, offset.x) << "attached parts shake with the body";
        EXPECT_EQ(weapon->offset.z, offset.z);
        moved = moved || offset.x != 0.0f || offset.z != 0.0f;
    }
    EXPECT_NEAR(steps, 30, 1);
    EXPECT_TRUE(moved);
    EXPECT_EQ(character->modelComponent->shakeOffset.x, 0.0f);
    send("StartShake");
    character->shakeBody->update(1.0f);
    send("EndShake");
    // "EndShake" reaches the model by way of the character's update, so the zero is checked after
    // one more frame.
    character->update(1.0f);
    EXPECT_EQ(character->modelComponent->shakeOffset.x, 0.0f);
    EXPECT_EQ(character->modelComponent->shakeOffset.z, 0.0f);

    // A part attached later shakes too; one taken off keeps what it had.
    CPartsComponent* shield = CreatePartsComponent(nullptr, CStringHash("shield"));
    character->modelComponent->attachChild(shield);
    character->modelComponent->detachChild(weapon);
    // Taken after the detach, so any later change to the weapon would mean the character still
    // writes to a part it no longer has.
    const Xellib::Vector4 kept = weapon->offset;
    send("StartShake");
    for (int i = 0; i < 5; ++i) {
        character->shakeBody->update(1.0f);
        character->update(1.0f);
        EXPECT_EQ(shield->offset.x, character->modelComponent->shakeOffset.x);
        EXPECT_EQ(shield->offset.z, character->modelComponent->shakeOffset.z);
    }
    // Without this check the loop above could pass with both offsets at zero throughout.
    EXPECT_TRUE(shield->offset.x != 0.0f || shield->offset.z != 0.0f);
    EXPECT_EQ(weapon->offset.x, kept.x);
    EXPECT_EQ(weapon->offset.z, kept.z);
    // Detaching took the weapon out of the character's tree, so the test has to free it; the
    // shield is still attached and is left to the character.
    delete weapon;
}

// Each answer variable starts with a value other than the expected one ("unset", true, null), so a
// handler that never writes its answer fails the test.
TEST_F(CharacterComponentTest, QueriesBeforeAnyActionAnswerEmpty) {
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
    // Part of the word "Walk", lacking its first letter; the same text matches in the next test
    // once a walk is playing.
    const char* text = "alk";
    ActionKindQuery query{&answer, &text};
    send("IsActionKind", &query);
    EXPECT_FALSE(answer);
    CCharacterComponent* found = nullptr;
    send("GetCharacterComponent", &found);
    EXPECT_EQ(found, character);
    play("Walk\\Front"); // no action manager: nothing plays
    character->update(1.0f);
    EXPECT_EQ(character->actionKind, "");
}

// An action name splits at the backslash: "Walk\Front" has the kind "Walk" and is played and
// reported as "Front". "Idle" has no folder, so its kind is empty. A change from the kind Walk or
// Jump to another one clears the move input; leaving Run keeps it.
TEST_F(CharacterComponentTest, ActionKindIsTheFolderOfTheActionAndLeavingAWalkOrJumpStopsTheMove) {
    create();
    giveActions({"Walk\\Front", "Jump\\Up", "Run\\Fast", "Idle"});
    ASSERT_NE(character->actionManager, nullptr);
    EXPECT_EQ(character->getActManager(), character->actionManager);
    ASSERT_NE(character->GetEventer(), nullptr);
    EXPECT_EQ(character->comboComponent, nullptr); // no combo data given
    CCharacterMovementComponent* movement = character->movementComponent;
    // A steady walk: the order's move already reached, so the frame's move step changes nothing.
    MoveOrder order;
    ResolveStickDirection(order, Xellib::Vector4{0.0f, 0.0f, 1.0f, 0.0f}, 0.0f, 0.0f);
    send("OrderMove", &order);
    // Velocity is cleared first so that the order works from rest, then set to the resulting
    // input. It runs again for each case because the previous one may have zeroed the input.
    const auto settle = [&] {
        movement->state().velocity = Xellib::Vector4{};
        movement->ApplyMoveOrder();
        movement->state().velocity = movement->state().moveInput;
    };
    struct Case {
        const char* from; // played by the part after the folder
        bool stops;
    } cases[] = {{"Front", true}, {"Up", true}, {"Fast", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        play(c.from);
        character->update(1.0f);
        settle();
        // Makes sure there is a move to stop; otherwise the check after "Idle" would hold for Walk
        // and Jump without anything having been cleared.
        ASSERT_GT(movement->state().moveInput.z, 0.0f);
        play("Idle");
        character->update(1.0f);
        EXPECT_EQ(character->actionKind, "");
        // Compares two booleans, so it also fails for "Fast" if the input is cleared when it
        // should stay.
        EXPECT_EQ(movement->state().moveInput.z == 0.0f, c.stops);
    }
    play("Front");
    character->update(1.0f);
    EXPECT_EQ(character->GetActionKind(), "Walk");
    bool answer = false;
    // The kind is matched by substring: "alk" is found inside "Walk", so the answer turns from
    // false to true.
    const char* text = "alk";
    ActionKindQuery query{&answer, &text};
    send("IsActionKind", &query);
    EXPECT_TRUE(answer);
    const char* name = nullptr;
    send("GetActionName", &name);
    EXPECT_STREQ(name, "Front");
}

// The step that stops the move has no component to act on here and must be skipped, while the kind
// is still updated.
TEST_F(CharacterComponentTest, WithoutMovementLeavingAWalkOnlyChangesTheKind) {
    setting.movement.given = 0;
    create();
    giveActions({"Walk\\Front", "Idle"});
    play("Front");
    character->update(1.0f);
    play("Idle");
    character->update(1.0f);
    EXPECT_EQ(character->actionKind, "");
}

TEST_F(CharacterComponentTest, StartActionPlaysOnTheNamedCharacterOrOnEveryOne) {
    create();
    // Both characters must exist before giveActions(), as "NewAction" is sent once on the shared
    // hub and each builds its action manager from it.
    CCharacterComponent* other = create(hub, "Other");
    giveActions({"A", "B"});
    const auto current = [](CCharacterComponent* c) { return c->actionManager->getCurrentActionName(); };
    play("A");
    EXPECT_EQ(current(character), "A");
    EXPECT_EQ(current(other), "A");
    play("B", "Other");
    EXPECT_EQ(current(character), "A");
    EXPECT_EQ(current(other), "B");
    delete other;
}

// The mask has twelve entries and a request picks the character by name. Showing a part writes 0
// to its entry and hiding writes 1; "LArm" is entry 5.
TEST_F(CharacterComponentTest, VertexMasksChangeOnlyTheNamedCharacter) {
    create();
    CCharacterComponent* other = create(hub, "Other");
    const CHashWrap arm("LArm");
    const CStringHash hero("Hero");
    VertexMaskRequest request{&arm, &hero};
    send("ShowVertexMask", &request);
    EXPECT_EQ(character->modelComponent->vertexColorMask[5], 0.0f);
    send("HideVertexMask", &request);
    EXPECT_EQ(character->modelComponent->vertexColorMask[5], 1.0f);
    EXPECT_EQ(other->modelComponent->vertexColorMask[5], 0.0f);
    float values[12];
    // Fills 1 to 12, so entry i holds i + 1: entry 11 reads back as 12 and entry 4 as 5, which
    // would expose a shifted copy.
    std::iota(std::begin(values), std::end(values), 1.0f);
    const CHashWrap otherName("Other");
    VertexMaskValues set{values, &otherName};
    send("SetVertexMask", &set);
    EXPECT_EQ(other->modelComponent->vertexColorMask[11], 12.0f);
    EXPECT_EQ(character->modelComponent->vertexColorMask[11], 0.0f);
    float read[12] = {};
    VertexMaskValues get{read, &otherName};
    send("GetVertexMask", &get);
    EXPECT_EQ(read[4], 5.0f);
    const CHashWrap head("Head");
    // The character's name is valid but the part name is not, so the lookup throws, and the
    // exception passes through the hub to the sender.
    VertexMaskRequest unknown{&head, &hero};
    EXPECT_THROW(send("ShowVertexMask", &unknown), std::out_of_range);
    delete other;
}

// One sensor is made for each collision body, two here. Starting another kind of sensor or the
// next action removes the set, so sensors of two kinds never stand side by side in this sequence.
TEST_F(CharacterComponentTest, ParryAndJustAvoidSensorsFollowTheBodiesAndGoAtTheNextAction) {
    setting.characterCollisions = {sphere(0.5f), sphere(0.7f)};
    create();
    GroupeRecord side;
    side.groupeMask = 0x6;
    // Sent before the parry so that the mask 0x6 is already stored when the sensors are made and
    // given their copy.
    send("UpdateGroupe", &side);
    send("StartParry");
    ASSERT_EQ(character->catchSensors.size(), 2u);
    for (CCatchAttackComopnent* sensor : character->catchSensors) {
        EXPECT_EQ(sensor->getParent(), character);
        EXPECT_EQ(sensor->group, 4u);
        EXPECT_EQ(sensor->eventHub, static_cast<CEvent*>(character));
        EXPECT_EQ(sensor->groupe.groupeMask, 0x6u);
        EXPECT_EQ(sensor->contactEvent, CHashWrap("SuccessParry"));
    }
    // A copy of the list, since "StartJustAvoid" refills the member. Reading a removed sensor
    // below relies on removal switching it off first and not freeing it at once.
    const std::vector<CCatchAttackComopnent*> parry = character->catchSensors;
    send("StartJustAvoid"); // the parry sensors go first
    ASSERT_EQ(character->catchSensors.size(), 2u);
    EXPECT_EQ(character->catchSensors[0]->contactEvent, CHashWrap("SuccessJustAvoid"));
    EXPECT_FALSE(parry[0]->isActive());
    send("UpdateAction");
    EXPECT_TRUE(character->catchSensors.empty());
    std::vector<std::string> heard;
    for (const char* name : {"StartCameraZoom", "PlaySound"}) {
        hub.Bind(name, [&heard, name](void* data) {
            // One handler serves both events: the zoom comes without data and is logged by its
            // event name, the sound by its cue. The shared list therefore also proves the order,
            // zoom before sound.
            heard.push_back(data == nullptr ? name : static_cast<const CSoundSetting*>(data)->cue);
            return false;
        });
    }
    hub.ApplyRequests();
    send("SuccessJustAvoid");
    EXPECT_EQ(heard, (std::vector<std::string>{"StartCameraZoom", "cam_whoosh_2"}));
}

// The character passes "PlayCharacterSound" on as "PlaySound" after filling in its own name as the
// parent. The frame queries start at -1, so the 0 read back was written by the handler.
TEST_F(CharacterComponentTest, CharacterSoundsHangOnTheCharacterAndMotionQueriesAnswerWithoutAMotion) {
    create();
    std::vector<std::uint32_t> parents;
    hub.Bind("PlaySound", [&parents](void* data) {
        parents.push_back(static_cast<const CSoundSetting*>(data)->bind.parentName.GetHash());
        return false;
    });
    hub.ApplyRequests();
    CSoundSetting sound;
    sound.cue = "step";
    send("PlayCharacterSound", &sound);
    EXPECT_EQ(parents, std::vector<std::uint32_t>{CStringHash("Hero").GetHash()});
    float frame = -1.0f;
    send("GetNowMotionFrame", &frame);
    EXPECT_EQ(frame, 0.0f);
    float last = -1.0f;
    send("GetMaxMotionFrame", &last);
    EXPECT_EQ(last, 0.0f);
    JointMatrixRequest joint;
    joint.joint = CHashWrap("none");
    character->setLocalPosition(Xellib::Vector4{1.0f, 2.0f, 3.0f, 1.0f});
    send("GetJointMatrix", &joint);
    // The translation sits in the last column, so [1][3] is the y of the position set above, 2.
    EXPECT_EQ(joint.matrix.m[1][3], 2.0f); // no such joint: the model's own world matrix
}

// The attacker has no handler of its own; the count is kept on its parent hub, which shows that
// the event sent to the attacker is passed upwards.
TEST_F(CharacterComponentTest, AFailedGuardTellsTheAttackerUnlessTheHitWasGuarded) {
    create();
    CEvent attackerHub;
    CEvent attacker;
    attackerHub.AddChild(&attacker);
    int told = 0;
    attackerHub.Bind("HitAttack", [&told](void*) {
        ++told;
        return false;
    });
    // Completes both the queued child and the handler; until then the attacker is not yet linked
    // to its hub.
    attackerHub.ApplyRequests();
    HitRecord hit;
    hit.attacker = &attacker;
    hit.guarded = 1;
    send("FailedGuard", &hit);
    EXPECT_EQ(told, 0);
    hit.guarded = 0;
    send("FailedGuard", &hit);
    EXPECT_EQ(told, 1);
}

// Here a bare CEvent stands as the holder, so the requests the character sends can be recorded
// without a second character.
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
    // The character fills in these two fields and then forwards the very same request, so the
    // holder learns who is being bound from the object the sender supplied.
    EXPECT_EQ(request.child, character);
    EXPECT_EQ(request.childEvents, static_cast<CEvent*>(character));
    EXPECT_EQ(character->boundParent, &holder);
    send("StartCoolFinishDamage");
    EXPECT_TRUE(character->coolFinishDamage);
    send("EndCoolFinishDamage"); // releases the bind and ends the victim state
    // The bind has already been released by the event above, so this second request must send
    // nothing; the list below would otherwise hold two entries.
    send("UnbindPawn");
    // The data is the component's own address, not that of its CEvent base as in childEvents. A
    // handler has to cast it back to the component type, because the two addresses can differ.
    EXPECT_EQ(unbinds, std::vector<void*>{character});
    EXPECT_FALSE(character->coolFinishDamage);
    EXPECT_EQ(character->boundParent, nullptr);
}

// A holder and a victim on two pawn hubs, the victim bound by "BindPawn" naming the holder.
class CoolFinishBindTest : public CharacterComponentTest {
protected:
    // The fixture's character on hub is the holder; the victim sits on its own hub, so an event
    // can be sent to one of them without the other hearing it.
    void SetUp() override {
        CharacterComponentTest::SetUp();
        create();
        victim = create(victimHub, "Victim");
    }
    void TearDown() override {
        delete victim;
        CharacterComponentTest::TearDown();
    }
    // The request lives only for this call, so both sides can keep just what they copy from it.
    // The yaw ends up as the y rotation of the bind component under the holder's model.
    void bind(float yaw) {
        CBindPawnSetting request;
        std::copy_n("ido", 3, request.jointName.begin());
        request.holder = &hub;
        request.yaw = yaw;
        victimHub.Send("BindPawn", &request);
    }

    CEvent victimHub;
    CCharacterComponent* victim = nullptr;
};

TEST_F(CoolFinishBindTest, TheVictimFollowsTheBindUntilItsPawnDisappears) {
    bind(3.0f);
    CCoolFinishBindComponent* hold = character->coolFinishBind;
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->getParent(), character->modelComponent);
    EXPECT_EQ(hold->getLocalRotation().y, 3.0f);
    EXPECT_EQ(hold->heldCharacter, victim);
    character->setLocalPosition(Xellib::Vector4{4.0f, 0.0f, 2.0f, 1.0f});
    // The bind moves the victim in its own update: with the holder at (4, 0, 2) the victim lands
    // on x = 4 and z = 2.
    hold->update(1.0f);
    Xellib::Vector4 at;
    victim->getWorldPosition(at);
    EXPECT_FLOAT_EQ(at.x, 4.0f);
    EXPECT_FLOAT_EQ(at.z, 2.0f);
    // Clears the held pointer but keeps the bind component, so its next update has no pawn to move
    // and the victim stays at x = 4 while the holder goes to 9.
    victimHub.Send("Disappear", nullptr);
    EXPECT_EQ(hold->heldCharacter, nullptr);
    character->setLocalPosition(Xellib::Vector4{9.0f, 0.0f, 0.0f, 1.0f});
    hold->update(1.0f);
    victim->getWorldPosition(at);
    EXPECT_FLOAT_EQ(at.x, 4.0f);                    // no longer moved
    victimHub.Send("EndCoolFinishDamage", nullptr); // the release only removes the bind
    EXPECT_EQ(character->coolFinishBind, nullptr);
    // Reads the bind after its release, which works because it is deactivated and detached from
    // the character before it is freed.
    EXPECT_FALSE(hold->isActive());
}

TEST_F(CoolFinishBindTest, ASecondBindReleasesTheFirstAndAReleaseWithAClearLineLeavesThePawn) {
    bind(0.0f);
    CCoolFinishBindComponent* first = character->coolFinishBind;
    bind(1.0f);
    CCoolFinishBindComponent* second = character->coolFinishBind;
    ASSERT_NE(second, first);
    EXPECT_FALSE(first->isActive()); // no longer forcing its pawn
    character->setLocalPosition(Xellib::Vector4{2.0f, 0.0f, 0.0f, 1.0f});
    // Puts the two apart with no bind update in between, so a release that moved the victim to the
    // holder would show as 2 instead of -3.
    victim->setLocalPosition(Xellib::Vector4{-3.0f, 0.0f, 0.0f, 1.0f});
    victimHub.Send("UnbindPawn", nullptr);
    Xellib::Vector4 at;
    EXPECT_EQ(character->coolFinishBind, nullptr);
    victim->getWorldPosition(at);
    EXPECT_FLOAT_EQ(at.x, -3.0f); // no field: nothing in the way
}

// A release carries the pawn that asks for it, and the holder compares it with the one it holds.
// Without that check the first victim's late "UnbindPawn" would drop the second one.
TEST_F(CoolFinishBindTest, APawnWhoseBindWasReplacedDoesNotReleaseTheNewOne) {
    bind(0.0f);
    CEvent otherHub;
    CCharacterComponent* other = create(otherHub, "Other");
    CBindPawnSetting request;
    request.holder = &hub;
    otherHub.Send("BindPawn", &request);
    ASSERT_NE(character->coolFinishBind, nullptr);
    EXPECT_EQ(character->coolFinishBind->heldCharacter, other);
    victimHub.Send("UnbindPawn", nullptr); // its bind is gone; the newer one stays
    ASSERT_NE(character->coolFinishBind, nullptr);
    EXPECT_EQ(character->coolFinishBind->heldCharacter, other);
    otherHub.Send("UnbindPawn", nullptr);
    EXPECT_EQ(character->coolFinishBind, nullptr);
    // Comes before the end of the scope, where otherHub is destroyed.
    delete other;
}

TEST_F(CoolFinishBindTest, AHolderThatIsGoneIsNotToldOfTheRelease) {
    int unbinds = 0;
    hub.Bind("UnbindPawnToParent", [&unbinds](void*) {
        ++unbinds;
        return false;
    });
    bind(0.0f);
    victimHub.Send("UnbindPawn", nullptr);
    EXPECT_EQ(unbinds, 1);
    bind(0.0f);
    // The hub named as the holder is still alive and its counter still bound, so a count that
    // stays at 1 means the victim sent nothing, not that nobody listened.
    delete character;
    character = nullptr;
    victimHub.Send("UnbindPawn", nullptr);
    EXPECT_EQ(unbinds, 1);
}

// The pawn part: the character it owns, its transforms, names and draw layers.
class CharacterPartTest : public EngineTest::EngineFixture {};

// The part makes and starts the character itself, so no create() is needed; events on the pawn's
// hub then reach the character through the part.
TEST_F(CharacterPartTest, OwnsAStartedCharacterAnswersItsPartEventsAndSwitchesLayersFromTheSettings) {
    CEvent pawnHub;
    CCharacterSetting setting;
    auto* part = new TCharacter(&pawnHub, CStringHash("Body"), setting);
    pawnHub.ApplyRequests();
    CCharacterComponent* character = part->GetCharacter();
    ASSERT_NE(character, nullptr);
    EXPECT_TRUE(character->isStarted());
    EXPECT_EQ(static_cast<IEvent*>(character)->GetParent(), &pawnHub);
    Xellib::Vector4 position{1.0f, 2.0f, 3.0f, 1.0f};
    // The second pointer is null, so the block moves the character without supplying the other
    // transform.
    PawnTransformBlock block{&position, nullptr};
    pawnHub.Send("SetTrans", &block);
    EXPECT_EQ(character->getLocalPosition().y, 2.0f);
    pawnHub.Send("SetUniqueName", const_cast<char*>("player_control"));
    EXPECT_EQ(character->getUniqueName(), "player_control");
    // Both settings are declared before update(), which reads them and rebuilds the draw layers:
    // with Shadow at 1 and Outline at 0 the list holds layer 0 and lacks layer 5.
    Xellib::Config::declare("System", "Shadow", 1, {0, 1});
    Xellib::Config::declare("System", "Outline", 0, {0, 1});
    EXPECT_EQ(part->update(), 2);
    const std::vector<int> layers = character->getDrawLayers();
    EXPECT_NE(std::find(layers.begin(), layers.end(), 0), layers.end());
    EXPECT_EQ(std::find(layers.begin(), layers.end(), 5), layers.end());
    delete part;
    // Deleting the part may only queue its components, so the queue is emptied while pawnHub is
    // still in scope.
    manager->deleteQueued();
}

// Takes the whole path from script data to a running pawn: write a document, pack it, load it by
// name, build the pawn and look for its character among the child tasks.
TEST_F(CharacterPartTest, ThePawnScriptsCharacterElementBuildsTheCharacterAndItsStartNamesAndScalesIt) {
    TestSupport::PawnScriptWriter doc;
    const auto element = doc.element(doc.root(), 1);
    // Both scale values are 1.2, which leaves the draw a single possible result, so the scale can
    // be compared exactly below.
    doc.text(element, 0, "Body").real(element, 138, 1.2f).real(element, 139, 1.2f);
    doc.real(doc.element(element, 3), 67, 0.4f);
    TestSupport::DataPackWriter writer;
    writer.add(TestSupport::PawnScriptWriter::documentName("em0100"), "bin", doc.build());
    const std::vector<std::uint8_t> image = writer.build();
    // Loading takes a bare pointer into image, so image is a named local declared earlier and
    // outlives the pack.
    DataPack::Head pack;
    pack.load(image.data(), static_cast<std::uint32_t>(image.size()));
    CPawnScript script(nullptr);
    script.Load(pack, "em0100");
    TestSupport::RecordingTask stage;
    TPawn* pawn = BuildPawnFromScript(&script, CreatePawnTask(&stage, nullptr));
    TCharacter* part = nullptr;
    // Walks the pawn's direct children and stops at the first that is a TCharacter; part stays
    // null if there is none.
    for (Xellib::Task* t = pawn->firstChild(); t != nullptr && part == nullptr; t = t->nextSibling()) {
        part = dynamic_cast<TCharacter*>(t);
    }
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetPartName(), CStringHash("Body"));
    EXPECT_EQ(part->priority(), 16);
    CCharacterComponent* character = part->GetCharacter();
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->GetSetting().characterCollisions.size(), 1u);
    EXPECT_STREQ(character->getUserName(), "em0100");
    EXPECT_FLOAT_EQ(character->characterScale, 1.2f);
    EXPECT_FLOAT_EQ(character->getLocalScale().x, 1.2f);
    // The pawn tree goes first, then the stage is marked finished, and the component queue is
    // emptied last, when the parts have handed over what they owned.
    stage.destroyChildren();
    stage.setState(Xellib::Task::Finished);
    manager->deleteQueued();
}

} // namespace
