/*
 * Checks cross-fades between motions and the pose and quaternion arithmetic under them. In the
 * fade tests an instance plays a motion into its matrices, changeMotion saves that pose in the
 * fusion's records, and later updates blend from the saved pose to the new motion. The blend tests
 * call blendPose directly and compare it with poses worked out by hand or, bit for bit, with the
 * Reference functions. The remaining tests cover quaternion conversion, slerp and the mixing of
 * two instances.
 */
#include "Xellib/Source/Graphic/Qmd/QmoFusion.h"

#include "SampleGame/Writers/QmoWriter.h"
#include "Xellib/Source/Graphic/Qmd/Qmo.h"
#include "Xellib/Source/Graphic/Qmd/QmoInstance.h"
#include "Xellib/Source/Graphic/Qmd/Quaternion.h"
#include "tests/Xellib/Source/Graphic/Qmd/MotionTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>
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
    // Nodes keep the order of the list, so the position of a name is its node index in the motion
    // and in the fusion's records.
    Pose(std::initializer_list<std::pair<const char*, float>> nodes, std::int16_t frames = 20)
        : Bound(build(nodes, frames)) {
        // ASSERT_EQ cannot be used in a constructor, so a failed bind is reported here and the
        // test carries on.
        EXPECT_EQ(result, 0);
    }
    // One key on frame 0 is enough: the value holds on every later frame, so any change seen
    // during a fade comes from the blend.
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

// An instance wired to eight matrices and a fusion. The instance is given pointers to both, so all
// three are kept together in one object.
struct Blending {
    explicit Blending(std::int32_t capacity = 255) : matrices(8, Xellib::Matrix44::identity()) {
        instance.construct(8, nullptr);
        instance.setMatrices(matrices.data());
        // With motion order off, a pose is written through each record's model index. These tests
        // set no mapping and expect node i in matrix i.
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

// The pose blend written element by element: each column's length, each axis divided by it, the
// throwing conversion, slerp, and the matrix back (the one shared piece). The blend must give these bits.
namespace Reference {

Xellib::Vector4 toQuaternion(const Xellib::Matrix44& matrix) {
    const auto& m = matrix.m;
    const float candidates[4] = {m[0][0] - m[1][1] - m[2][2] + 1.0f, m[1][1] - m[0][0] - m[2][2] + 1.0f,
                                 m[2][2] - (m[0][0] + m[1][1]) + 1.0f, m[0][0] + m[1][1] + m[2][2] + 1.0f};
    int largest = 0;
    // The strict comparison keeps the earlier candidate on a tie. Changing that picks another row
    // of results and can change the last bits or the sign.
    for (int i = 1; i < 4; ++i) {
        if (candidates[i] > candidates[largest]) {
            largest = i;
        }
    }
    // NaN fails every comparison: if all candidates are NaN, index 0 stays chosen and nothing is
    // thrown here. The NaN then reaches the result, and rotation has to catch it.
    if (candidates[largest] < 0.0f) {
        throw std::runtime_error("no usable candidate");
    }
    const float v = 0.5f * std::sqrt(candidates[largest]);
    const float k = 0.25f / v;
    const float a = (m[0][1] + m[1][0]) * k, b = (m[0][2] + m[2][0]) * k, c = (m[2][1] - m[1][2]) * k;
    const float d = (m[2][1] + m[1][2]) * k, e = (m[0][2] - m[2][0]) * k, f = (m[1][0] - m[0][1]) * k;
    const Xellib::Vector4 results[4] = {{v, a, b, c}, {a, v, d, e}, {b, d, v, f}, {c, e, f, v}};
    return results[largest];
}

// Weights a and b by the sine of their share of the angle between them. A negative dot product
// turns a round first, so the blend takes the shorter way and at t = 0 returns -a, which is the
// same rotation.
Xellib::Vector4 slerpOf(Xellib::Vector4 a, const Xellib::Vector4& b, float t) {
    const float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (d < 0.0f) {
        a = {-a.x, -a.y, -a.z, -a.w};
    }
    const float c = std::fabs(d);
    float wa = 1.0f - t;
    float wb = t;
    // Above 0.9999, an angle of about 0.014 radians, sin(theta) gets too close to 0 to divide by,
    // so the plain weights 1 - t and t are kept.
    if (c < 0.9999f) {
        const float theta = std::acos(c);
        wa = std::sin((1.0f - t) * theta) / std::sin(theta);
        wb = std::sin(t * theta) / std::sin(theta);
    }
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

// The axes are the columns, so the length of column c is the scale along that axis. The
// translation in column 3 stays out of it.
float length(const Xellib::Matrix44& m, int c) {
    return std::sqrt(m.m[0][c] * m.m[0][c] + m.m[1][c] * m.m[1][c] + m.m[2][c] * m.m[2][c]);
}

// Takes the scale out of the axes and reads what is left as a quaternion, falling back to the
// identity whenever the matrix gives no finite answer.
Xellib::Vector4 rotation(const Xellib::Matrix44& m) {
    const Xellib::Vector4 identity{0, 0, 0, 1};
    Xellib::Matrix44 axes;
    for (int c = 0; c < 3; ++c) {
        const float l = length(m, c);
        for (int r = 0; r < 3; ++r) {
            axes.m[r][c] = m.m[r][c] / l;
        }
    }
    // A first axis of length zero divides 0 by 0 and arrives here as NaN. The same fault in the
    // second or third axis makes the candidates NaN and is caught by the finite test below.
    if (std::isnan(axes.m[0][0]) || std::isnan(axes.m[1][0]) || std::isnan(axes.m[2][0])) {
        return identity;
    }
    try {
        const Xellib::Vector4 q = toQuaternion(axes);
        return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w)
                   ? q
                   : identity;
    } catch (const std::runtime_error&) {
        return identity;
    }
}

// Rotation, scale and translation are blended apart and put together again. The result is compared
// by its bits, so rearranging even an equivalent sum or product here can make the comparison fail.
Xellib::Matrix44 blend(const Xellib::Matrix44& a, const Xellib::Matrix44& b, float t) {
    Xellib::Matrix44 out;
    Xellib::quaternionToMatrix(out, slerpOf(rotation(a), rotation(b), t));
    for (int c = 0; c < 3; ++c) {
        // Scale runs straight from one length to the other: from 1 to 3 at t = 0.5 it is 2.
        const float scale = length(a, c) + (length(b, c) - length(a, c)) * t;
        for (int r = 0; r < 3; ++r) {
            out.m[r][c] *= scale;
        }
    }
    for (int r = 0; r < 3; ++r) {
        out.m[r][3] = a.m[r][3] + (b.m[r][3] - a.m[r][3]) * t;
    }
    // The corner element comes from a and is not mixed, whatever b holds there.
    out.m[3][3] = a.m[3][3];
    return out;
}

float dot(const Xellib::Vector4& a, const Xellib::Vector4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

} // namespace Reference

} // namespace

TEST(CQmoFusion, CrossFadeWeighsTheSnapshotDownToTheNewPose) {
    Pose from({{"n", 10.0f}});
    Pose to({{"n", 0.0f}});
    Blending b;
    b.instance.bindMotion(&from.motion);
    // The fade starts from the pose in the matrices, so an update has to write x = 10 there before
    // the motion is changed.
    b.instance.update(1.0f);
    b.instance.changeMotion(&to.motion, 10.0f, 0);
    EXPECT_TRUE(b.fusion.isActive());
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        b.instance.update(1.0f);
        // The old pose loses a tenth of its weight per update, so x is 9 after the first, 7 after
        // the third and 0 after the tenth.
        EXPECT_NEAR(b.matrices[0].m[0][3], 10.0f * (1.0f - k / 10.0f), 1e-5f);
        EXPECT_TRUE(b.fusion.isActive());
    }
    EXPECT_EQ(b.matrices[0].m[0][3], 0.0f);
    // The tenth update reaches full weight but leaves the blend active. It takes an eleventh to
    // switch it off, and the elapsed time stays at 10.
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
    // With kHoldTime the new motion waits on frame 0 for the three blending updates. The fourth
    // finds the blend over and is the first to advance the frame.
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
    // Exclusion goes by the node's index in the old motion, where "c" is 2, although it is node 0
    // in the new one.
    b.fusion.setNodeExcluded(2, true); // "c" of the old motion
    b.fusion.setNodeExcluded(7, true); // outside the blend: ignored
    b.instance.update(1.0f);
    EXPECT_FLOAT_EQ(b.matrices[1].m[0][3], 2.0f); // "a" halfway from 4
    EXPECT_FLOAT_EQ(b.matrices[0].m[0][3], 0.0f); // "c" excluded
    EXPECT_FLOAT_EQ(b.matrices[2].m[0][3], 0.0f); // "d" has no counterpart
    const auto* records = b.fusion.getRecords();
    // Records follow the old motion's order: "a" is found as node 1 of the new motion, while "b"
    // is missing there and gets -1.
    EXPECT_EQ(records[0].target, 1);
    EXPECT_EQ(records[1].target, -1);
    // All three saved nodes count, including the excluded one and the one without a target.
    EXPECT_EQ(b.fusion.getActiveCount(), 3);
}

TEST(CQmoFusion, SavesNoMoreNodesThanItsCapacity) {
    Pose from({{"a", 1.0f}, {"b", 2.0f}, {"c", 3.0f}, {"d", 4.0f}, {"e", 5.0f}});
    // Starts with no capacity, then is constructed again over the two records the test owns and
    // can inspect.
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
    // "e" has no saved record, so it shows the motion's own value at once.
    EXPECT_FLOAT_EQ(b.matrices[4].m[0][3], 5.0f);
}

TEST(CQmoFusion, NoBlendWithoutAnOldMotionOrTime) {
    Pose to({{"n", 3.0f}});
    Blending b;
    // Nothing is bound yet, so there is no pose to fade from. The motion is bound all the same,
    // which leaves the next call short only of a duration.
    b.instance.changeMotion(&to.motion, 10.0f, 0);
    EXPECT_FALSE(b.fusion.isActive());
    b.instance.changeMotion(&to.motion, 0.0f, 0);
    EXPECT_FALSE(b.fusion.isActive());
    EXPECT_TRUE(b.fusion.setDuration(4.0f));
    // NaN fails every comparison, so a test for "zero or less" alone would let it through.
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
    // Halfway, x is (1 + 3) / 2 = 2, z is (3 - 1) / 2 = 1, the angle is (10 + 50) / 2 = 30 degrees
    // and the x scale is (1 + 3) / 2 = 2.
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
    // The flat matrix counts as unrotated, so half of 0.8 leaves 0.4 radians. Its x scale of 0
    // meets 1 and becomes 0.5.
    EXPECT_TRUE(near(out, pose(0, 0, 0, 0, 0.4f, 0, 0.5f, 1, 1)));

    Xellib::Matrix44 broken = yaw(0.3f);
    broken.m[0][1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NO_THROW(Xellib::matrixToQuaternion(broken));
    const Xellib::Vector4 q = Xellib::matrixToQuaternion(broken);
    // One non-finite component is enough to spoil the sum, so a single test covers all four.
    EXPECT_FALSE(std::isfinite(q.x + q.y + q.z + q.w));
    Xellib::blendPose(out, broken, broken, 0.5f);
    // Both ends turn into the identity with x and z axes of length 1, so these two elements are 1.
    // The y axis has a NaN length, which would carry into its column, and is left unchecked.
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

TEST(BlendPose, GivesTheBitsOfTheElementByElementBlend) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float pi = std::numbers::pi_v<float>;
    std::vector<std::pair<Xellib::Matrix44, Xellib::Matrix44>> pairs = {
        {pose(1, 2, 3, 0.2f, -0.4f, 0.9f), pose(1, 2, 3, 0.2f, -0.4f, 0.9f)},  // identical
        {pose(0, 1, 0, 0.3f, 0.1f, 0.2f), pose(0, 1, 0, 0.3001f, 0.1f, 0.2f)}, // nearly, straight line
        {pose(1, 2, 3, 0, 10 * kDegree, 0, 1, 2, 1), pose(3, 2, -1, 0, 50 * kDegree, 0, 3, 2, 1)}, // scaled
        {pose(0, 0, 0, pi, 0, 0), pose(0, 0, 0, 0, pi, 0)}, // largest candidate x, then y
        {pose(0, 0, 0, 0, 0, pi), pose(0, 0, 0, 0.1f, 0, 0)},
        {pose(5, 0, 0, 0.4f, 1.1f, -2.0f, -1, 1, 1), pose(-5, 0, 0, -0.4f, 1.1f, 2.0f, 0.5f, 0.25f, 4)},
        {pose(0, 0, 0, 0, 0, 0, 1e-30f, 1e-30f, 1e-30f), pose(0, 0, 0, 0, 0.5f, 0)}, // lengths underflow
    };
    Xellib::Matrix44 mirrored = pose(1, 0, 2, 0.7f, -0.3f, 0.2f, 1.5f, 1, 1);
    Xellib::QmoFormat::mirrorMatrixX(mirrored);
    pairs.push_back({mirrored, pose(-1, 0, 2, 0.7f, 0.3f, -0.2f)});
    Xellib::Matrix44 zeroAxis = pose(0, 0, 0, 0, 0.4f, 0);
    zeroAxis.m[0][0] = zeroAxis.m[1][0] = zeroAxis.m[2][0] = 0.0f;
    Xellib::Matrix44 nanElement = pose(0, 0, 0, 0.3f, 0, 0);
    nanElement.m[1][2] = nan;
    Xellib::Matrix44 infElement = pose(0, 0, 0, 0.3f, 0, 0);
    infElement.m[1][1] = inf;
    Xellib::Matrix44 allNan;
    for (auto& row : allNan.m) {
        for (float& v : row) {
            v = nan;
        }
    }
    // Each odd matrix is tried as the start and as the end, since either side can bring in the
    // zero, infinity or NaN.
    for (const auto& odd : {zeroAxis, nanElement, infElement, allNan}) {
        pairs.push_back({odd, pose(0, 0, 1, 0, 0.8f, 0)});
        pairs.push_back({pose(0, 0, 1, 0, 0.8f, 0), odd});
    }
    // Random poses, some mirrored, so that both hemispheres and every largest candidate come up.
    std::mt19937 random(14);
    std::uniform_real_distribution<float> angle(-pi, pi);
    std::uniform_real_distribution<float> size(0.2f, 3.0f);
    for (int i = 0; i < 400; ++i) {
        Xellib::Matrix44 m[2];
        for (auto& one : m) {
            // The seed is fixed, but the language leaves the order in which arguments are
            // evaluated open, so another compiler may draw different poses. The comparison holds
            // for whichever come up.
            one = pose(size(random), -size(random), size(random), angle(random), angle(random), angle(random),
                       size(random), size(random), size(random));
            if (random() % 4 == 0) {
                Xellib::QmoFormat::mirrorMatrixX(one);
            }
        }
        pairs.push_back({m[0], m[1]});
    }

    // Record that the pairs include dot products of both signs; otherwise the branch that turns a
    // quaternion round could go untested.
    bool apart = false;
    bool together = false;
    for (const auto& [a, b] : pairs) {
        const float d = Reference::dot(Reference::rotation(a), Reference::rotation(b));
        apart = apart || d < 0.0f;
        together = together || d > 0.0f;
        // The values -0.25 and 1.5 lie outside the usual range and must extrapolate, not clamp: a
        // scale from 1 to 3 reaches 4 at 1.5.
        for (const float t : {0.0f, 0.5f, 1.0f, 0.1f, 0.37f, 0.9f, -0.25f, 1.5f}) {
            const Xellib::Matrix44 expected = Reference::blend(a, b, t);
            Xellib::Matrix44 out;
            Xellib::blendPose(out, a, b, t);
            // Comparing bytes lets equal NaNs match, which == would not, and tells 0 from -0.
            ASSERT_EQ(std::memcmp(&out, &expected, sizeof(out)), 0)
                << "t " << t << ", " << near(out, expected);
            // The output may be either input, so blendPose has to read whatever it needs of that
            // matrix before writing over it.
            Xellib::Matrix44 intoA = a;
            Xellib::blendPose(intoA, intoA, b, t);
            Xellib::Matrix44 intoB = b;
            Xellib::blendPose(intoB, a, intoB, t);
            ASSERT_EQ(std::memcmp(&intoA, &expected, sizeof(out)), 0) << "in place of a, t " << t;
            ASSERT_EQ(std::memcmp(&intoB, &expected, sizeof(out)), 0) << "in place of b, t " << t;
        }
    }
    EXPECT_TRUE(apart);
    EXPECT_TRUE(together);
}

TEST(Quaternion, RoundTripsAndTakesTheShorterWay) {
    // Half turns about x, y and z bring the w candidate down to 0, so together with the identity
    // every one of the four candidates gets to be the largest.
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
    // A quaternion and its negative are the same rotation, so the sign of x is left open.
    EXPECT_NEAR(std::fabs(q.x), 1.0f, 1e-6f);

    const Xellib::Vector4 a{0, 0, 0, 1};
    const float s = std::sqrt(0.75f);
    const Xellib::Vector4 b{0, s, 0, -0.5f}; // dot -0.5
    const Xellib::Vector4 start = Xellib::slerp(a, b, 0.0f);
    // The dot product is negative, so the path starts at -a, and w is -1 instead of 1.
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
    // The mix works on the matrices, so both instances have to write their poses first.
    a.instance.update(0.0f);
    b.instance.update(0.0f);
    Xellib::blendInstances(a.instance, a.instance, b.instance, 0.25f);
    // The output is also the first input. A quarter of the way from 0 to 4 is 1, and from 2 to 6
    // it is 3.
    EXPECT_FLOAT_EQ(a.matrices[0].m[0][3], 1.0f);
    EXPECT_FLOAT_EQ(a.matrices[1].m[0][3], 3.0f);
    // The first motion has two nodes, so the third matrix must stay as it was.
    EXPECT_TRUE(near(a.matrices[2], Xellib::Matrix44::identity(), 0.0f));
}
