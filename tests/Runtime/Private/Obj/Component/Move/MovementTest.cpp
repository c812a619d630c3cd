/*
 * Checks how a movement component turns gravity, steering and timed curve moves into a
 * displacement, and how that reaches its parent. A frame has two phases: update() fills frameMove,
 * then walkMove() on the parent applies it and turns a recorded floor hit into onFloor.
 * resolvePush() depends on the fall velocity that update() left behind, so the collision tests run
 * a frame first. Tests that look only at speeds or displacements call update() alone.
 */
#include "Runtime/Private/Obj/Component/Move/Movement.h"

#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using XelEngine::Component::ComponentBase;
using XelEngine::Component::CurveMove;
using XelEngine::Component::Movement;
using Xellib::Vector4;

class MovementTest : public EngineTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        body = new ComponentBase();
        body->initializeOnce();
        movement = new Movement();
        movement->initializeOnce();
        body->attachChild(movement);
    }
    void TearDown() override {
        // The child is named before its parent, and both go before the base fixture is torn down.
        EngineTest::destroy(movement, body);
        EngineFixture::TearDown();
    }

    // One frame of the parent: update the movement, then the move phase.
    void frame(float step) {
        movement->update(step);
        body->walkMove();
    }

    // Zero gravity keeps the fall out of the numbers, so a test sees steering or curve moves
    // alone.
    void noGravity() { movement->state().gravity = 0.0f; }

    ComponentBase* body = nullptr;
    Movement* movement = nullptr;
};

TEST_F(MovementTest, IdleComponentFallsUnderWorldGravity) {
    EXPECT_FALSE(movement->isRendered());
    EXPECT_EQ(movement->impl().classNames.front(), "Movement");
    frame(1.0f);
    const Vector4 move = movement->state().frameMove;
    EXPECT_FLOAT_EQ(move.x, 0.0f);
    EXPECT_FLOAT_EQ(move.y, -0.0198f);
    EXPECT_FLOAT_EQ(move.z, 0.0f);
    EXPECT_EQ(move.w, 1.0f);
    // The fall velocity starts at zero, so after one step of 1.0 it equals the distance fallen.
    EXPECT_FLOAT_EQ(movement->state().fallVelocity.y, -0.0198f);
    EXPECT_FLOAT_EQ(body->getLocalPosition().y, -0.0198f);
}

TEST_F(MovementTest, SteeringAcceleratesToTheTargetSpeedAndBrakes) {
    noGravity();
    movement->setMoveVector(Vector4{1.0f, 0.0f, 0.0f, 0.0f});
    // Speed grows by 0.1 a step up to the target of 1.0, reached at step 10. Steps 11 and 12 show
    // that it then holds.
    for (int i = 1; i <= 12; ++i) {
        movement->update(1.0f);
        EXPECT_NEAR(movement->state().speed, std::min(i, 10) * 0.1f, 1e-5f) << i;
        EXPECT_NEAR(movement->state().velocity.x, std::min(i, 10) * 0.1f, 1e-5f);
    }
    // The same vector as the velocity changes nothing.
    movement->state().targetSpeed = 0.5f;
    // The hand-set 0.5 is a marker: recomputing the target from this vector of length 1 would
    // overwrite it.
    movement->setMoveVector(movement->state().velocity);
    EXPECT_FLOAT_EQ(movement->state().targetSpeed, 0.5f);

    movement->setMoveVector(Vector4{});
    float expected = movement->state().speed;
    // Braking keeps three quarters of the speed per step: 1.0, 0.75, 0.5625 and so on. Near a
    // squared speed of 1e-7, after about 28 steps, the comparison stops, because the speed is then
    // cut to exactly zero. Multiplying alone would still leave a remainder after 100 steps.
    for (int i = 0; i < 100 && movement->state().speed > 0.0f; ++i) {
        movement->update(1.0f);
        expected *= 0.75f;
        if (expected * expected > 1e-7f) {
            EXPECT_NEAR(movement->state().speed, expected, 1e-5f);
        }
    }
    EXPECT_EQ(movement->state().speed, 0.0f);
    EXPECT_EQ(movement->state().velocity.x, 0.0f);
}

TEST_F(MovementTest, LongStepRunsWholeStepsAndAPartialOne) {
    noGravity();
    movement->setMoveVector(Vector4{1.0f, 0.0f, 0.0f, 0.0f});
    movement->update(2.5f);
    // 0.1 and 0.2 for the whole steps, then half of the way to 0.3.
    EXPECT_NEAR(movement->state().velocity.x, 0.25f, 1e-6f);
    // Each piece travels at the velocity it ends with: 0.1 * 1 + 0.2 * 1 + 0.25 * 0.5 = 0.425.
    EXPECT_NEAR(movement->state().travel.x, 0.1f + 0.2f + 0.25f * 0.5f, 1e-6f);
}

TEST_F(MovementTest, CurveMovesReachTheirTarget) {
    noGravity();
    struct Case {
        const char* curve;
        // Displacement expected from the first step; a negative value skips that check.
        float first;
    };
    // A request of 10 over 20 steps gives 10 / 20 = 0.5 at a constant rate. The second curve's
    // first step is 10 * (1/20)^2 = 0.025, so it starts slowly and speeds up.
    for (const Case c : {Case{"KeepUpper", 0.5f}, Case{"LinerUpper", 0.025f}, Case{"EasyInDown", -1.0f}}) {
        movement->addCurveMove(
            CurveMove{.request = {0.0f, 0.0f, 10.0f, 0.0f}, .duration = 20.0f, .curveName = c.curve});
        float total = 0.0f;
        for (int i = 1; i <= 20; ++i) {
            // The move must stay listed until its 20th update, which removes it. The next curve
            // therefore starts from an empty list.
            ASSERT_EQ(movement->state().curveMoves.size(), 1u) << c.curve << " " << i;
            movement->update(1.0f);
            if (i == 1 && c.first >= 0.0f) {
                EXPECT_NEAR(movement->state().frameMove.z, c.first, 1e-5f) << c.curve;
            }
            total += movement->state().frameMove.z;
        }
        EXPECT_TRUE(movement->state().curveMoves.empty()) << c.curve;
        // The third curve only has to land within 0.5 of the target; its name is picked out by the
        // first letter.
        EXPECT_NEAR(total, 10.0f, c.curve[0] == 'E' ? 0.5f : 1e-3f) << c.curve;
    }
}

TEST_F(MovementTest, CurveMoveInLocalAxesAndWithoutGravity) {
    body->setLocalRotation(Vector4{0.0f, 1.5707964f, 0.0f, 0.0f}); // local +Z turns to world +X
    std::vector<CurveMove*> moves;
    movement->addCurveMove(CurveMove{.request = {0.0f, 0.0f, 4.0f, 0.0f},
                                     .duration = 2.0f,
                                     .curveName = "KeepUpper",
                                     .flags = CurveMove::kLocalAxes | CurveMove::kNoGravity});
    movement->getCurveMoves(moves);
    ASSERT_EQ(moves.size(), 1u);
    // The world displacement is already there before any update, so the turn into world axes
    // happens when the move is added.
    EXPECT_NEAR(moves[0]->worldDisplacement.x, 4.0f, 1e-5f);
    EXPECT_NEAR(moves[0]->worldDisplacement.z, 0.0f, 1e-5f);
    movement->update(1.0f);
    EXPECT_NEAR(movement->state().frameMove.x, 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(movement->state().frameMove.y, 0.0f); // no gravity while it runs
    movement->clearCurveMoves();
    // The vector still holds one entry from the first call, so the empty result shows that
    // getCurveMoves() replaces the old contents.
    movement->getCurveMoves(moves);
    EXPECT_TRUE(moves.empty());
}

TEST_F(MovementTest, ResolvePushOnFloorWallAndObjects) {
    // Nothing to resolve before the fall starts.
    Vector4 push{0.0f, 1.0f, 0.0f, 0.0f};
    EXPECT_FALSE(movement->resolvePush(push, true));

    frame(1.0f);
    push = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    // An upward push against the downward fall counts as floor: the fall stops, the push stays as
    // it was, and the hit waits in floorHit until walkMove() moves it to onFloor.
    EXPECT_TRUE(movement->resolvePush(push, true));
    EXPECT_EQ(movement->state().fallVelocity.y, 0.0f);
    EXPECT_EQ(movement->state().floorHit, 1);
    EXPECT_FLOAT_EQ(push.y, 1.0f);
    body->walkMove();
    EXPECT_EQ(movement->state().onFloor, 1);
    EXPECT_EQ(movement->state().floorHit, 0);

    frame(1.0f);
    EXPECT_EQ(movement->state().onFloor, 0); // no floor hit in that frame

    Vector4 wall{0.5f, 0.0f, 0.0f, 0.0f};
    // A sideways push from the field is no floor, and it comes back unchanged.
    EXPECT_FALSE(movement->resolvePush(wall, true));
    EXPECT_EQ(wall.x, 0.5f);
    EXPECT_EQ(wall.y, 0.0f);

    // Two overlapping objects: the push keeps its length but loses the fall axis.
    Vector4 between{3.0f, 4.0f, 0.0f, 0.0f};
    // Length is sqrt(9 + 16) = 5. With y dropped only the x direction is left, so the result is
    // (5, 0, 0).
    EXPECT_FALSE(movement->resolvePush(between, false));
    EXPECT_FLOAT_EQ(between.x, 5.0f);
    EXPECT_FLOAT_EQ(between.y, 0.0f);
    // Straight along the fall axis it turns to the object's facing.
    Vector4 vertical{0.0f, 2.0f, 0.0f, 0.0f};
    // Dropping y leaves no direction here, so the length of 2 goes along the unrotated body's
    // facing, +Z.
    EXPECT_FALSE(movement->resolvePush(vertical, false));
    EXPECT_FLOAT_EQ(vertical.z, 2.0f);
    EXPECT_FLOAT_EQ(vertical.y, 0.0f);
}

TEST_F(MovementTest, FieldHitDampsCurveMovesAlongTheFall) {
    movement->addCurveMove(CurveMove{.request = {1.0f, -2.0f, 0.0f, 0.0f},
                                     .duration = 10.0f,
                                     .curveName = "KeepUpper",
                                     .flags = CurveMove::kDampOnField});
    // The frame builds up the fall velocity that resolvePush() needs; the move lasts 10 steps, so
    // it is still listed afterwards.
    frame(1.0f);
    Vector4 push{0.0f, 1.0f, 0.0f, 0.0f};
    EXPECT_TRUE(movement->resolvePush(push, true));
    const CurveMove& move = movement->state().curveMoves.front();
    EXPECT_FLOAT_EQ(move.worldDisplacement.x, 1.0f);
    // Only the part along the fall is taken away: (1, -2, 0) becomes (1, 0, 0).
    EXPECT_FLOAT_EQ(move.worldDisplacement.y, 0.0f);
}

} // namespace
