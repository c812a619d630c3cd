#include "tests/Game/Presentation/Physics/PhysicsFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace PhysicsTest;
using TestSupport::ChainImageWriter;
using TestSupport::ColliderImageWriter;

using ChainSolver = PhysicsFixture;

// Motionless particles: no gravity, no velocity, no goal; set s of kind given.
ChainImageWriter still(std::int16_t kind = 1) {
    ChainImageWriter w;
    for (auto& set : w.sets) {
        set.kind = kind;
    }
    return w;
}

TEST_F(ChainSolver, PinnedParticlesFollowTheirJointsAndNeverIntegrate) {
    ChainImageWriter w = still();
    w.chains = {{{"hair0", 1}, {"hair1"}}, {{"tail0", 1}}};
    // A stiff spring between the two pinned particles changes nothing: they do not move apart.
    w.constraintParams(0, 0, {0, {1.0f, -1.0f, 1.0f}});
    w.constraints = {{0, 0, 1, 0}};
    Model* m = character();
    ModelAffector* a = affector(m, w.build(), noColliders());
    for (int i = 1; i <= 4; ++i) {
        m->setLocalPosition({0.3f * static_cast<float>(i), 0.1f * static_cast<float>(i), 0.0f, 1.0f});
        m->getInstance().update();
        const Vector4 hair0 = jointWorld(m, "hair0");
        const Vector4 tail0 = jointWorld(m, "tail0");
        a->update(1.0f);
        const auto& p = a->physics().particles();
        for (auto [index, joint] : {std::pair{0, hair0}, std::pair{2, tail0}}) {
            EXPECT_FLOAT_EQ(p[index].position.x, joint.x);
            EXPECT_FLOAT_EQ(p[index].position.y, joint.y);
            EXPECT_FLOAT_EQ(p[index].previous.x, p[index].position.x);
        }
    }
}

// "hair0" pinned, "hair1" and "hair2" free (mass 1); "tail0" pinned, "tail1" free with mass 3.
class DistanceRange : public PhysicsFixture {
protected:
    void build(float lower, float upper) {
        ChainImageWriter w = still();
        for (auto& c : w.sets[1].categories) {
            c.mass = 3.0f;
        }
        w.constraintParams(0, 1, {1, {0.0f, lower, upper}});
        w.chains = {{{"hair0", 1}, {"hair1"}, {"hair2"}},
                    {{"tail0", 1, 0, 0, 0, 1}, {"tail1", 0, 0, 0, 0, 1}}};
        w.constraints = {{0, 1, 0, 2, 0, 0, 1}, {0, 1, 1, 1, 0, 0, 1}};
        m = character();
        a = affector(m, w.build(), noColliders());
        frame(m, a);
        m->getInstance().update();
        a->physics().refreshJointMatrices();
    }
    Physics::Particle& particle(int i) { return a->physics().particles()[i]; }
    Model* m = nullptr;
    ModelAffector* a = nullptr;
};

TEST_F(DistanceRange, InsideAChainOnlyBMoves) {
    build(0.0f, 0.0f);
    // Only the first constraint: the second is between chains and its particles are left at rest.
    Physics::Particle& b = particle(2);
    const Vector4 hair1 = particle(1).position;
    b.position.y -= 0.1f;
    b.previous = b.position;
    a->physics().solve(1.0f);
    EXPECT_FLOAT_EQ(particle(1).position.y, hair1.y);
    EXPECT_NEAR(b.position.y, jointWorld(m, "hair2").y, 1e-5f);
}

// Positions near 1.5 carry about 1e-7 of rounding, so the cases stand just either side of 0.09.
TEST_F(DistanceRange, AStretchOfNineHundredthsBeyondTheSlackKeepsAFifthAsVelocity) {
    struct Case {
        float beyond;
        bool previousMoves;
    } cases[] = {{0.0901f, true}, {0.0899f, false}, {0.08f, false}};
    for (const Case& c : cases) {
        build(0.0f, 0.05f);
        Physics::Particle& b = particle(2);
        const float rest = particle(1).position.y - b.position.y;
        b.position.y = particle(1).position.y - (rest + 0.05f + c.beyond);
        b.previous = b.position;
        const float before = b.previous.y;
        a->physics().solve(1.0f);
        EXPECT_NEAR(b.position.y, particle(1).position.y - (rest + 0.05f), 1e-5f) << c.beyond;
        if (c.previousMoves) {
            EXPECT_NEAR(b.previous.y, before + c.beyond * 0.8f, 1e-5f);
        } else {
            EXPECT_FLOAT_EQ(b.previous.y, before);
        }
    }
}

TEST_F(DistanceRange, BetweenChainsTheCorrectionSplitsByInverseMass) {
    build(0.0f, 0.0f);
    Physics::Particle& hair1 = particle(1);
    Physics::Particle& tail1 = particle(4);
    // Stretch by 0.1 along the line between them.
    const Vector4 d{tail1.position.x - hair1.position.x, tail1.position.y - hair1.position.y,
                    tail1.position.z - hair1.position.z, 0.0f};
    const float length = std::sqrt(Xellib::dot3(d, d));
    const Vector4 n{d.x / length, d.y / length, d.z / length, 0.0f};
    tail1.position = {tail1.position.x + n.x * 0.1f, tail1.position.y + n.y * 0.1f,
                      tail1.position.z + n.z * 0.1f, 1.0f};
    const Vector4 hairBefore = hair1.position;
    const Vector4 tailBefore = tail1.position;
    hair1.previous = hair1.position;
    tail1.previous = tail1.position;
    a->physics().solve(1.0f);
    // Inverse masses 1 and 1/3: three quarters of the correction on hair1, a quarter on tail1.
    EXPECT_NEAR(hair1.position.x - hairBefore.x, n.x * 0.075f, 1e-4f);
    EXPECT_NEAR(tail1.position.x - tailBefore.x, -n.x * 0.025f, 1e-4f);
    EXPECT_FLOAT_EQ(tail1.previous.x, tailBefore.x);
    EXPECT_FLOAT_EQ(hair1.previous.x, hairBefore.x);
}

// A capsule across "head", 0.03 above "hair1"'s level and level with it or 0.1 behind it in z.
std::vector<std::uint8_t> capsuleAt(float dz) {
    ColliderImageWriter w;
    w.records = {{ColliderImageWriter::kCapsule,
                  "head",
                  "head",
                  5.0f,
                  {-10.0f, -17.0f, -10.0f + dz},
                  {10.0f, -17.0f, -10.0f + dz}}};
    return w.build();
}

TEST_F(ChainSolver, TheCapsulesPreviousSegmentCountsFromATenthOfMotion) {
    struct Case {
        float motion;
        bool pushed;
    } cases[] = {{0.0995f, false}, {0.1f, true}};
    for (const Case& c : cases) {
        ChainImageWriter w = still(0);
        for (auto& category : w.sets[0].categories) {
            category.goalStiffness = 1.0f;
        }
        w.chains = {{{"hair0", 1}, {"hair1"}}};
        Model* m = character();
        ModelAffector* a = affector(m, w.build(), capsuleAt(10.0f));
        frame(m, a);
        EXPECT_NEAR(a->physics().particles()[1].position.y, kHair1Y, 1e-6f);
        m->setLocalPosition({0.0f, 0.0f, c.motion, 1.0f});
        frame(m, a);
        EXPECT_EQ(a->physics().capsules()[0].squaredMotion >= 0.01f, c.pushed) << c.motion;
        const float y = a->physics().particles()[1].position.y;
        if (c.pushed) {
            EXPECT_NEAR(y, kHair1Y - 0.02f, 1e-5f);
        } else {
            EXPECT_NEAR(y, kHair1Y, 1e-6f);
        }
    }
}

TEST_F(ChainSolver, ModelRelativeParticlesSlideOnlyAlongAMotionNearTheirNormal) {
    // The push normal of "hair1" is its outward direction (0, 0, -1).
    struct Case {
        Vector4 motion;
        float dz; // change of the particle's z in the model frame
    } cases[] = {
        {{0.0f, 0.0f, -0.11f, 1.0f}, -0.05f}, // along the normal: push 0.02 and slide 0.03
        {{0.0f, 0.0f, 0.11f, 1.0f}, -0.02f},  // against it: no slide
        {{0.3f, 0.0f, 0.0f, 1.0f}, -0.02f},   // at 90 degrees: no slide
    };
    for (const Case& c : cases) {
        ChainImageWriter w = still(2);
        w.chains = {{{"hair0", 1}, {"hair1"}}};
        Model* m = character();
        ModelAffector* a = affector(m, w.build(), capsuleAt(0.0f));
        // The first frame meets the capsule without a slide: it has come from the origin.
        frame(m, a);
        // Back under the capsule, at rest, for the moving frame.
        Physics::Particle& p = a->physics().particles()[1];
        p.position = p.previous = Vector4{0.0f, kHair1Y, -0.1f, 1.0f};
        m->setLocalPosition(c.motion);
        frame(m, a);
        EXPECT_NEAR(a->physics().particles()[1].position.z, -0.1f + c.dz, 1e-5f) << c.motion.x << c.motion.z;
        EXPECT_FLOAT_EQ(a->physics().particles()[1].position.y, kHair1Y);
    }
}

TEST_F(ChainSolver, ModelRelativeChainsStayWithAWalkButAJumpDragsThem) {
    const auto run = [&](const Vector4& second) {
        ChainImageWriter w = fallingHair();
        for (auto& set : w.sets) {
            set.kind = 2;
        }
        Model* m = character();
        ModelAffector* a = affector(m, w.build(), noColliders());
        frame(m, a);
        m->setLocalPosition(second);
        frame(m, a);
        return std::pair{a->physics().particles()[0].position, a->physics().particles()[1].position};
    };
    const auto [stillPin, stillFree] = run({0.0f, 0.0f, 0.0f, 1.0f});
    const auto [walkPin, walkFree] = run({0.5f, 0.0f, 0.3f, 1.0f});
    const auto [jumpPin, jumpFree] = run({0.0f, 0.4f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(walkFree.x, stillFree.x);
    EXPECT_FLOAT_EQ(walkFree.y, stillFree.y);
    EXPECT_FLOAT_EQ(walkFree.z, stillFree.z);
    EXPECT_NEAR(jumpPin.y, stillPin.y + 0.4f, 1e-5f);
    // The free particle is not lifted with the character: it trails below its anchor.
    EXPECT_NEAR(jumpFree.y, stillFree.y, 1e-5f);
    // A world-space chain of the walking character stays behind in the world instead.
    ChainImageWriter w = fallingHair();
    Model* m = character();
    ModelAffector* a = affector(m, w.build(), noColliders());
    frame(m, a);
    m->setLocalPosition({0.5f, 0.0f, 0.3f, 1.0f});
    frame(m, a);
    EXPECT_NEAR(a->physics().particles()[1].position.x, 0.0f, 1e-5f);
}

TEST_F(ChainSolver, AnAngleLimitTurnsTheChildBackToItsLimit) {
    ChainImageWriter w = still();
    // Blend 1, lower limit 0, upper limit 30 degrees.
    w.constraintParams(0, 2, {2, {1.0f, 0.0f, 30.0f}});
    w.chains = {{{"hair0", 1}, {"hair1"}, {"hair2"}}};
    w.constraints = {{0, 1, 0, 2, 0, 0, 2}};
    Model* m = character();
    ModelAffector* a = affector(m, w.build(), noColliders());
    frame(m, a);
    // Swing "hair2" out to 90 degrees from the bone of "hair1".
    Physics::Particle& b = a->physics().particles()[2];
    const Vector4 hair1 = a->physics().particles()[1].position;
    b.position = b.previous = Vector4{hair1.x + 0.2f, hair1.y, hair1.z, 1.0f};
    frame(m, a);
    const Vector4 d{b.position.x - hair1.x, b.position.y - hair1.y, b.position.z - hair1.z, 0.0f};
    const float length = std::sqrt(Xellib::dot3(d, d));
    EXPECT_NEAR(length, 0.2f, 1e-4f);
    EXPECT_NEAR(std::acos(-d.y / length) * 180.0f / 3.14159265f, 30.0f, 0.05f);
}

} // namespace
