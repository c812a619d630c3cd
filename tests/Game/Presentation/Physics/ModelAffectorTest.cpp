#include "tests/Game/Presentation/Physics/PhysicsFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace PhysicsTest;

using ModelAffectorFrame = PhysicsFixture;

TEST_F(ModelAffectorFrame, SkeletonJointsAreOffsetsFromTheirParents) {
    Model* m = character({1.0f, 0.0f, 0.0f, 1.0f});
    const Vector4 hair1 = jointWorld(m, "hair1");
    EXPECT_FLOAT_EQ(hair1.x, 1.0f);
    EXPECT_FLOAT_EQ(hair1.y, 1.5f);
    EXPECT_FLOAT_EQ(hair1.z, -0.1f);
}

TEST_F(ModelAffectorFrame, FreeParticleFallsOneFixedStepPerFrame) {
    Model* m = character();
    ModelAffector* a = affector(m, fallingHair().build(), noColliders());
    ASSERT_TRUE(a->physics().enabled());
    const float start = a->physics().particles()[1].position.y;
    EXPECT_FLOAT_EQ(start, jointWorld(m, "hair1").y);
    frame(m, a);
    EXPECT_NEAR(a->physics().particles()[1].position.y, start + kGravity * kDt * kDt, 1e-6f);
}

} // namespace
