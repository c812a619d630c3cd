/*
 * Runs a character model through an affector's physics and checks the two bust bodies and the
 * colliders that move with the skeleton and push hair. The tests build small binary images in
 * memory, hand them to the affector with the character, move the character or a joint, step the
 * physics, and compare the result with the animated joints. Body 0 belongs to "bust_R00" and body
 * 1 to "bust_L00". Lengths in the images are hundredths of world lengths, so 5.0 there is 0.05
 * here. The suite names are aliases of one fixture, so they share its helpers and differ only in
 * the name reported.
 */
#include "tests/Game/Presentation/Physics/PhysicsFixture.h"

#include "Xellib/Source/Graphic/Qmd/Qmd2.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace PhysicsTest;
using TestSupport::BustImageWriter;
using TestSupport::ColliderImageWriter;

using BustSprings = PhysicsFixture;
using BodyColliders = PhysicsFixture;

// Tests pass row 1 to the affector along with this image. Reading row 0 by mistake would give a
// box of 0.01 and zero damping and stiffness, which the expected values would expose.
std::vector<std::uint8_t> bustImage(float halfBox, float damping, float stiffness) {
    BustImageWriter w;
    // Row 1 is the character's; row 0 is another's.
    w.rows = {{BustImageWriter::Body::box(1.0f, 0.0f, 0.0f), BustImageWriter::Body::box(1.0f, 0.0f, 0.0f)},
              {BustImageWriter::Body::box(halfBox, damping, stiffness),
               BustImageWriter::Body::box(halfBox, damping, stiffness)}};
    return w.build();
}

// The skeleton with the two bust joints the given distance apart.
std::vector<JointSpec> bustApart(float distance) {
    std::vector<JointSpec> joints = skeleton();
    // Joint 2 goes to the -x side and joint 3 to the +x side. A distance of 0.05 puts them at
    // -0.025 and 0.025, so body 0 is the one pushed towards -x.
    joints[2].t = {-distance * 0.5f, 0.0f, 0.1f};
    joints[3].t = {distance * 0.5f, 0.0f, 0.1f};
    return joints;
}

// The spacing limit is 0.08 and each body takes half of what is missing: at 0.05 apart, (0.08 -
// 0.05) / 2 = 0.015. Exactly 0.08 already counts as far enough.
TEST_F(BustSprings, BodiesTooCloseArePushedApart) {
    struct Case {
        float distance;
        float push;
    } cases[] = {{0.05f, 0.015f}, {0.08f, 0.0f}, {0.1f, 0.0f}};
    for (const Case& c : cases) {
        Model* m = character({0.0f, 0.0f, 0.0f, 1.0f}, bustApart(c.distance));
        // Zero damping and stiffness leave the spacing rule as the only source of push, and a half
        // box of 0.5 is too wide to interfere.
        ModelAffector* a = affector(m, fallingHair().build(), noColliders(), bustImage(50.0f, 0.0f, 0.0f), 1);
        frame(m, a);
        EXPECT_NEAR(a->physics().bust(0).push.x, -c.push, 1e-6f) << c.distance;
        EXPECT_NEAR(a->physics().bust(1).push.x, c.push, 1e-6f) << c.distance;
    }
}

TEST_F(BustSprings, APauseDecaysThePushAndThenLeavesTheBodiesAlone) {
    Model* m = character();
    ModelAffector* a = affector(m, fallingHair().build(), noColliders(), bustImage(50.0f, 0.5f, 0.8f), 1);
    m->setLocalPosition({0.0f, 0.1f, 0.0f, 1.0f});
    frame(m, a);
    const Physics::BustBody& right = a->physics().bust(0);
    // The joint rose 0.1 while the body stayed behind, and stiffness 0.8 turns that gap into a
    // push of 0.08.
    EXPECT_NEAR(right.push.y, 0.1f * 0.8f, 1e-6f);
    // Step 0 after a running frame: the push decays, no spring pulls.
    frame(m, a, 0.0f);
    // Damping 0.5 halves the push from 0.08 to 0.04. A spring still at work would add to it.
    EXPECT_NEAR(right.push.y, 0.1f * 0.8f * 0.5f, 1e-6f);
    // "right" refers to the live body, so the values before the second pause have to be copied
    // out.
    const Vector4 position = right.position;
    const Vector4 push = right.push;
    // Step 0 after step 0: untouched.
    m->setLocalPosition({0.0f, 0.5f, 0.0f, 1.0f});
    // The character has just moved to 0.5, so a spring that still ran during the pause would show
    // up as a changed push.
    frame(m, a, 0.0f);
    EXPECT_FLOAT_EQ(right.position.y, position.y);
    EXPECT_FLOAT_EQ(right.push.y, push.y);
}

// The character jumps 1.0 along x. Stiffness 0.1 recovers only a small part of that, so the body
// is still far outside its 0.05 box and is held at the face on the trailing side, rest.x - 0.05.
TEST_F(BustSprings, ABodyFarOutsideItsBoxEndsOnItsSurface) {
    Model* m = character();
    ModelAffector* a = affector(m, fallingHair().build(), noColliders(), bustImage(5.0f, 0.9f, 0.1f), 1);
    m->setLocalPosition({1.0f, 0.0f, 0.0f, 1.0f});
    frame(m, a);
    m->getInstance().update();
    const Vector4 rest = jointWorld(m, "bust_R00");
    EXPECT_NEAR(a->physics().bust(0).position.x, rest.x - 0.05f, 1e-5f);
    EXPECT_NEAR(a->physics().bust(0).position.y, rest.y, 1e-5f);
}

// The largest axis, 2, applies to all bounds: x becomes 0.05 * 2 = 0.1 although its own scale is
// 1. The box is read before a frame has run, so the scale must be set before the affector is made.
TEST_F(BustSprings, TheBoxScalesOnceByTheLargestAxis) {
    Model* m = character();
    m->setLocalScale({1.0f, 2.0f, 1.5f, 1.0f});
    m->getInstance().update();
    ModelAffector* a = affector(m, fallingHair().build(), noColliders(), bustImage(5.0f, 0.9f, 0.1f), 1);
    const float expected[] = {-0.1f, 0.1f, -0.1f, 0.1f, -0.05f, 0.05f};
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(a->physics().bust(1).box[k], expected[k], 1e-6f) << k;
    }
    // A later scale must not reach the box; applying 3 afresh would give 0.15 instead of 0.1.
    m->setLocalScale({3.0f, 3.0f, 3.0f, 1.0f});
    frame(m, a);
    EXPECT_NEAR(a->physics().bust(1).box[1], 0.1f, 1e-6f);
}

// Joints show the bodies one frame late: after the first frame the joint is still at its animated
// place, and the second frame adds the deviation.
TEST_F(BustSprings, TheFirstFrameShowsTheAnimatedJointsThenTheBodies) {
    Model* m = character();
    ModelAffector* a = affector(m, fallingHair().build(), noColliders(), bustImage(50.0f, 0.5f, 0.5f), 1);
    const Vector4 rest = jointLocal(m, "bust_L00");
    m->setLocalPosition({0.0f, 0.2f, 0.0f, 1.0f});
    frame(m, a);
    EXPECT_NEAR(jointLocal(m, "bust_L00").y, rest.y, 1e-6f);
    frame(m, a);
    // The body lags below its rest place after the character rose.
    const Physics::BustBody& left = a->physics().bust(1);
    // The deviation has two buffers and bufferIndex names one of them; XOR with 1 picks the other,
    // which is the one the joint shows.
    const Vector4 deviation = left.deviation[left.bufferIndex ^ 1];
    EXPECT_LT(deviation.y, -1e-3f);
    EXPECT_NEAR(jointLocal(m, "bust_L00").y, rest.y + deviation.y, 1e-5f);
}

TEST_F(BustSprings, AResetPutsTheBodiesAtRest) {
    Model* m = character();
    ModelAffector* a = affector(m, fallingHair().build(), noColliders(), bustImage(50.0f, 0.5f, 0.5f), 1);
    m->setLocalPosition({0.0f, 0.2f, 0.0f, 1.0f});
    frame(m, a);
    frame(m, a);
    // The frame after the request has step 0. A pause alone would only halve the push, so an exact
    // zero can come only from the reset.
    Physics::NormalizeRequest request{1, 0};
    a->onPhysicsNormalize(&request);
    frame(m, a, 0.0f);
    m->getInstance().update();
    const Physics::BustBody& right = a->physics().bust(0);
    EXPECT_NEAR(right.position.y, jointWorld(m, "bust_R00").y, 1e-5f);
    EXPECT_FLOAT_EQ(right.push.y, 0.0f);
}

// With both ends on the same joint and no offsets, each end must sit on the body. The last check
// makes sure body and animated joint are really apart, since otherwise following either one would
// pass.
TEST_F(BodyColliders, ACapsuleOnTheLeftBustFollowsItsBody) {
    ColliderImageWriter colliders;
    colliders.records = {{ColliderImageWriter::kCapsule, "bust_L00", "bust_L00", 3.0f}};
    Model* m = character();
    ModelAffector* a = affector(m, fallingHair().build(), colliders.build(), bustImage(50.0f, 0.5f, 0.5f), 1);
    m->setLocalPosition({0.0f, 0.2f, 0.0f, 1.0f});
    frame(m, a);
    frame(m, a);
    const Physics::BustBody& left = a->physics().bust(1);
    const Physics::Capsule& capsule = a->physics().capsules()[0];
    EXPECT_NEAR(capsule.endA.y, left.position.y, 1e-5f);
    EXPECT_NEAR(capsule.endB.x, left.position.x, 1e-5f);
    m->getInstance().update();
    EXPECT_GT(std::fabs(capsule.endA.y - jointWorld(m, "bust_L00").y), 1e-3f);
}

TEST_F(BodyColliders, BothOffsetsTurnWithJointA) {
    ColliderImageWriter colliders;
    colliders.records = {
        {ColliderImageWriter::kCapsule, "arm", "hand", 3.0f, {100.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 0.0f}}};
    Model* m = character();
    ModelAffector* a = affector(m, fallingHair().build(), colliders.build());
    m->getInstance().update();
    // The animation turns "arm" a quarter turn about z; "hand" keeps its own frame.
    const std::int32_t arm = m->getModel()->findJointByHash(Xellib::hashName("arm"));
    Matrix44 turned;
    m->getInstance().getJointMatrix(turned, arm);
    // Only the four x and y rotation terms change, so the joint keeps its place.
    turned.m[0][0] = 0.0f;
    turned.m[0][1] = -1.0f;
    turned.m[1][0] = 1.0f;
    turned.m[1][1] = 0.0f;
    m->getInstance().setJointMatrix(turned, arm);
    const Vector4 armAt = jointWorld(m, "arm");
    const Vector4 handAt = jointWorld(m, "hand");
    // The affector is updated directly, right after the matrix was set by hand, so the colliders
    // read the turned joint.
    a->update(1.0f);
    const Physics::Capsule& capsule = a->physics().capsules()[0];
    EXPECT_NEAR(capsule.endA.x, armAt.x, 1e-5f);
    EXPECT_NEAR(capsule.endA.y, armAt.y + 1.0f, 1e-5f);
    EXPECT_NEAR(capsule.endB.x, handAt.x, 1e-5f);
    EXPECT_NEAR(capsule.endB.y, handAt.y + 1.0f, 1e-5f);
}

// Group 0 on either side meets everything, and other groups must be equal. Groups 1 and 2 do not
// meet 3, so the numbers are not treated as bit masks.
TEST_F(BodyColliders, GroupsChooseWhichParticlesMeetACollider) {
    struct Case {
        std::int8_t particleGroup;
        std::int32_t colliderGroup;
        bool meets;
    } cases[] = {{0, 0, true}, {1, 0, true},  {3, 0, true}, {0, 3, true},
                 {3, 3, true}, {1, 3, false}, {2, 3, false}};
    for (const Case& c : cases) {
        TestSupport::ChainImageWriter w;
        w.sets[0].group = c.particleGroup;
        w.chains = {{{"hair0", 1}, {"hair1"}}};
        // A sphere 0.03 above "hair1" with radius 0.05.
        ColliderImageWriter colliders;
        colliders.records = {
            {ColliderImageWriter::kSphere, "head", "", 5.0f, {0.0f, -17.0f, -10.0f}, {}, c.colliderGroup}};
        Model* m = character();
        ModelAffector* a = affector(m, w.build(), colliders.build());
        frame(m, a);
        // The sphere reaches 0.05 - 0.03 = 0.02 below the particle's place, so a meeting pushes it
        // down by that much.
        EXPECT_NEAR(a->physics().particles()[1].position.y, c.meets ? kHair1Y - 0.02f : kHair1Y, 1e-5f)
            << int(c.particleGroup) << " " << c.colliderGroup;
    }
}

} // namespace

namespace {

using namespace PhysicsTest;

using BodyCollidersWithoutBust = PhysicsFixture;

// No bust image is passed, so the sphere has no body to follow and must take the joint itself.
TEST_F(BodyCollidersWithoutBust, ABustJointWithoutBustBodiesStaysAnimated) {
    TestSupport::ColliderImageWriter colliders;
    colliders.records = {{TestSupport::ColliderImageWriter::kSphere, "bust_R00", "", 3.0f}};
    Model* m = character({0.5f, 0.0f, 0.0f, 1.0f});
    ModelAffector* a = affector(m, fallingHair().build(), colliders.build());
    frame(m, a);
    m->getInstance().update();
    const Vector4 joint = jointWorld(m, "bust_R00");
    EXPECT_NEAR(a->physics().spheres()[0].centre.x, joint.x, 1e-6f);
    EXPECT_NEAR(a->physics().spheres()[0].centre.y, joint.y, 1e-6f);
    // localCentre leaves out the character's own position, here 0.5 along x.
    EXPECT_NEAR(a->physics().spheres()[0].localCentre.x, joint.x - 0.5f, 1e-6f);
}

} // namespace
