/*
 * Checks the effect maths on numbers small enough to work out by hand: curves, splines, random
 * ranges, angle wrapping and point transforms. The last test is different: it compares
 * QuadPlacement with a plain chain of matrix products and a general inverse over thousands of
 * generated cases. Its helpers build random transforms and compare matrices with a tolerance that
 * grows with their entries.
 */
#include "Runtime/Private/Effect/FxMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using Fx::CurveKey;
using Fx::fxCurve;
using Fx::Vector3f;

// Stores the address of the vector's keys, not a copy, so the vector must outlive the curve and
// must not grow meanwhile.
fxCurve curveOf(const std::vector<CurveKey>& keys) {
    return {static_cast<std::int32_t>(keys.size()), 0, reinterpret_cast<std::uintptr_t>(keys.data())};
}

TEST(FxCurve, EvaluatesPiecewiseLinearAndConstantBeyondItsEnds) {
    const std::vector<CurveKey> two = {{0.2f, 1.0f}, {0.8f, 3.0f}};
    const std::vector<CurveKey> three = {{0.0f, 0.0f}, {0.5f, 10.0f}, {0.9f, 2.0f}};
    const std::vector<CurveKey> one = {{0.3f, 7.0f}};
    struct Case {
        const std::vector<CurveKey>* keys;
        float t;
        float expected;
    };
    // Between keys the value is linear: at 0.7 the third curve is halfway from 0.5 to 0.9, so 10
    // falls halfway to 2 and gives 6. Before the first key and after the last the end value holds.
    const Case cases[] = {
        {&two, 0.1f, 1.0f},    {&two, 0.5f, 2.0f},    {&two, 1.0f, 3.0f},
        {&two, 0.9f, 3.0f},    {&three, 0.25f, 5.0f}, {&three, 0.7f, 6.0f},
        {&three, 0.95f, 2.0f}, {&three, 0.5f, 10.0f}, {&one, 0.9f, 7.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(fxCurve::evaluate(curveOf(*c.keys), c.t), c.expected) << "t " << c.t;
    }
    // A curve without keys gives 0 and must not touch its null key pointer.
    EXPECT_EQ(fxCurve::evaluate(fxCurve{0, 0, 0}, 0.5f), 0.0f);
}

TEST(FxCurve, NonFiniteFractionsAndKeysAtOneTimeGiveAKeyValue) {
    const std::vector<CurveKey> three = {{0.1f, 4.0f}, {0.5f, 5.0f}, {0.6f, 6.0f}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN fails every comparison, so a search for the right segment cannot place it; the first key
    // is the agreed answer. Infinity lies past the end and gives the last key.
    EXPECT_EQ(fxCurve::evaluate(curveOf(three), nan), 4.0f);
    EXPECT_EQ(fxCurve::evaluate(curveOf(three), inf), 6.0f);
    // Two keys at one time make a segment of zero width, where interpolating would divide by zero.
    // The earlier key wins.
    const std::vector<CurveKey> same = {{0.5f, 2.0f}, {0.5f, 9.0f}};
    EXPECT_EQ(fxCurve::evaluate(curveOf(same), 0.5f), 2.0f);
}

TEST(FxSpline, PolylineOfThreePointsFollowsCatmullRom) {
    struct Case {
        float xs[3];
        std::vector<float> expected;
    };
    // The end points count twice as their own neighbours. A midpoint is (-p0 + 9 * p1 + 9 * p2 -
    // p3) / 16, so for 0, 1, 4 the first one is (0 + 0 + 9 - 4) / 16 = 0.3125.
    const Case cases[] = {{{0, 1, 2}, {0.0f, 0.4375f, 1.0f, 1.5625f, 2.0f}},
                          {{0, 1, 4}, {0.0f, 0.3125f, 1.0f, 2.5625f, 4.0f}}};
    for (const Case& c : cases) {
        const Vector3f points[3] = {{c.xs[0], 0, 0}, {c.xs[1], 0, 0}, {c.xs[2], 0, 0}};
        Vector3f out[8];
        // Two steps for each of the two segments plus the end point make 2 * 2 + 1 = 5 points; the
        // output array must have room for them.
        ASSERT_EQ(Fx::splinePolyline(out, points, 3, 2), 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_FLOAT_EQ(out[i].x, c.expected[static_cast<std::size_t>(i)]) << i;
        }
    }
    const Vector3f points[3] = {{0, 0, 0}, {1, 2, 0}, {3, 1, 5}};
    Vector3f out[12];
    ASSERT_EQ(Fx::splinePolyline(out, points, 3, 4), 9);
    // The last output is the last input point itself, with no rounding from the spline.
    EXPECT_EQ(out[8].z, 5.0f);
}

TEST(FxSpline, ShortPolylines) {
    const Vector3f points[2] = {{0, 0, 0}, {3, 0, 0}};
    Vector3f out[5];
    EXPECT_EQ(Fx::splinePolyline(out, points, 0, 4), 0);
    EXPECT_EQ(Fx::splinePolyline(out, points, 1, 4), 1);
    // Two points make a straight line and follow another count: 4 points in all, evenly spaced at
    // 0, 1, 2 and 3, not 4 steps plus an end.
    ASSERT_EQ(Fx::splinePolyline(out, points, 2, 4), 4);
    EXPECT_FLOAT_EQ(out[1].x, 1.0f);
    EXPECT_FLOAT_EQ(out[3].x, 3.0f);
}

TEST(FxRandom, RangesStayInsideAndAnEmptyRangeIsItsBound) {
    const Xellib::Vector4 lo{1.5f, -2.0f, 3.0f, 0.0f};
    const Xellib::Vector4 r = Fx::randomRange(lo, lo);
    EXPECT_EQ(r.x, lo.x);
    EXPECT_EQ(r.y, lo.y);
    EXPECT_EQ(r.z, lo.z);
    // The bounds carry w = 0, yet the result is a point with w = 1.
    EXPECT_EQ(r.w, 1.0f);
    for (int i = 0; i < 200; ++i) {
        const float f = Fx::randomFraction();
        EXPECT_GE(f, 0.0f);
        // The fraction stops at 0.99, so scaling it by a small count and cutting it off stays
        // below that count.
        EXPECT_LE(f, 0.99f);
    }
}

TEST(FxMath, WrapsAnglesAndTransformsPoints) {
    // Angles beyond pi come back by one full turn: 4 becomes about -2.283 and -4 about 2.283. An
    // angle already in range must come back exactly.
    const Xellib::Vector4 w = Fx::wrapAngles({4.0f, -4.0f, 1.0f, 7.0f});
    EXPECT_NEAR(w.x, 4.0f - 2.0f * static_cast<float>(M_PI), 1e-5f);
    EXPECT_NEAR(w.y, -4.0f + 2.0f * static_cast<float>(M_PI), 1e-5f);
    EXPECT_EQ(w.z, 1.0f);
    Xellib::Matrix44 m = Xellib::Matrix44::identity();
    m.m[0][3] = 5.0f;
    // The input has w = 0, which would normally drop the translation; x still becomes 1 + 5 = 6.
    const Xellib::Vector4 p = Fx::transformPoint(m, {1.0f, 2.0f, 3.0f, 0.0f});
    EXPECT_EQ(p.x, 6.0f);
    EXPECT_EQ(p.w, 1.0f) << "p.w is taken as 1";
}

// A turned, scaled and moved matrix; the caller may bend its bottom row.
Xellib::Matrix44 randomAffine(std::mt19937& random) {
    // Scales stay at 0.3 or more, away from zero, so that the matrices can be inverted.
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f), scale(0.3f, 3.0f), move(-50.0f, 50.0f);
    Xellib::Matrix44 m = Fx::composeTransform({move(random), move(random), move(random)},
                                              {angle(random), angle(random), angle(random)},
                                              {scale(random), scale(random), scale(random)});
    return m;
}

// Returns the product by value, so that several can be nested in one expression.
Xellib::Matrix44 multiplied(const Xellib::Matrix44& a, const Xellib::Matrix44& b) {
    Xellib::Matrix44 out;
    Xellib::multiplyMatrix(out, a, b);
    return out;
}

// Entry by entry within a tolerance relative to the larger matrix's largest entry.
void expectClose(const Xellib::Matrix44& got, const Xellib::Matrix44& want, float relative, int n,
                 const char* what) {
    // Entries range from rotations near 1 to translations in the hundreds, and rounding errors in
    // the small ones come from the large ones, so a single scale is used for the whole matrix.
    float largest = 0.0f;
    for (int i = 0; i < 16; ++i) {
        largest = std::max(largest, std::fabs(want.m[i / 4][i % 4]));
    }
    for (int i = 0; i < 16; ++i) {
        // A failed assertion leaves only this helper; the calling test goes on with its next case.
        ASSERT_NEAR(got.m[i / 4][i % 4], want.m[i / 4][i % 4], relative * largest)
            << what << " entry " << i << " of case " << n;
    }
}

TEST(FxQuadPlacement, MatchesThePlainProductAndItsGeneralInverse) {
    // A fixed seed, so that a case number from a failure can be found again on the next run.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> angle(-3.2f, 3.2f), size(0.05f, 8.0f), position(-200.0f, 200.0f);
    for (int n = 0; n < 3000; ++n) {
        // The remainders of 5, 7 and 3 mix the special cases with each other: case 10 has no outer
        // transform, a bent bottom row and a random facing turn all at once.
        const Xellib::Matrix44 outer = n % 5 == 0 ? Xellib::Matrix44::identity() : randomAffine(random);
        Xellib::Matrix44 world = randomAffine(random);
        const bool bent = n % 7 == 3; // a projective row takes the general path
        if (bent) {
            world.m[3][0] = 0.01f;
            world.m[3][3] = 1.5f;
        }
        const Xellib::Matrix44 facing = n % 3 == 1 ? randomAffine(random) : Xellib::Matrix44::identity();
        Xellib::Matrix44 turn = facing;
        // The facing matrix may only turn and scale the quad, so its translation is removed before
        // either side uses it.
        turn.m[0][3] = turn.m[1][3] = turn.m[2][3] = 0.0f;
        // One case in three has no facing, one a random turn and one an identity turn, which must
        // give the same result as none.
        const bool faces = n % 3 != 0;
        const Xellib::Vector4 p{position(random), position(random), position(random), 1.0f};
        const Vector3f angles{angle(random), angle(random), angle(random)};
        const Xellib::Vector4 s{size(random), size(random), size(random), 1.0f};

        Xellib::Matrix44 translation = Xellib::Matrix44::identity();
        translation.m[0][3] = p.x;
        translation.m[1][3] = p.y;
        translation.m[2][3] = p.z;
        Xellib::Matrix44 scale = Xellib::Matrix44::identity();
        scale.m[0][0] = s.x;
        scale.m[1][1] = s.y;
        scale.m[2][2] = s.z;
        const Xellib::Matrix44 rotation = Fx::eulerRotation(angles);
        // The reference: outer * translation * world * (rotation * scale), and the facing turn
        // last, so it acts on the quad's corners first.
        Xellib::Matrix44 plain =
            multiplied(multiplied(multiplied(outer, translation), world), multiplied(rotation, scale));
        if (faces) {
            plain = multiplied(plain, turn);
        }
        Xellib::Matrix44 plainInverse;
        Xellib::invertMatrix(plainInverse, plain);

        // Built once from what the particles of a draw share; place then adds one particle's
        // position, rotation and size.
        const Fx::QuadPlacement placement(outer, world, faces ? &turn : nullptr);
        Xellib::Matrix44 local, inverse;
        placement.place(p, rotation, s, local, inverse);
        // A bent matrix must match exactly, with a tolerance of 0, while the other cases may
        // differ by rounding. The inverse gets ten times the tolerance of the matrix itself.
        expectClose(local, plain, bent ? 0.0f : 2e-6f, n, "Local");
        expectClose(inverse, plainInverse, bent ? 0.0f : 2e-5f, n, "inverse");
    }
}

} // namespace
