/*
 * Checks how a mover turns its parent toward the direction of movement, by a limited angle per
 * step. turnToMove() reads moveInput from the mover's state and writes the parent's world
 * rotation, which the tests read back through rotation(). Angles are in radians and wrap into the
 * range from 0 up to, but not including, 2 pi. faceMoveNow() makes the whole turn at once, and
 * update() runs movement and turning together.
 */
#include "Runtime/Private/Obj/Component/Move/RotateMovement.h"

#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using XelEngine::Component::ComponentBase;
using XelEngine::Component::RotateMovement;

constexpr float kPi = std::numbers::pi_v<float>;

class RotateMovementTest : public EngineTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        XelEngine::createComponentBase(manager.get(), parent, false);
        mover = XelEngine::createComponent<RotateMovement>(true);
        parent->attachChild(mover);
    }
    void TearDown() override {
        // Only the parent is deleted here, as the mover is attached below it. It was created with
        // the fixture's manager, so it goes before the fixture is torn down.
        delete parent;
        EngineFixture::TearDown();
    }
    Xellib::Vector4 rotation() {
        Xellib::Vector4 r;
        parent->getWorldRotation(r);
        return r;
    }

    ComponentBase* parent = nullptr;
    RotateMovement* mover = nullptr;
};

TEST_F(RotateMovementTest, TurnsTheYawAtMostTheTurnSpeedAndStopsOnTarget) {
    mover->state().moveInput = {1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<float> yaws;
    for (int i = 0; i < 7; ++i) {
        mover->turnToMove(1.0f);
        yaws.push_back(rotation().y);
    }
    // Input along +X means a yaw of pi/2. At 0.3141592 a step, four steps give about 1.257, the
    // fifth arrives, and the later ones must not overshoot.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(yaws[static_cast<std::size_t>(i)], 0.3141592f * static_cast<float>(i + 1), 1e-4f) << i;
    }
    EXPECT_NEAR(yaws[4], kPi / 2.0f, 1e-4f);
    EXPECT_NEAR(yaws[6], kPi / 2.0f, 1e-4f);
}

TEST_F(RotateMovementTest, TurnsTheShortWayAndStaysInRange) {
    struct Case {
        float current;
        float moveX, moveZ;
        float expected;
    };
    const Case cases[] = {
        {0.1f, std::sin(6.2f), std::cos(6.2f), 6.2f}, // 0.18 the short way: reached
        {0.1f, std::sin(5.5f), std::cos(5.5f), 0.1f - 0.3141592f + 2.0f * kPi},
        {6.2f, std::sin(0.5f), std::cos(0.5f), 6.2f + 0.3141592f - 2.0f * kPi},
        {0.0f, 0.0f, -1.0f, 2.0f * kPi - 0.3141592f}, // straight behind: d = pi turns down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        parent->setWorldRotation({0.0f, c.current, 0.0f, 1.0f});
        mover->state().moveInput = {c.moveX, 0.0f, c.moveZ, 0.0f};
        mover->turnToMove(1.0f);
        const float yaw = rotation().y;
        EXPECT_GE(yaw, 0.0f);
        EXPECT_LT(yaw, 2.0f * kPi);
        EXPECT_NEAR(yaw, c.expected, 1e-4f);
    }
}

TEST_F(RotateMovementTest, PitchOnlyWhenAskedAndNothingWithoutInput) {
    mover->turnToMove(1.0f);
    EXPECT_FLOAT_EQ(rotation().y, 0.0f);
    mover->state().moveInput = {0.0f, 1.0f, 1.0f, 0.0f};
    mover->turnToMove(1.0f);
    EXPECT_FLOAT_EQ(rotation().x, 0.0f) << "skip-pitch is the default";

    mover->rotateState().skipPitch = 0;
    mover->rotateState().skipYaw = 1;
    // The pitch has to change by pi/4, about 0.785, which is more than one normal step, so
    // arriving in one call shows that the limit does not apply here.
    mover->faceMoveNow();
    // (0, 1, 1) lies 45 degrees above the horizon: x = atan2(1, 1) - pi/2 + 2pi.
    EXPECT_NEAR(rotation().x, 2.0f * kPi - kPi / 4.0f, 1e-4f);
    EXPECT_FLOAT_EQ(mover->rotateState().turnSpeed, 0.3141592f) << "restored";

    mover->rotateState().turnRate = 0.0f;
    parent->setWorldRotation({0.0f, 0.0f, 0.0f, 1.0f});
    // Input and pitch turning are still on from above, so only the zero turnRate keeps the parent
    // still.
    mover->turnToMove(1.0f);
    EXPECT_FLOAT_EQ(rotation().x, 0.0f) << "no turn speed, no turn";
}

TEST_F(RotateMovementTest, UpdateMovesThenTurns) {
    EXPECT_EQ(mover->impl().classNames,
              (std::vector<std::string>{"RotateMovement", "Movement", "ComponentBase"}));
    mover->setMoveVector({0.0f, 0.0f, -1.0f, 0.0f});
    mover->update(1.0f);
    EXPECT_NEAR(rotation().y, 2.0f * kPi - 0.3141592f, 1e-4f);
    // The step already goes toward -Z although the parent has turned by only 0.314, so movement
    // does not wait for the facing.
    EXPECT_LT(mover->state().frameMove.z, 0.0f);
}

} // namespace
