#include "Xellib/Source/Graphic/Qmd/QmoFusion.h"

#include "Xellib/Source/Graphic/Qmd/Qmo.h"
#include "Xellib/Source/Graphic/Qmd/QmoInstance.h"
#include "Xellib/Source/Graphic/Qmd/Quaternion.h"
#include "tests/Xellib/Source/Graphic/Qmd/MotionTestHelpers.h"
#include "tests/support/QmoWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

using MotionTest::near;
using MotionTest::pose;
using TestSupport::QmoWriter;
using W = TestSupport::QmoWriter;

namespace {

constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;

// A bound one-pose motion: each named node at x = value.
struct Pose : MotionTest::Bound<Xellib::CQmo> {
    Pose(std::initializer_list<std::pair<const char*, float>> nodes, std::int16_t frames = 20)
        : Bound(build(nodes, frames)) {
        EXPECT_EQ(result, 0);
    }
    static std::vector<std::uint8_t> build(std::initializer_list<std::pair<const char*, float>> nodes,
                                           std::int16_t frames) {
        QmoWriter w;
        w.frames(frames);
        for (const auto& [name, x] : nodes) {
            w.node(name).key(W::kTx, 0, x);
        }
        return w.build();
    }
};

struct Blending {
    explicit Blending(std::int32_t capacity = 255) : matrices(8, Xellib::Matrix44::identity()) {
        instance.construct(8, nullptr);
        instance.setMatrices(matrices.data());
        instance.setMotionOrder(false);
        fusion.construct(capacity, nullptr);
        instance.setFusion(&fusion);
    }
    std::vector<Xellib::Matrix44> matrices;
    Xellib::CQmoInstance instance;
    Xellib::CQmoFusion fusion;
};

Xellib::Matrix44 yaw(float radians) {
    return pose(0, 0, 0, 0, radians, 0);
}

} // namespace

TEST(CQmoFusion, CrossFadeWeighsTheSnapshotDownToTheNewPose) {
    Pose from({{"n", 10.0f}});
    Pose to({{"n", 0.0f}});
    Blending b;
    b.instance.bindMotion(&from.motion);
    b.instance.update(1.0f);
    b.instance.changeMotion(&to.motion, 10.0f, 0);
    EXPECT_TRUE(b.fusion.isActive());
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        b.instance.update(1.0f);
        EXPECT_NEAR(b.matrices[0].m[0][3], 10.0f * (1.0f - k / 10.0f), 1e-5f);
        EXPECT_TRUE(b.fusion.isActive());
    }
    EXPECT_EQ(b.matrices[0].m[0][3], 0.0f);
    b.instance.update(1.0f);
    EXPECT_FALSE(b.fusion.isActive());
    EXPECT_EQ(b.fusion.getElapsed(), 10.0f);
    EXPECT_EQ(b.matrices[0].m[0][3], 0.0f);
}

TEST(CQmoFusion, HoldFlagStopsTimeUntilTheBlendEnds) {
    Pose from({{"n", 1.0f}});
    Pose to({{"n", 2.0f}}, 60);
    Blending b;
    b.instance.bindMotion(&from.motion);
    b.instance.changeMotion(&to.motion, 3.0f, Xellib::CQmoFusion::kHoldTime);
    for (int k = 0; k < 3; ++k) {
        b.instance.update(1.0f);
        EXPECT_EQ(b.instance.getFrame(), 0.0f);
    }
    b.instance.update(1.0f);
    EXPECT_FALSE(b.fusion.isActive());
    EXPECT_EQ(b.instance.getFrame(), 1.0f);
}

TEST(CQmoFusion, MatchesNodesByNameAndHonoursExclusions) {
    Pose from({{"a", 4.0f}, {"b", 8.0f}, {"c", 12.0f}});
    Pose to({{"c", 0.0f}, {"a", 0.0f}, {"d", 0.0f}});
    Blending b;
    b.instance.bindMotion(&from.motion);
    b.instance.update(0.0f);
    b.instance.changeMotion(&to.motion, 2.0f, 0);
    b.fusion.setNodeExcluded(2, true); // "c" of the old motion
    b.fusion.setNodeExcluded(7, true); // outside the blend: ignored
    b.instance.update(1.0f);
    EXPECT_FLOAT_EQ(b.matrices[1].m[0][3], 2.0f); // "a" halfway from 4
    EXPECT_FLOAT_EQ(b.matrices[0].m[0][3], 0.0f); // "c" excluded
    EXPECT_FLOAT_EQ(b.matrices[2].m[0][3], 0.0f); // "d" has no counterpart
    const auto* records = b.fusion.getRecords();
    EXPECT_EQ(records[0].target, 1);
    EXPECT_EQ(records[1].target, -1);
    EXPECT_EQ(b.fusion.getActiveCount(), 3);
}

TEST(CQmoFusion, SavesNoMoreNodesThanItsCapacity) {
    Pose from({{"a", 1.0f}, {"b", 2.0f}, {"c", 3.0f}, {"d", 4.0f}, {"e", 5.0f}});
    Blending b(0);
    std::vector<Xellib::FusionRecord> records(2); // exactly two: a third write would be caught
    b.fusion.construct(2, records.data());
    b.instance.bindMotion(&from.motion);
    b.instance.update(0.0f);
    b.instance.changeMotion(&from.motion, 4.0f, 0);
    EXPECT_EQ(b.fusion.getCapacity(), 2);
    EXPECT_EQ(b.fusion.getActiveCount(), 2);
    EXPECT_EQ(records[1].hash, Xellib::hashName("b"));
    b.instance.update(1.0f);
    EXPECT_FLOAT_EQ(b.matrices[4].m[0][3], 5.0f);
}

TEST(CQmoFusion, NoBlendWithoutAnOldMotionOrTime) {
    Pose to({{"n", 3.0f}});
    Blending b;
    b.instance.changeMotion(&to.motion, 10.0f, 0);
    EXPECT_FALSE(b.fusion.isActive());
    b.instance.changeMotion(&to.motion, 0.0f, 0);
    EXPECT_FALSE(b.fusion.isActive());
    EXPECT_TRUE(b.fusion.setDuration(4.0f));
    EXPECT_FALSE(b.fusion.setDuration(std::numeric_limits<float>::quiet_NaN()));
}

TEST(BlendPose, EndsMiddleAndParts) {
    const Xellib::Matrix44 a = pose(1, 2, 3, 0, 10 * kDegree, 0, 1, 2, 1);
    const Xellib::Matrix44 b = pose(3, 2, -1, 0, 50 * kDegree, 0, 3, 2, 1);
    Xellib::Matrix44 out;
    Xellib::blendPose(out, a, b, 0.0f);
    EXPECT_TRUE(near(out, a));
    Xellib::blendPose(out, a, b, 1.0f);
    EXPECT_TRUE(near(out, b));
    Xellib::blendPose(out, a, b, 0.5f);
    EXPECT_TRUE(near(out, pose(2, 2, 1, 0, 30 * kDegree, 0, 2, 2, 1)));
    // In place, as the fusion blends its output slot.
    Xellib::Matrix44 slot = b;
    Xellib::blendPose(slot, a, slot, 0.5f);
    EXPECT_TRUE(near(slot, out));
}

TEST(BlendPose, UnreadableRotationsBlendAsIdentityWithoutThrowing) {
    Xellib::Matrix44 flat = pose(0, 0, 0, 0, 0.4f, 0);
    flat.m[0][0] = flat.m[1][0] = flat.m[2][0] = 0.0f; // zero first axis
    Xellib::Matrix44 out;
    Xellib::blendPose(out, flat, yaw(0.8f), 0.5f);
    EXPECT_TRUE(near(out, pose(0, 0, 0, 0, 0.4f, 0, 0.5f, 1, 1)));

    Xellib::Matrix44 broken = yaw(0.3f);
    broken.m[0][1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NO_THROW(Xellib::matrixToQuaternion(broken));
    const Xellib::Vector4 q = Xellib::matrixToQuaternion(broken);
    EXPECT_FALSE(std::isfinite(q.x + q.y + q.z + q.w));
    Xellib::blendPose(out, broken, broken, 0.5f);
    EXPECT_FLOAT_EQ(out.m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(out.m[2][2], 1.0f);
    Xellib::Matrix44 allNan;
    for (auto& row : allNan.m) {
        for (float& v : row) {
            v = std::numeric_limits<float>::quiet_NaN();
        }
    }
    EXPECT_NO_THROW(Xellib::blendPose(out, allNan, yaw(0.2f), 0.25f));
}

TEST(Quaternion, RoundTripsAndTakesTheShorterWay) {
    const Xellib::Matrix44 rotations[] = {
        Xellib::Matrix44::identity(), pose(0, 0, 0, std::numbers::pi_v<float>, 0, 0),
        pose(0, 0, 0, 0, std::numbers::pi_v<float>, 0), pose(0, 0, 0, 0, 0, std::numbers::pi_v<float>),
        pose(0, 0, 0, 0.3f, -1.2f, 2.9f)};
    for (const auto& m : rotations) {
        Xellib::Matrix44 back;
        Xellib::quaternionToMatrix(back, Xellib::matrixToQuaternion(m));
        EXPECT_TRUE(near(back, m));
    }
    const Xellib::Vector4 q = Xellib::matrixToQuaternion(pose(0, 0, 0, std::numbers::pi_v<float>, 0, 0));
    EXPECT_NEAR(std::fabs(q.x), 1.0f, 1e-6f);

    const Xellib::Vector4 a{0, 0, 0, 1};
    const float s = std::sqrt(0.75f);
    const Xellib::Vector4 b{0, s, 0, -0.5f}; // dot -0.5
    const Xellib::Vector4 start = Xellib::slerp(a, b, 0.0f);
    EXPECT_FLOAT_EQ(start.w, -1.0f);
    const Xellib::Vector4 end = Xellib::slerp(a, b, 1.0f);
    EXPECT_NEAR(end.y, s, 1e-6f);
    EXPECT_NEAR(end.w, -0.5f, 1e-6f);
    // Halfway along the 60-degree arc between -a and b.
    const Xellib::Vector4 mid = Xellib::slerp(a, b, 0.5f);
    EXPECT_NEAR(mid.w, -std::cos(30 * kDegree), 1e-6f);
}

TEST(BlendInstances, MixesEveryNodeOfTheFirstMotion) {
    Pose one({{"a", 0.0f}, {"b", 2.0f}});
    Pose two({{"a", 4.0f}, {"b", 6.0f}});
    Blending a;
    Blending b;
    a.instance.bindMotion(&one.motion);
    b.instance.bindMotion(&two.motion);
    a.instance.update(0.0f);
    b.instance.update(0.0f);
    Xellib::blendInstances(a.instance, a.instance, b.instance, 0.25f);
    EXPECT_FLOAT_EQ(a.matrices[0].m[0][3], 1.0f);
    EXPECT_FLOAT_EQ(a.matrices[1].m[0][3], 3.0f);
    EXPECT_TRUE(near(a.matrices[2], Xellib::Matrix44::identity(), 0.0f));
}
