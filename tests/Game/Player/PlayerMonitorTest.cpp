/*
 * Sends events to the controlled heroine's pawn and checks what the controller's monitor makes of
 * them in the game context, the achievement calls, the camera zoom and its own fields. Set-up adds
 * one heroine, starts control and runs a frame, so each test begins with a monitor in place. The
 * monitor lasts as long as the controller holds the heroine: suspending control finishes it and
 * takes its handlers away.
 */
#include "Game/Player/PlayerMonitor.h"

#include "Game/Camera/CameraZoom.h"
#include "Game/Character/AttackInfo.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/support/StoreAchievements.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace PlayerTest;
using XelEngine::Component::Action::CollisionAttackSend;

class PlayerMonitor : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        heroine = &addHeroine("pl00_eko");
        awake();
        frame(0);
    }
    // An attack sender whose game data names the boss (0: an ordinary enemy).
    CollisionAttackSend* attacker(std::uint32_t boss) {
        auto* sender = XelEngine::createComponent<CollisionAttackSend>(false);
        created.push_back(sender);
        // The boss name travels inside the record, which has to be attached to the param before
        // the param is given to the sender.
        HitRecord record;
        record.bossName = boss;
        XelEngine::Component::Action::AttackParam param;
        record.AttachTo(param);
        sender->setAttackParam(param);
        return sender;
    }
    // Sends the steps in their order; without success the end follows the start directly, which
    // counts as a failed parry. A null sender gives SuccessParry no payload at all, not an empty
    // hit list. The list lives on the stack, so it is good only during the Send.
    void parry(CollisionAttackSend* from, bool success = true) {
        heroine->pawn->Send("StartParry", nullptr);
        if (success) {
            XelEngine::Component::HitList hits;
            hits.partner = from;
            heroine->pawn->Send("SuccessParry", from != nullptr ? &hits : nullptr);
        }
        heroine->pawn->Send("EndParry", nullptr);
    }
    // Counts calls, not states, so a result of 1 also shows that the unlock was not repeated.
    static int unlocked(const std::string& name) {
        const auto calls = Platform::Store::Testing::setAchievementCalls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), name));
    }

    TestSupport::StoreAchievements store;
    Heroine* heroine = nullptr;
};

TEST_F(PlayerMonitor, TheHitAfterEachHundredCountsAHundredHit) {
    EXPECT_TRUE(heroine->got("StartIdling"));
    // Set straight to 99 so that two hits straddle the hundred: the first makes 100 and counts
    // nothing, the second starts from 100, makes 101 and counts one.
    game.SetComboNum(99);
    heroine->pawn->Send("HitAttack", nullptr);
    EXPECT_EQ(game.GetComboNum(), 100);
    EXPECT_EQ(game.GetVar("HundredHitCount"), 0);
    heroine->pawn->Send("HitAttack", nullptr);
    EXPECT_EQ(game.GetComboNum(), 101);
    EXPECT_EQ(game.GetVar("HundredHitCount"), 1);
    EXPECT_EQ(game.GetVar("BestComboNum"), 101);
}

TEST_F(PlayerMonitor, FiveParriesInARowOnOneBossUnlockTheAchievement) {
    CollisionAttackSend* boss = attacker(CHashWrap("boss_a").GetHash());
    CollisionAttackSend* other = attacker(CHashWrap("boss_b").GetHash());
    CollisionAttackSend* grunt = attacker(0);
    // The run on boss_a goes 3, back to 0 through the failed parry, then 1 to 4 in the second
    // loop, and the parry after it is the fifth. Parries of boss_b and of the ordinary enemy in
    // between neither add to that run nor break it.
    for (int i = 0; i < 3; ++i) {
        parry(boss);
    }
    parry(boss, false);
    EXPECT_EQ(controller->monitor->parryCount, 0u) << "a failed parry restarts the run";
    for (int i = 0; i < 4; ++i) {
        parry(boss);
        parry(other);
        parry(grunt);
    }
    EXPECT_EQ(unlocked("5ParrySuccessSameBoss"), 0);
    parry(boss);
    EXPECT_EQ(unlocked("5ParrySuccessSameBoss"), 1);
    // Sixteen parries succeeded in all, yet this unlock was called only for one of them.
    EXPECT_EQ(unlocked("FirstParrySuccess"), 1);
}

TEST_F(PlayerMonitor, AParryWithoutContactsStillUnlocksTheFirst) {
    // With no hit list there is no partner to tell a boss by, so the run stays at 0.
    parry(nullptr);
    EXPECT_EQ(unlocked("FirstParrySuccess"), 1);
    EXPECT_EQ(controller->monitor->parryCount, 0u);
}

TEST_F(PlayerMonitor, CameraZoomFollowsTheSlowZoomOption) {
    // The zoom is global, so the two refusals come before the start; once it runs, IsRunning()
    // could no longer show a refusal. A negative waitTime declines even with the option on, while
    // a null payload is accepted.
    game.cameraSlowZoom = 0;
    heroine->pawn->Send("StartCameraZoom", nullptr);
    EXPECT_FALSE(CameraZoom::Global().IsRunning());
    game.cameraSlowZoom = 1;
    CameraZoomParam declined;
    declined.waitTime = -1.0f;
    heroine->pawn->Send("StartCameraZoom", &declined);
    EXPECT_FALSE(CameraZoom::Global().IsRunning());
    heroine->pawn->Send("StartCameraZoom", nullptr);
    EXPECT_TRUE(CameraZoom::Global().IsRunning());
}

TEST_F(PlayerMonitor, ReleasingTheHeroineEndsTheMonitorAndItsHandlers) {
    // Kept aside because the controller drops its pointer. No frame runs after SuspendControl, so
    // the finished task has not been reaped and its state can still be read.
    TPlayerMonitor* monitor = controller->monitor;
    ASSERT_NE(monitor, nullptr);
    controller->SuspendControl();
    EXPECT_EQ(controller->monitor, nullptr);
    EXPECT_TRUE(heroine->got("EndIdling"));
    EXPECT_EQ(monitor->state(), Xellib::Task::Finished);
    heroine->pawn->Send("HitAttack", nullptr);
    EXPECT_EQ(game.GetComboNum(), 0);
}

TEST_F(PlayerMonitor, TheCoolTimingBarFollowsTheStatusAndTheRequest) {
    // Both events carry a single byte and write the same coolWindow, so the later one wins: the
    // status opens it, then the request closes it and opens it again.
    std::uint8_t on = 1;
    std::uint8_t off = 0;
    heroine->pawn->Send("UpdateCoolComboStatus", &on);
    EXPECT_EQ(controller->monitor->coolWindow, 1);
    heroine->pawn->Send("RequestRenderCoolTimingBar", &off);
    EXPECT_EQ(controller->monitor->coolWindow, 0);
    heroine->pawn->Send("RequestRenderCoolTimingBar", &on);
    EXPECT_EQ(controller->monitor->coolWindow, 1);
    heroine->pawn->Send("SuccessInputCool", nullptr);
    EXPECT_EQ(game.GetFlag("SuccessComboTimming"), 1);
}

} // namespace

namespace {

// The action manager sends its elapsed frames as a float: the cursor of the cool-timing bar follows them.
TEST_F(PlayerMonitor, TheActionsElapsedFramesMoveTheCoolTimingCursor) {
    float frames = 17.0f;
    heroine->pawn->Send("UpdateActionFrame", &frames);
    EXPECT_EQ(game.GetVar("CoolComboCharaFrame"), 17);
    // Rounding would give 18 here, so a 17 shows that the fraction is cut off.
    frames = 17.75f;
    heroine->pawn->Send("UpdateActionFrame", &frames);
    EXPECT_EQ(game.GetVar("CoolComboCharaFrame"), 17) << "whole frames";
}

} // namespace
