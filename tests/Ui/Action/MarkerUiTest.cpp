/*
 * Puts the lock-on cursor, the destination marker and the pinch filter through their states under
 * an identity camera, so screen places follow from the written points by plain scaling. Game
 * variables carry the points, flags and rates, while the player's position comes from a bound pawn
 * call. Tests run stage frames between writes because animations hand over to one another across
 * frames, and a state often has to settle before the next change is judged.
 */
#include "Ui/Action/MarkerUi.h"

#include "Game/Pawn/Pawn.h"
#include "tests/Ui/Action/ActUiFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The started HUD under the identity test camera with a player pawn that answers its position; a stage
// frame runs the HUD's refresh and the elements' updates.
class MarkerUiTest : public UiTest::ActUiFixture {
protected:
    void SetUp() override {
        ActUiFixture::SetUp();
        // The handler writes playerAt into the caller's block on each call, so a test moves the
        // player by assigning that member.
        player.Bind(CHashWrap("GetTrans"), [this](void* data) {
            *static_cast<Xellib::Vector4*>(static_cast<PawnTransformBlock*>(data)->value) = playerAt;
            return false;
        });
        game.playerPawn = &player;
        widgetAnimations(90, {{"in", 0.0f, 2.0f, 0},
                              {"Loop", 0.0f, 2.0f, 1},
                              {"up", 0.0f, 2.0f, 0},
                              {"break", 0.0f, 2.0f, 0},
                              {"breakLoop", 0.0f, 2.0f, 1},
                              {"repair", 0.0f, 2.0f, 0}});
        // "in" and "up" lead back to "Loop", spelled with a capital here unlike the loops of the
        // other widgets; "break" and "repair" get no follow-up.
        scene.followUps.push_back({TestSupport::ActionElementName(90), "in", "Loop"});
        scene.followUps.push_back({TestSupport::ActionElementName(90), "up", "Loop"});
        widgetAnimations(93, {{"in", 0.0f, 2.0f, 0},
                              {"loop0", 0.0f, 2.0f, 1},
                              {"loop1", 0.0f, 2.0f, 1},
                              {"out", 0.0f, 2.0f, 0}});
        scene.followUps.push_back({TestSupport::ActionElementName(93), "in", "loop0"});
        widgetAnimations(0, {{"in", 0.0f, 2.0f, 0}, {"loop", 0.0f, 2.0f, 1}, {"out", 0.0f, 2.0f, 0}});
        scene.followUps.push_back({TestSupport::ActionElementName(0), "in", "loop"});
    }
    // The lock-on element's model has the stun gauge's joint unless told otherwise.
    void start(const char* lockonJoint = "gauge") {
        widgetModel(90, {"root", lockonJoint});
        build();
        ASSERT_TRUE(hud.IsBuilt());
        hud.Start();
    }
    void TearDown() override {
        // The pawn is a member of this class and goes before the base fixture's game, so the
        // pointer is cleared first.
        game.playerPawn = nullptr;
        ActUiFixture::TearDown();
    }
    void point(const char* prefix, Xellib::Vector4 at) {
        game.SetVarFloat((std::string(prefix) + "X").c_str(), at.x);
        game.SetVarFloat((std::string(prefix) + "Y").c_str(), at.y);
        game.SetVarFloat((std::string(prefix) + "Z").c_str(), at.z);
    }
    Xellib::Vector4 placed(int i) {
        Xellib::Vector4 at;
        widget(i).getWorldPosition(at);
        return at;
    }

    UiTest::CurrentTestCamera camera;
    TPawn player{nullptr};
    Xellib::Vector4 playerAt{0.0f, 0.0f, 0.0f, 1.0f};
};

TEST_F(MarkerUiTest, TheLockOnCursorFollowsItsPointAndItsStunGauge) {
    start();
    game.SetFlag("IsLockonCursor", 1);
    point("LockCursorPos", {0.5f, 0.5f, 0.5f, 1.0f});
    stageFrames();
    EXPECT_FALSE(widget(90).isRendered()) << "the first update with a target only hides";
    stageFrames();
    EXPECT_TRUE(widget(90).isRendered());
    EXPECT_TRUE(widget(90).IsCurrentAnim("in"));
    EXPECT_FLOAT_EQ(placed(90).x, 480.0f);
    EXPECT_FLOAT_EQ(placed(90).y, 270.0f);
    point("LockCursorPos", {0.2f, 0.0f, -1.0f, 1.0f});
    stageFrames();
    EXPECT_FLOAT_EQ(placed(90).x, 960.0f - 1152.0f) << "behind the camera";
    EXPECT_FLOAT_EQ(placed(90).y, -520.0f);

    CActUiBase& lockon = widget(90);
    const auto uvY = [&lockon] { return lockon.GetJointParam(lockon.GetJointIndex("gauge"))->UvOffset.y; };
    // The whole part of the rate is dropped, so 2.25 fills like 0.25. The offset of -0.3 here and
    // of -0.2 at a rate of 0.5 below both fit -0.4 * (1 - rate).
    game.SetVarFloat("LockCursorStunRate", 2.25f);
    stageFrames(5);
    EXPECT_FLOAT_EQ(uvY(), -0.3f) << "a quarter into the gauge's bar";
    ASSERT_TRUE(lockon.IsCurrentAnim("Loop"));
    struct Rise {
        float from, to;
        bool up;
    };
    for (const Rise r : {Rise{0.30f, 0.45f, true}, Rise{0.30f, 0.38f, false}}) {
        game.SetVarFloat("LockCursorStunRate", r.from);
        // Four frames let a two-frame "up" from the case before return to "Loop", so the next jump
        // is judged from rest. A rise of 0.15 plays "up", one of 0.08 does not.
        stageFrames(4);
        ASSERT_TRUE(lockon.IsCurrentAnim("Loop"));
        game.SetVarFloat("LockCursorStunRate", r.to);
        stageFrames();
        EXPECT_EQ(lockon.IsCurrentAnim("up"), r.up) << r.from << " -> " << r.to;
    }

    // A stunned target breaks the gauge, which repairs once the stun is over.
    stageFrames(4);
    game.SetFlag("IsLockonTargetStuning", 1);
    // While the target is stunned the gauge reads this variable in place of LockCursorStunRate,
    // which still holds 0.38.
    game.SetVarFloat("LockCursorStunRepairRate", 0.5f);
    stageFrames(2);
    EXPECT_TRUE(lockon.IsCurrentAnim("break"));
    EXPECT_FLOAT_EQ(uvY(), -0.2f) << "the repair rate while stunned";
    game.SetFlag("IsLockonTargetStuning", 0);
    stageFrames(2);
    EXPECT_TRUE(lockon.IsCurrentAnim("repair"));

    game.SetFlag("IsLockonCursor", 0);
    stageFrames(2);
    EXPECT_FALSE(lockon.isRendered());
    EXPECT_EQ(lockon.GetCurrentAnim(), 0u);
}

TEST_F(MarkerUiTest, ALockOnModelWithoutAGaugeJointChangesNoJoint) {
    start("j1");
    game.SetFlag("IsLockonCursor", 1);
    game.SetVarFloat("LockCursorStunRate", 0.75f);
    stageFrames(3);
    EXPECT_TRUE(widget(90).isRendered());
    // The joints are checked one by one, because a write through a failed joint lookup could land
    // on another joint.
    for (std::int32_t joint = 0; joint < widget(90).GetJointCount(); ++joint) {
        EXPECT_EQ(widget(90).GetJointParam(joint)->UvOffset.y, 0.0f) << joint;
    }
}

TEST_F(MarkerUiTest, TheDestinationShowsItsDistanceAndStandsHigherWhileOnScreen) {
    start();
    game.SetFlag("IsDestinationUi", 1);
    playerAt = {0.0f, 0.0f, 0.0f, 1.0f};
    point("DestinationPos", {0.0f, 0.0f, 12.9f, 1.0f});
    stageFrames();
    // The distance is cut, not rounded: 12.9 becomes 12.
    EXPECT_STREQ(dynamic_cast<CDestinationUi&>(widget(93)).text, "12m");
    EXPECT_TRUE(widget(93).isRendered());
    // The point is at the screen's centre, height 0, and the marker stands 40 above it.
    EXPECT_FLOAT_EQ(placed(93).y, 40.0f);
    stageFrames(4);
    EXPECT_TRUE(widget(93).IsCurrentAnim("loop1")) << "on screen";

    // Screen y 20, near the top: clamped to 484 + 40 and off screen.
    point("DestinationPos", {0.0f, 520.0f / 540.0f, 0.5f, 1.0f});
    stageFrames();
    EXPECT_FLOAT_EQ(placed(93).y, 524.0f);
    EXPECT_TRUE(widget(93).IsCurrentAnim("loop0"));
    point("DestinationPos", {0.0f, 0.0f, -3.0f, 1.0f});
    stageFrames();
    // This is the lower edge of -520, as for the lock-on cursor, raised by the same 40.
    EXPECT_FLOAT_EQ(placed(93).y, -480.0f) << "behind the camera";
    // A distance beyond a whole number's reach, or none at all, is limited before it is written.
    point("DestinationPos", {0.0f, 0.0f, 1e30f, 1.0f});
    stageFrames();
    // 1e30 does not fit a 32-bit integer and converting it unchecked is undefined in C++, so the
    // text stops at the largest one, 2147483647; NaN becomes 0.
    EXPECT_STREQ(dynamic_cast<CDestinationUi&>(widget(93)).text, "2147483647m");
    point("DestinationPos", {0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f});
    stageFrames();
    EXPECT_STREQ(dynamic_cast<CDestinationUi&>(widget(93)).text, "0m");

    game.SetFlag("IsDestinationUi", 0);
    stageFrames();
    EXPECT_TRUE(widget(93).IsCurrentAnim("out"));
    stageFrames(4);
    EXPECT_FALSE(widget(93).isRendered());
}

TEST_F(MarkerUiTest, ThePinchFilterComesBelowAFifthOfTheHealth) {
    start();
    struct Case {
        float rate;
        bool forced;
        bool pinch;
    };
    // The limit itself does not count: 0.2 shows nothing, 0.19 does, and the flag brings the
    // filter in at full health.
    for (const Case c : {Case{0.2f, false, false}, Case{0.19f, false, true}, Case{1.0f, true, true}}) {
        // Back to full health and no forcing, so that the filter of the case before has left when
        // the new rate is set.
        game.SetVarFloat("Player1HpRate", 1.0f);
        game.SetFlag("IsDispPinchFilter", 0);
        stageFrames(6);
        ASSERT_FALSE(widget(0).IsCurrentAnim("loop"));
        game.SetVarFloat("Player1HpRate", c.rate);
        game.SetFlag("IsDispPinchFilter", c.forced ? 1 : 0);
        stageFrames(4);
        EXPECT_EQ(widget(0).IsCurrentAnim("loop"), c.pinch) << c.rate << " " << c.forced;
    }
    // Player 2 in control reads player 2's rate.
    game.SetFlag("IsDispPinchFilter", 0);
    // Player 1's rate of 0 would keep the filter on, so "out" shows that player 2's full rate
    // decided.
    game.SetVarFloat("Player1HpRate", 0.0f);
    game.SetFlag("UsePlayer1", 0);
    game.SetVarFloat("Player2HpRate", 1.0f);
    stageFrames(6);
    EXPECT_TRUE(widget(0).IsCurrentAnim("out"));
}

} // namespace
