/*
 * Runs a ModelAffector frame by frame on a small skeleton and checks the particle heights, joint
 * matrices and pending flags it leaves behind. Heights are compared with the closed-form fall of
 * fallAfter(), so each case is really a count of the fixed steps taken since the pose was last
 * reset. The cases cover what a frame's step size does, how a normalize request waits for the next
 * frame, how the output buffers swap, and which images or parents leave the skeleton alone.
 */
#include "tests/Game/Presentation/Physics/PhysicsFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace PhysicsTest;

using ModelAffectorFrame = PhysicsFixture;

// Offsets add up from "thorax" to "hair1": 1.4 + 0.3 + 0 - 0.2 gives y = 1.5, z = -0.1 comes from
// "hair0", and x = 1 is the model's own position.
TEST_F(ModelAffectorFrame, SkeletonJointsAreOffsetsFromTheirParents) {
    Model* m = character({1.0f, 0.0f, 0.0f, 1.0f});
    const Vector4 hair1 = jointWorld(m, "hair1");
    EXPECT_FLOAT_EQ(hair1.x, 1.0f);
    EXPECT_FLOAT_EQ(hair1.y, 1.5f);
    EXPECT_FLOAT_EQ(hair1.z, -0.1f);
}

// From rest, one step gains a velocity of kGravity * kDt and moves by that velocity for kDt, a
// drop of about 0.00109.
TEST_F(ModelAffectorFrame, FreeParticleFallsOneFixedStepPerFrame) {
    Model* m = character();
    ModelAffector* a = affector(m, fallingHair().build(), noColliders());
    ASSERT_TRUE(a->physics().enabled());
    const float start = a->physics().particles()[1].position.y;
    EXPECT_FLOAT_EQ(start, kHair1Y);
    frame(m, a);
    EXPECT_NEAR(a->physics().particles()[1].position.y, start + kGravity * kDt * kDt, 1e-6f);
}

// Height lost after a number of steps from rest. The velocity grows before it is applied, so step
// n falls n units of kGravity * kDt * kDt and the total is 1 + 2 + ... + steps; three steps give 6
// units. The sum assumes full velocity keep and gravity scale 1, as in fallingHair().
float fallAfter(int steps) {
    return kGravity * kDt * kDt * static_cast<float>(steps * (steps + 1) / 2);
}

// With empty chain and collider images the physics stays disabled. The model is placed one unit
// higher each frame, so a bust that lagged behind it would show up as a change of the joint's
// local matrix.
TEST_F(ModelAffectorFrame, OnlyABustImageMovesNothing) {
    Model* m = character();
    TestSupport::BustImageWriter bust;
    bust.rows = {{TestSupport::BustImageWriter::Body::box(5.0f, 0.9f, 0.5f),
                  TestSupport::BustImageWriter::Body::box(5.0f, 0.9f, 0.5f)}};
    ModelAffector* a = affector(m, {}, {}, bust.build());
    EXPECT_FALSE(a->physics().enabled());
    const Vector4 rest = jointLocal(m, "bust_L00");
    for (int i = 0; i < 3; ++i) {
        m->setLocalPosition({0.0f, static_cast<float>(i), 0.0f, 1.0f});
        frame(m, a);
        const Vector4 now = jointLocal(m, "bust_L00");
        EXPECT_FLOAT_EQ(now.x, rest.x);
        EXPECT_FLOAT_EQ(now.y, rest.y);
        EXPECT_FLOAT_EQ(now.z, rest.z);
    }
}

// The affector is created without a parent and then hung under a plain component, so no model is
// found: there are no particles, and both updates must pass without one.
TEST_F(ModelAffectorFrame, AParentThatIsNoModelBuildsNothing) {
    auto* plain = XelEngine::createComponent<XelEngine::Component::ComponentBase>(false);
    created.push_back(plain);
    ModelAffector* a = affector(nullptr, fallingHair().build(), noColliders());
    plain->attachChild(a);
    EXPECT_FALSE(a->physics().enabled());
    EXPECT_EQ(a->physics().particles(), nullptr);
    a->update(1.0f);
    a->update(1.0f);
    EXPECT_EQ(a->physics().model(), nullptr);
    EXPECT_EQ(a->getClassName(), std::string("ModelAffector"));
}

// A request is only stored when it arrives; the next frame resets the chain, runs count extra
// steps and then takes its own. A count of 10 therefore gives 11 steps, while 0 and -3 add none
// and leave 1.
TEST_F(ModelAffectorFrame, NormalizeResetsAndPreSimulatesBeforeTheFrame) {
    struct Case {
        std::uint8_t preReset;
        std::int32_t count;
        int steps; // fixed steps since the reset, the frame's own included
    } cases[] = {{1, 10, 11}, {1, 0, 1}, {1, -3, 1}};
    for (const Case& c : cases) {
        Model* m = character();
        ModelAffector* a = affector(m, fallingHair().build(), noColliders());
        // Five frames give the hair height and speed to lose; without the reset these would show
        // in the final height.
        for (int i = 0; i < 5; ++i) {
            frame(m, a);
        }
        Physics::NormalizeRequest request{c.preReset, c.count};
        EXPECT_FALSE(a->onPhysicsNormalize(&request));
        EXPECT_TRUE(a->requestPending());
        frame(m, a);
        EXPECT_FALSE(a->requestPending());
        EXPECT_NEAR(a->physics().particles()[1].position.y, kHair1Y + fallAfter(c.steps), 1e-5f) << c.count;
    }
}

// Requests do not add up: the frame runs the second one's 2 steps and its own, 3 in all and a fall
// of 6 units. Had the first survived, there would be at least 11.
TEST_F(ModelAffectorFrame, ALaterRequestReplacesTheFirst) {
    Model* m = character();
    ModelAffector* a = affector(m, fallingHair().build(), noColliders());
    frame(m, a);
    Physics::NormalizeRequest first{1, 10};
    Physics::NormalizeRequest second{1, 2};
    a->onPhysicsNormalize(&first);
    a->onPhysicsNormalize(&second);
    frame(m, a);
    EXPECT_NEAR(a->physics().particles()[1].position.y, kHair1Y + fallAfter(3), 1e-5f);
}

// A zero step does not use up the reset. The particle is held on its joint and the reset stays
// pending for as long as zero frames come, and the first frame with a real step falls exactly one
// step from rest.
TEST_F(ModelAffectorFrame, StepZeroAfterAResetKeepsThePoseOnItsJoints) {
    Model* m = character();
    ModelAffector* a = affector(m, fallingHair().build(), noColliders());
    frame(m, a);
    frame(m, a);
    Physics::NormalizeRequest request{1, 0};
    a->onPhysicsNormalize(&request);
    for (int i = 0; i < 3; ++i) {
        frame(m, a, 0.0f);
        EXPECT_FLOAT_EQ(a->physics().particles()[1].position.y, kHair1Y);
        EXPECT_TRUE(a->physics().resetPending());
    }
    frame(m, a);
    EXPECT_FALSE(a->physics().resetPending());
    EXPECT_NEAR(a->physics().particles()[1].position.y, kHair1Y + fallAfter(1), 1e-6f);
}

// A zero step right after a running frame still advances the chain once, to 3 units of fall, and
// the next zero frame then holds it there.
TEST_F(ModelAffectorFrame, StepZeroAfterARunningFrameStepsOnceMore) {
    Model* m = character();
    ModelAffector* a = affector(m, fallingHair().build(), noColliders());
    frame(m, a);
    frame(m, a, 0.0f);
    EXPECT_NEAR(a->physics().particles()[1].position.y, kHair1Y + fallAfter(2), 1e-6f);
    frame(m, a, 0.0f);
    EXPECT_NEAR(a->physics().particles()[1].position.y, kHair1Y + fallAfter(2), 1e-6f);
}

// The size of a nonzero step does not scale the simulation: two frames of 0.5, 1 or 3 all end 3
// units down, as two steps of kDt do.
TEST_F(ModelAffectorFrame, AnyEngineStepAdvancesTheChainOneSixtiethOfASecond) {
    for (float step : {0.5f, 1.0f, 3.0f}) {
        Model* m = character();
        ModelAffector* a = affector(m, fallingHair().build(), noColliders());
        frame(m, a, step);
        frame(m, a, step);
        EXPECT_NEAR(a->physics().particles()[1].position.y, kHair1Y + fallAfter(2), 1e-6f) << step;
    }
}

TEST_F(ModelAffectorFrame, OutputsAlternateBetweenTheTwoBuffers) {
    Model* m = character();
    ModelAffector* a = affector(m, fallingHair().build(), noColliders());
    const std::uint32_t hair1 = Xellib::hashName("hair1");
    frame(m, a);
    const int first = a->physics().outputIndex();
    // Copied by value, because the checks after the second frame compare the live buffer with what
    // it held here.
    const Matrix44 kept = a->physics().particles()[1].output[first];
    EXPECT_NEAR(translationOf(m->getJointLocalMatrix(hair1)).y, translationOf(kept).y, 1e-6f);
    frame(m, a);
    const int second = a->physics().outputIndex();
    EXPECT_NE(first, second);
    // Last frame's result is left intact while this frame's is written.
    EXPECT_FLOAT_EQ(translationOf(a->physics().particles()[1].output[first]).y, translationOf(kept).y);
    EXPECT_LT(translationOf(a->physics().particles()[1].output[second]).y, translationOf(kept).y);
    EXPECT_NEAR(translationOf(m->getJointLocalMatrix(hair1)).y,
                translationOf(a->physics().particles()[1].output[second]).y, 1e-6f);
}

// Switched off is not the same as disabled: the particles are built and enabled() is true, yet
// under full gravity they stay at rest and the joint keeps its animated height.
TEST_F(ModelAffectorFrame, ASwitchedOffChainImageNeitherStepsNorWritesBack) {
    TestSupport::ChainImageWriter w = fallingHair();
    w.switchedOff = 1;
    Model* m = character();
    ModelAffector* a = affector(m, w.build(), noColliders());
    ASSERT_TRUE(a->physics().enabled());
    for (int i = 0; i < 3; ++i) {
        frame(m, a);
    }
    EXPECT_FLOAT_EQ(a->physics().particles()[1].position.y, kHair1Y);
    EXPECT_FLOAT_EQ(jointWorld(m, "hair1").y, kHair1Y);
}

} // namespace
