/*
 * Runs the player camera frame by frame and checks how its normal and lock-on behaviours change
 * yaw, height level and side offset. The tests write input straight into camera.state (stick,
 * focus, lock target), call update() and read the result back from state.current. Most
 * expectations are changes within one frame, so the camera is settled first and the value before
 * the step is kept. Lock-on is entered by pointing currentBehavior at the camera's own
 * lockonBehavior.
 */
#include "Game/Camera/CameraBehavior.h"

#include "Game/Camera/CameraOptions.h"
#include "tests/Game/Camera/CameraFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace CameraTest;

constexpr float kPi = std::numbers::pi_v<float>;

TEST(CameraDeadZone, RescalesBeyondItsEdge) {
    // The edge is 0.223 and the rest is stretched back to the full range: (0.5 - 0.223) / (1 -
    // 0.223) = 0.3565. Full deflection thus stays 1, and the sign is kept.
    const std::pair<float, float> cases[] = {{0.5f, 0.3564993f}, {-0.5f, -0.3564993f}, {0.223f, 0.0f},
                                             {-0.223f, 0.0f},    {0.1f, 0.0f},         {1.0f, 1.0f},
                                             {-1.0f, -1.0f}};
    for (auto [raw, expected] : cases) {
        EXPECT_NEAR(CameraDeadZone(raw), expected, 1e-6f) << raw;
    }
}

TEST(ShortestTurn, GoesTheShorterWayRound) {
    EXPECT_NEAR(ShortestTurn(0.0f, 1.0f), 1.0f, 1e-6f);
    // The plain difference is -6, more than half a circle, so a full turn is added: 2 pi - 6 =
    // 0.283. The next case is its mirror image.
    EXPECT_NEAR(ShortestTurn(3.0f, -3.0f), 2.0f * kPi - 6.0f, 1e-5f);
    EXPECT_NEAR(ShortestTurn(-3.0f, 3.0f), 6.0f - 2.0f * kPi, 1e-5f);
}

class CameraBehaviorTest : public CameraFixture {
protected:
    // Past the hold period and primed, with the focus at rest.
    void settle(TPlayerCamera& camera, const Vector4& focus) {
        camera.state.current.focus = focus;
        // At 60 frames a second, 62 frames are just over one second.
        run(camera, 62);
    }
};

TEST_F(CameraBehaviorTest, FullRightStickTurnsByTheYawSpeed) {
    TPlayerCamera camera;
    settle(camera, {0, 1, 0, 1});
    // The expected turn rests on this value from the shared global options: stick 1.0 x 2.5 x -1.0
    // / 60 = -0.0417 a frame.
    ASSERT_EQ(CameraOptions::Global().yawSpeed, -1.0f);
    const float yaw = camera.state.current.yaw;
    camera.state.stickX = 1.0f;
    camera.update();
    // The follow turn adds no more than its 0.001 threshold lets through.
    EXPECT_NEAR(camera.state.current.yaw - yaw, -2.5f / 60.0f, 1e-3f);
}

TEST_F(CameraBehaviorTest, HeightLevelStaysWithinZeroToFour) {
    TPlayerCamera camera;
    settle(camera, {0, 1, 0, 1});
    camera.state.stickY = 1.0f;
    run(camera, 200);
    // The level is clamped to the limit itself, so an exact comparison holds however many frames
    // run past it.
    EXPECT_EQ(camera.state.current.heightLevel, 4.0f);
    EXPECT_EQ(camera.state.current.height, 4.0f);
    camera.state.stickY = -1.0f;
    run(camera, 200);
    EXPECT_EQ(camera.state.current.heightLevel, 0.0f);
}

TEST_F(CameraBehaviorTest, AWallWithinReachTurnsTheCameraAwayWithoutStick) {
    addWallAtZ(0.3f);
    TPlayerCamera camera;
    camera.state.current.focus = {0, 1, 0, 1};
    camera.update();
    // The wall stands between the focus and the eye 4.66 behind it. Either direction is accepted
    // here, but the next frame must go on the same way, giving 0.08 in all.
    EXPECT_NEAR(std::fabs(camera.state.current.yaw), 0.04f, 1e-6f);
    const float first = camera.state.current.yaw;
    camera.update();
    EXPECT_NEAR(camera.state.current.yaw, 2.0f * first, 1e-6f);

    // With the stick the stick decides: speed x 0.01 a frame.
    settle(camera, {0, 1, 0, 1});
    const float before = camera.state.current.yaw;
    camera.state.stickX = 1.0f;
    camera.state.current.focus = {0, 1, 0, 1};
    camera.update();
    // The stick's own turn is -2.5 / 60 = -0.0417, and the wall adds yaw speed -1.0 x 0.01, so
    // about -0.0517 in total.
    EXPECT_NEAR(camera.state.current.yaw - before, -2.5f / 60.0f - 0.01f, 2e-3f);
}

TEST_F(CameraBehaviorTest, LockonEntryTakesTheNearerSideAndClosesATenthAFrame) {
    struct Case {
        float yaw;
        float offset;
    };
    // The lock line from the target at (0, 1, -5) through the focus points along +z (yaw 0).
    for (const Case test : {Case{0.3f, 0.52f}, Case{-0.3f, -0.52f}}) {
        SCOPED_TRACE(test.yaw);
        TPlayerCamera camera;
        camera.state.current.lockTarget = {0, 1, -5, 1};
        settle(camera, {0, 1, 0, 1});
        camera.normalBehavior.SetYaw(test.yaw);
        camera.update();
        const float yaw = camera.state.current.yaw;
        camera.currentBehavior = &camera.lockonBehavior;
        camera.update();
        // Only the sign of the expected offset is compared, which is the side of the lock line
        // that the camera was already on.
        EXPECT_EQ(camera.state.current.yawOffset > 0.0f, test.offset > 0.0f);
        const float target = camera.state.current.yawOffset; // the lock line's yaw is 0
        // A yaw of 0.3 with an offset of 0.52, for example, would move to 0.3 + 0.1 x 0.22 =
        // 0.322.
        EXPECT_NEAR(camera.state.current.yaw, yaw + 0.1f * (target - yaw), 1e-5f);
    }
}

TEST_F(CameraBehaviorTest, LockonSideLimitShrinksWithHeight) {
    TPlayerCamera camera;
    camera.state.current.lockTarget = {0, 1, -5, 1};
    settle(camera, {0, 1, 0, 1});
    camera.currentBehavior = &camera.lockonBehavior;
    camera.state.current.heightLevel = 0.0f;
    run(camera, 200);
    // At the lowest level the offset settles within a tenth of 0.52, between 0.468 and 0.572.
    EXPECT_LE(std::fabs(camera.state.current.yawOffset), 0.52f * 1.1f);
    EXPECT_GE(std::fabs(camera.state.current.yawOffset), 0.52f * 0.9f);

    camera.state.current.heightLevel = 4.0f;
    run(camera, 200);
    EXPECT_LT(std::fabs(camera.state.current.yawOffset), 0.03f);
}

TEST_F(CameraBehaviorTest, LockonDriftsFastAfterACrossingElseSlowly) {
    TPlayerCamera camera;
    camera.state.current.lockTarget = {0, 1, -5, 1};
    settle(camera, {0, 1, 0, 1});
    camera.currentBehavior = &camera.lockonBehavior;
    // This update gets the lock-on entry over with, so the loop below measures the drift alone.
    camera.update();

    // The lock line keeps turning a little each frame: the slow drift, with the swing added.
    struct Case {
        bool crossed;
        float drift;
    };
    for (const Case test : {Case{false, 0.00052f}, Case{true, 0.02704f}}) {
        SCOPED_TRACE(test.crossed);
        camera.state.current.yawOffset = 0.1f;
        camera.state.side = -1.0f;
        camera.state.sideCrossed = test.crossed ? 1 : 0;
        // Turn the lock line by a known angle around the target.
        const Vector4 focus = camera.state.previous.focus;
        const float angle = 0.01f;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        const Vector4 t = camera.state.current.lockTarget;
        const float dx = focus.x - t.x;
        const float dz = focus.z - t.z;
        // Rotates the focus about the target in the xz plane, keeping its distance and height.
        // From (0, 5) relative to the target, 0.01 radians gives about (0.05, 5).
        camera.state.current.focus = {t.x + dx * c + dz * s, focus.y, t.z - dx * s + dz * c, 1};
        const Vector4 u{dx, 0, dz, 0};
        const Vector4 v{camera.state.current.focus.x - t.x, 0, camera.state.current.focus.z - t.z, 0};
        const float k = v.x * u.z - v.z * u.x;
        const float lu = std::sqrt(u.x * u.x + u.z * u.z);
        const float lv = std::sqrt(v.x * v.x + v.z * v.z);
        const float a = std::acos((u.x * v.x + u.z * v.z) / (lu * lv));
        // acos gives an angle without direction, so the sign of k supplies it. Here k is about
        // 0.25, which makes the swing -0.005 and the expected offsets 0.0955 without a crossing
        // and 0.1220 with one.
        const float swing = (k < 0.0f ? 0.5f : -0.5f) * a;
        // The behaviour is called directly, not through camera.update(), so it works on the side,
        // crossing flag and focus just set by hand.
        camera.lockonBehavior.Update(1.0f / 60.0f);
        EXPECT_NEAR(camera.state.current.yawOffset, 0.1f + test.drift + swing, 1e-4f);
    }
}

} // namespace
