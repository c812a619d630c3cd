#include "Game/Player/PlayerController.h"

#include "Game/Player/PlayerPosition.h"
#include "SampleGame/Writers/CoolFinishWriter.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "tests/Game/Player/PlayerFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace PlayerTest;

constexpr std::uint32_t kRRight = 0x10;
constexpr std::uint32_t kRUp = 0x20;
constexpr std::uint32_t kRLeft = 0x40;
constexpr std::uint32_t kRDown = 0x80;
constexpr std::uint32_t kR1 = 0x100;
constexpr std::uint32_t kL1 = 0x200;

class PlayerController : public PlayerFixture {};

TEST_F(PlayerController, HeroinesJoinAsSleepingPartnersAndControlStartsOnAwake) {
    game.difficulty = 4;
    Heroine& first = addHeroine("pl00_eko");
    Heroine& second = addHeroine("pl01_venn");
    EXPECT_EQ(controller->currentPawn, first.pawn);
    for (Heroine* h : {&first, &second}) {
        EXPECT_TRUE(h->got("StartAIControl"));
        EXPECT_TRUE(h->got("StartSleep"));
        EXPECT_TRUE(h->got("StartBerserkModeEvent"));
    }
    EXPECT_EQ(controller->Player(0).characterIndex, 0);
    EXPECT_EQ(controller->Player(1).characterIndex, 1);
    EXPECT_EQ(controller->controlActive, 0);

    frame(kRRight);
    EXPECT_FALSE(first.got("StartParryAction")) << "control is suspended until the game wakes";
    awake();
    EXPECT_EQ(controller->controlActive, 1);
    EXPECT_TRUE(first.got("EndSleep"));
    EXPECT_TRUE(second.got("EndSleep"));
    EXPECT_EQ(game.playerPawn, first.pawn);
    frame(0);
    frame(kRRight);
    EXPECT_TRUE(first.got("StartParryAction"));
    EXPECT_FALSE(second.got("StartParryAction"));

    // Over-berserk never shows its post effect at difficulty 4.
    first.pawn->Send("StartOverBerserk", nullptr);
    EXPECT_TRUE(sceneEvents.empty());

    // A second awake only wakes the heroines.
    first.events.clear();
    awake();
    EXPECT_EQ(first.events, (std::vector<std::string>{"EndSleep"}));
}

TEST_F(PlayerController, NoControlledHeroineSkipsTheControlStepAndPauseCamera) {
    controller->controlActive = 1;
    controller->controlSuspended = 0;
    frame(0x4000);
    EXPECT_TRUE(root.events.empty());
    EXPECT_EQ(controller->pausePending, 0);
    EXPECT_THROW(controller->GetCurrentPlayer(), std::out_of_range);
}

TEST_F(PlayerController, LatchPadEdgesSynthesisesTheEdgesOfAPauseButNotRDown) {
    addHeroine("pl00_eko");
    awake();
    frame(0x100);
    frame(0x100 | 0x4000);
    EXPECT_EQ(root.events, (std::vector<std::int32_t>{2}));
    EXPECT_EQ(controller->latchedHeld, 0x4100u);
    frames(3, 0x4000 | 0xC0);
    EXPECT_EQ(root.events.size(), 1u) << "the pause is posted once";
    row().held = 0xC0;
    controller->Pad()->update(1.0f);
    controller->latchedHeld = 0x100;
    controller->LatchPadEdges();
    EXPECT_EQ(controller->edgeReleased, 0x100u);
    EXPECT_EQ(controller->edgePressed, 0x40u);
    EXPECT_EQ(controller->pausePending, 0);
}

TEST_F(PlayerController, GoingToTheBackgroundAsksForThePause) {
    addHeroine("pl00_eko");
    awake();
    frame(0);
    EXPECT_TRUE(root.events.empty());
    controller->inBackground = 1;
    frame(0);
    EXPECT_EQ(root.events, (std::vector<std::int32_t>{2}));
}

TEST_F(PlayerController, LockonTogglesOrFollowsTheButtonAndTheKeyConfigSwapsButtons) {
    Heroine& h = addHeroine("pl00_eko");
    game.SetFlag("LockonHold", 0);
    game.SetFlag("LockonKeyR1", 1);
    appHub.Send("FixOptionSetting", nullptr);
    EXPECT_TRUE(h.got("L1Reload"));
    awake();
    frame(kR1);
    EXPECT_EQ(controller->lockonActive, 1);
    frame(0);
    EXPECT_EQ(controller->lockonActive, 1) << "toggle: release keeps it";
    frame(kL1);
    EXPECT_TRUE(h.got("StartReload"));
    frame(kR1);
    EXPECT_EQ(controller->lockonActive, 0);

    game.SetFlag("LockonHold", 1);
    game.SetFlag("LockonKeyR1", 0);
    appHub.Send("FixOptionSetting", nullptr);
    EXPECT_TRUE(h.got("R1Reload"));
    frame(0);
    frame(kL1);
    EXPECT_EQ(controller->lockonActive, 1);
    frame(kL1);
    EXPECT_EQ(controller->lockonActive, 1);
    frame(0);
    EXPECT_EQ(controller->lockonActive, 0) << "hold: off the frame after release";
}

TEST_F(PlayerController, RightStickWhileLockedGivesTheFreeCameraAndReleasingLocksAgain) {
    Heroine& h = addHeroine("pl00_eko");
    game.SetFlag("LockonKeyR1", 1);
    game.SetFlag("LockonHold", 0);
    appHub.Send("FixOptionSetting", nullptr);
    addEnemy({0.0f, 0.0f, 3.0f, 1.0f});
    awake();
    frame(kR1);
    EXPECT_EQ(controller->lockonTargeted, 0) << "the camera step ran before the button";
    frame(0);
    EXPECT_EQ(controller->lockonTargeted, 1);
    EXPECT_TRUE(h.got("StartLockonRotate"));
    EXPECT_EQ(camera->currentBehavior, &camera->lockonBehavior);
    EXPECT_EQ(game.GetFlag("IsLockonCursor"), 1);
    EXPECT_FLOAT_EQ(game.GetVarFloat("LockCursorPosY"), 1.0f);
    row().rightX = 1.0f;
    frame(0);
    EXPECT_EQ(camera->currentBehavior, &camera->normalBehavior);
    row().rightX = 0.0f;
    frame(0);
    EXPECT_EQ(camera->currentBehavior, &camera->lockonBehavior);
}

TEST_F(PlayerController, LockonKeepsItsTargetUntilItEndsAndThenChoosesAfresh) {
    addHeroine("pl00_eko");
    game.SetFlag("LockonKeyR1", 1);
    game.SetFlag("LockonHold", 0);
    appHub.Send("FixOptionSetting", nullptr);
    addEnemy({0.0f, 0.0f, 10.0f, 1.0f});
    awake();
    frame(kR1);
    frame(0);
    EXPECT_FLOAT_EQ(game.GetVarFloat("LockCursorPosZ"), 10.0f);
    addEnemy({0.0f, 0.0f, 3.0f, 1.0f});
    frame(0);
    EXPECT_FLOAT_EQ(game.GetVarFloat("LockCursorPosZ"), 10.0f) << "kept, though a nearer one stands";
    frame(kR1);
    EXPECT_EQ(controller->lockonActive, 0);
    frame(0);
    frame(kR1);
    frame(0);
    EXPECT_FLOAT_EQ(game.GetVarFloat("LockCursorPosZ"), 3.0f);
}

TEST_F(PlayerController, CameraInputFromMouseAndDigitalBits) {
    addHeroine("pl00_eko");
    awake();
    game.SetVar("CameraRollSpeedLevel", 3);
    Xellib::WmMouseState& mouse = Xellib::WmMouse::getInstance()->state();
    mouse.previous = {0.0f, 0.0f, 0, 1};
    mouse.current = {10.0f, 0.0f, 0, 1};
    frame(0);
    EXPECT_NEAR(camera->state.stickX, 10.0f * 0.0495f, 1e-5f);
    mouse.current = mouse.previous;
    frame(0x400000 | 0x200000);
    EXPECT_FLOAT_EQ(camera->state.stickX, 1.0f);
    EXPECT_FLOAT_EQ(camera->state.stickY, -1.0f);
}

TEST_F(PlayerController, DigitalMovesStandInOnlyWhileTheAnalogStickRests) {
    Heroine& h = addHeroine("pl00_eko");
    awake();
    MoveOrder seen{};
    CEvent watch;
    h.pawn->AddChild(&watch);
    watch.Bind("OrderMove", [&seen](void* data) {
        seen = *static_cast<MoveOrder*>(data);
        return false;
    });
    struct Case {
        float analogX;
        std::uint32_t held;
        float x, z;
    };
    const Case cases[] = {{0.0f, 0x40000, 1.0f, 0.0f},
                          {0.0f, 0x40000 | 0x100000, -1.0f, 0.0f},
                          {0.0f, 0x20000 | 0x80000, 0.0f, 1.0f},
                          {0.05f, 0x20000, 0.0f, -1.0f},
                          {0.5f, 0x40000, 0.5f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        row().leftX = c.analogX;
        frame(c.held);
        EXPECT_FLOAT_EQ(seen.stick.x, c.x);
        EXPECT_FLOAT_EQ(seen.stick.z, c.z);
    }
}

TEST_F(PlayerController, CoolTargetMovesTheJumpToReleaseAndRDownRLeftStartsTheFinish) {
    // The heroine's moves as the cool-finish document lists them: a scripted finish against the first
    // enemy, one of her own against "em0001".
    TestSupport::CoolFinishWriter document;
    document.attacker("pl00_eko",
                      {{.target = kEnemyName, .attackerAction = "CF_cut", .scriptedFinish = "cf_em0000"},
                       {.target = "em0001", .attackerAction = "CF_solo"}});
    const TestSupport::CoolFinishStage coolFinish(document.build());
    ASSERT_TRUE(coolFinish.loaded());
    Heroine& h = addHeroine("pl00_eko");
    Enemy& enemy = addEnemy({1.0f, 0.0f, 0.0f, 1.0f}, true);
    std::vector<std::string> finished;
    controller->coolFinishCutscene = [&finished, &enemy](const CoolFinishStep& step, TPawn*, TPawn* target) {
        if (target == enemy.pawn) {
            finished.emplace_back(step.scriptedFinish.GetString());
        }
        return true;
    };
    awake();
    frame(kRDown);
    EXPECT_FALSE(h.got("StartJump"));
    EXPECT_EQ(game.GetFlag("IsDispCoolFinish"), 1);
    frame(0);
    EXPECT_EQ(h.count("StartJump"), 1);

    frame(kRDown | kRLeft);
    EXPECT_EQ(finished, std::vector<std::string>{"cf_em0000"});
    frame(0);
    // A frame that tries the ecstasy attack starts no finish.
    frame(kRLeft);
    frame(kRLeft | kRDown | kRRight | kRUp);
    EXPECT_TRUE(h.got("TryEcstasyAttack"));
    EXPECT_EQ(finished.size(), 1u);

    // Against a target without a scripted finish the heroine finishes it herself.
    enemy.answer.valid = 0;
    addEnemy({0.0f, 0.0f, 2.0f, 1.0f}, true, "em0001");
    frame(0);
    frame(kRDown | kRLeft);
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_TRUE(h.got("StartCoolFinishAttack"));
}

TEST_F(PlayerController, AutoLockonEndsAfterTwoSecondsOrOnAPush) {
    Heroine& h = addHeroine("pl00_eko");
    addEnemy({2.0f, 0.0f, 0.0f, 1.0f});
    awake();
    h.pawn->Send("StartCombo", nullptr);
    EXPECT_EQ(controller->autoLockon, 1);
    EXPECT_TRUE(h.got("StartAutoLockon"));
    frames(100);
    EXPECT_EQ(controller->autoLockon, 1);
    frames(25);
    EXPECT_EQ(controller->autoLockon, 0);

    h.pawn->Send("ChainCombo", nullptr);
    EXPECT_EQ(controller->autoLockon, 1);
    row().leftX = 0.3f; // 0.09: not beyond
    frame(0);
    EXPECT_EQ(controller->autoLockon, 1);
    row().leftX = 0.31f;
    frame(0);
    EXPECT_EQ(controller->autoLockon, 0);
}

TEST_F(PlayerController, RestoreCameraUndoesSuspendControl) {
    Heroine& h = addHeroine("pl00_eko");
    awake();
    controller->SuspendControl();
    EXPECT_TRUE(h.got("EndControl"));
    EXPECT_EQ(controller->controlActive, 0);
    RemoveGameCameraFromLayers(*camera);
    frame(0);
    frame(kRRight);
    EXPECT_FALSE(h.got("StartParryAction"));

    h.events.clear();
    controller->RestoreCamera();
    EXPECT_EQ(manager->getLayerCamera(1), &camera->GameCamera());
    EXPECT_TRUE(h.got("StartPlayerControl"));
    frame(0);
    frame(kRRight);
    EXPECT_TRUE(h.got("StartParryAction"));
}

TEST_F(PlayerController, PlayerPositionFollowsTheControlledHeroine) {
    Heroine& h = addHeroine("pl00_eko");
    h.position = {4.0f, 1.0f, -2.0f, 1.0f};
    h.rotation = {0.0f, 0.5f, 0.0f, 0.0f};
    frame(0);
    EXPECT_FLOAT_EQ(PlayerPosition().x, 4.0f);
    EXPECT_FLOAT_EQ(PlayerRotation().y, 0.5f);
}

TEST_F(PlayerController, LookUpCarriedHpRatesChangesNothing) {
    addHeroine("pl00_eko");
    game.carriedHealth = {{"pl00_eko", 0.25f}, {"pl00_eko", 0.5f}};
    const auto before = game.carriedHealth;
    controller->LookUpCarriedHpRates();
    EXPECT_EQ(game.carriedHealth, before);
}

} // namespace
