#include "Runtime/Private/Obj/CollisionOverlap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace XelEngine::Component;

namespace {

constexpr float kPi = 3.14159274f;

CollisionShape shape(std::int32_t kind, Vector4 position, float s0, float s1 = 0.0f, float s2 = 0.0f) {
    CollisionShape result;
    result.kind = kind;
    result.size[0] = s0;
    result.size[1] = s1;
    result.size[2] = s2;
    result.position = position;
    return result;
}

void rotateShape(CollisionShape& s, Vector4 angles) {
    s.rotation = angles;
    s.rotationMatrix = rotationMatrixXZY(angles);
}

void expectNear(const Vector4& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

bool overlaps(const CollisionShape& a, const CollisionShape& b) {
    return testShapeOverlap(a, b, nullptr, nullptr, nullptr, nullptr);
}

class ShapeOverlap : public ::testing::Test {
protected:
    // The running engine switches the grid off; grid cases switch it back on themselves.
    void SetUp() override {
        collisionGridCellSize = 0.0f;
        collisionGridLimit = 0.0f;
    }
};

} // namespace

TEST_F(ShapeOverlap, BoundariesOfEachPairTest) {
    const Vector4 o{0, 0, 0, 1};
    struct Case {
        const char* name;
        CollisionShape a;
        CollisionShape b;
        bool expected;
    };
    const Case cases[] = {
        {"spheres touching", shape(CollSphere, o, 1), shape(CollSphere, {3, 0, 0, 1}, 2), true},
        {"spheres apart", shape(CollSphere, o, 1), shape(CollSphere, {3.001f, 0, 0, 1}, 2), false},
        {"sphere touching capsule side", shape(CollSphere, {2, 0, 0, 1}, 1), shape(CollCapsule, o, 1, 4),
         true},
        {"sphere beyond capsule tip", shape(CollSphere, {0, 4.1f, 0, 1}, 1), shape(CollCapsule, o, 1, 4),
         false},
        {"capsules crossing", shape(CollCapsule, {1.5f, 0, 0, 1}, 1, 6), shape(CollCapsule, o, 0.5f, 6),
         true},
        // The fan's reach is strict: exactly R + r is no contact.
        {"sphere at fan reach", shape(CollSphere, {0, 0, 3, 1}, 1), shape(CollFan, o, 2, 2, kPi / 2), false},
        {"sphere inside fan reach", shape(CollSphere, {0, 0, 2.9f, 1}, 1), shape(CollFan, o, 2, 2, kPi / 2),
         true},
        {"sphere above fan", shape(CollSphere, {0, 2.1f, 1, 1}, 1), shape(CollFan, o, 2, 2, kPi / 2), false},
        {"sphere behind narrow fan", shape(CollSphere, {0, 0, -2.5f, 1}, 1), shape(CollFan, o, 2, 2, kPi / 2),
         false},
        {"sphere behind full cylinder", shape(CollSphere, {0, 0, -2.5f, 1}, 1),
         shape(CollFan, o, 2, 2, 2 * kPi), true},
        {"fan of angle 0 touching its axis", shape(CollSphere, {0.5f, 0, 0, 1}, 1),
         shape(CollFan, o, 2, 2, 0), true},
        {"sphere near fan edge", shape(CollSphere, {1.2f, 0, 0.5f, 1}, 0.5f),
         shape(CollFan, o, 2, 2, kPi / 2), true},
        {"sphere touching box face", shape(CollSphere, {1.9f, 0, 0, 1}, 1), shape(CollBox, o, 2, 2, 2), true},
        {"sphere beyond box slab", shape(CollSphere, {2.05f, 0, 0, 1}, 1), shape(CollBox, o, 2, 2, 2), false},
        // Within 1.01 (h + r) on every axis but farther than r from the corner.
        {"sphere near box corner", shape(CollSphere, {1.8f, 1.8f, 1.8f, 1}, 1), shape(CollBox, o, 2, 2, 2),
         true},
        {"capsule over box", shape(CollCapsule, {0, 3.4f, 0, 1}, 0.5f, 5), shape(CollBox, o, 2, 2, 2), true},
        {"capsule beside box", shape(CollCapsule, {2, 0, 0, 1}, 0.5f, 5), shape(CollBox, o, 2, 2, 2), false},
        {"fan over box centre height", shape(CollFan, {0, 0.5f, 2, 1}, 2, 2, kPi), shape(CollBox, o, 2, 2, 2),
         true},
        {"fan above box centre height", shape(CollFan, {0, 1.5f, 2, 1}, 2, 2, kPi),
         shape(CollBox, o, 2, 2, 2), false},
        {"fans stacked touching", shape(CollFan, {0, 2, 0, 1}, 1, 2, 1), shape(CollFan, o, 1, 2, 1), true},
        {"fans stacked apart", shape(CollFan, {0, 2.01f, 0, 1}, 1, 2, 1), shape(CollFan, o, 1, 2, 1), false},
        {"aligned boxes touching", shape(CollBox, {2, 0, 0, 1}, 2, 2, 2), shape(CollBox, o, 2, 2, 2), true},
        {"aligned boxes apart", shape(CollBox, {2, 2.01f, 0, 1}, 2, 2, 2), shape(CollBox, o, 2, 2, 2), false},
        {"none never collides", shape(CollNone, o, 1), shape(CollSphere, o, 1), false},
        {"polygon data never collides here", shape(CollPolyData, o, 1), shape(CollSphere, o, 1), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(overlaps(c.a, c.b), c.expected) << c.name;
        EXPECT_EQ(overlaps(c.b, c.a), c.expected) << c.name << " (reversed)";
    }
}

TEST_F(ShapeOverlap, OutputsMapBackToTheCallersSides) {
    const CollisionShape box = shape(CollBox, {0, 0, 0, 1}, 2, 2, 2);
    const CollisionShape sphere = shape(CollSphere, {1.5f, 0, 0, 1}, 1);
    Vector4 onB, onA, bToA, aToB;
    // The box is A: the sphere is passed first, so the outputs are exchanged back.
    ASSERT_TRUE(testShapeOverlap(box, sphere, &onB, &onA, &bToA, &aToB));
    expectNear(onA, 1, 0, 0);
    expectNear(aToB, 1, 0, 0);
    expectNear(bToA, -1, 0, 0);
    expectNear(onB, 0.5f, 0, 0);
    ASSERT_TRUE(testShapeOverlap(sphere, box, &onB, &onA, &bToA, &aToB));
    expectNear(onB, 1, 0, 0);
    expectNear(bToA, 1, 0, 0);
}

TEST_F(ShapeOverlap, TestsWithoutContactLeaveTheOutputs) {
    const Vector4 mark{7, 7, 7, 7};
    const CollisionShape pairs[][2] = {
        {shape(CollFan, {0, 0, 0, 1}, 1, 2, 1), shape(CollFan, {0.5f, 0, 0, 1}, 1, 2, 1)},
        {shape(CollBox, {0, 0, 0, 1}, 2, 2, 2), shape(CollBox, {1, 0, 0, 1}, 2, 2, 2)},
    };
    for (const auto& pair : pairs) {
        Vector4 out[4] = {mark, mark, mark, mark};
        ASSERT_TRUE(testShapeOverlap(pair[0], pair[1], &out[0], &out[1], &out[2], &out[3]));
        for (const Vector4& v : out) {
            expectNear(v, 7, 7, 7);
        }
    }
}

TEST_F(ShapeOverlap, CoincidentCentresGiveZeroDirectionsWithoutNaN) {
    Vector4 onB, onA, bToA, aToB;
    const Vector4 o{0, 0, 0, 1};
    ASSERT_TRUE(testShapeOverlap(shape(CollSphere, o, 1), shape(CollSphere, o, 1), &onB, &onA, &bToA, &aToB));
    expectNear(bToA, 0, 0, 0);
    expectNear(onA, 0, 0, 0);
    // A capsule shorter than its diameter has an inner segment of length 0.
    ASSERT_TRUE(
        testShapeOverlap(shape(CollSphere, o, 1), shape(CollCapsule, o, 1, 0.5f), &onB, &onA, &bToA, &aToB));
    expectNear(bToA, 0, 0, 0);
    ASSERT_TRUE(testShapeOverlap(shape(CollSphere, {0, 1.4f, 0, 1}, 0.5f), shape(CollCapsule, o, 1, 0.5f),
                                 &onB, &onA, &bToA, &aToB));
    expectNear(bToA, 0, 1, 0);
    ASSERT_TRUE(
        testShapeOverlap(shape(CollBox, o, 2, 2, 2), shape(CollBox, o, 2, 2, 2), &onB, &onA, &bToA, &aToB));
    CollisionShape oriented = shape(CollOrientedBox, o, 2, 2, 2);
    ASSERT_TRUE(testShapeOverlap(oriented, oriented, &onB, &onA, &bToA, &aToB));
    expectNear(bToA, 0, 0, 0);
    expectNear(aToB, 0, 0, 0);
}

TEST_F(ShapeOverlap, SphereInsideBoxUsesTheFallbackAxis) {
    Vector4 onB, bToA;
    // Deep inside a big box: no face within r, the last axis examined wins, a 0 projection is +.
    const CollisionShape box = shape(CollBox, {0, 0, 0, 1}, 10, 10, 10);
    ASSERT_TRUE(overlapSphereBox(shape(CollSphere, {1, 0, 0, 1}, 0.5f), box, &onB, nullptr, &bToA, nullptr));
    expectNear(bToA, 0, 0, 1);
    expectNear(onB, 1, 0, 0.5f);
    ASSERT_TRUE(overlapSphereBox(shape(CollSphere, {0, 0, -1, 1}, 0.5f), box, &onB, nullptr, &bToA, nullptr));
    expectNear(bToA, 0, 0, -1);
}

TEST_F(ShapeOverlap, RotatedBoxesAreOriented) {
    CollisionShape box = shape(CollBox, {0, 0, 0, 1}, 4, 1, 1);
    rotateShape(box, {0, kPi / 2, 0, 0});
    // Turned about Y, the long edge lies along Z.
    EXPECT_TRUE(overlaps(shape(CollSphere, {0, 0, 2.2f, 1}, 0.5f), box));
    EXPECT_FALSE(overlaps(shape(CollSphere, {2.2f, 0, 0, 1}, 0.5f), box));
    // -0.0 is a rotation too: the pair goes through the oriented test and its snapped normals.
    CollisionShape negZero = shape(CollBox, {0, 0, 0, 1}, 2, 2, 2);
    negZero.rotation.w = -0.0f;
    Vector4 bToA, aToB;
    ASSERT_TRUE(testShapeOverlap(shape(CollBox, {1.5f, 0.4f, 0, 1}, 2, 2, 2), negZero, nullptr, nullptr,
                                 &bToA, &aToB));
    expectNear(bToA, 1, 0, 0);
    expectNear(aToB, -1, 0, 0);
}

TEST_F(ShapeOverlap, MovedSphereBecomesCapsuleFromThreshold) {
    const CollisionShape target = shape(CollSphere, {2.02f, 0, 0, 1}, 1);
    struct Case {
        float moved;
        bool expected;
    };
    for (const Case c : {Case{0.03f, false}, Case{0.04f, true}}) {
        CollisionShape mover = shape(CollSphere, {0, 0, 0, 1}, 1);
        mover.startPosition = {c.moved, 0, 0, 1};
        EXPECT_EQ(overlaps(mover, target), c.expected) << c.moved;
    }
    CollisionShape swept = shape(CollSweptSphere, {0, 0, 0, 1}, 1);
    swept.startPosition = {0, 0, 5, 1};
    EXPECT_TRUE(overlaps(swept, shape(CollSphere, {1.5f, 0, 4, 1}, 1)));
    EXPECT_FALSE(overlaps(swept, shape(CollSphere, {1.5f, 0, 8, 1}, 1)));
}

TEST_F(ShapeOverlap, SweepThroughThinBoxReportsEntryFace) {
    CollisionShape mover = shape(CollSphere, {5, 0, 0, 1}, 0.25f);
    mover.startPosition = {-5, 0, 0, 1};
    const CollisionShape wall = shape(CollBox, {0, 0, 0, 1}, 0.2f, 4, 4);
    Vector4 onB, bToA;
    ASSERT_TRUE(testShapeOverlap(mover, wall, &onB, nullptr, &bToA, nullptr));
    expectNear(bToA, -1, 0, 0);
    expectNear(onB, -0.1f, 0, 0);
}

TEST(ShapeSegment, SegmentAgainstBox) {
    CollisionShape box = shape(CollBox, {10, 0, 0, 1}, 2, 2, 2);
    struct Case {
        Vector4 start, end;
        bool hit;
        Vector4 point, normal;
    };
    const Case cases[] = {
        {{0, 0, 0, 1}, {20, 0, 0, 1}, true, {9, 0, 0, 1}, {-1, 0, 0, 0}},
        {{10, 5, 0, 1}, {10, -5, 0, 1}, true, {10, 1, 0, 1}, {0, 1, 0, 0}},
        {{20, 0, 0, 1}, {0, 0, 0, 1}, true, {11, 0, 0, 1}, {1, 0, 0, 0}},
        {{0, 0, 0, 1}, {8.9f, 0, 0, 1}, false, {}, {}},
        {{0, 1.5f, 0, 1}, {20, 1.5f, 0, 1}, false, {}, {}},
        {{-50, 0, 0, 1}, {-40, 0, 0, 1}, false, {}, {}},
        // Starting inside, no face is entered.
        {{10, 0, 0, 1}, {10.5f, 0, 0, 1}, false, {}, {}},
    };
    for (const Case& c : cases) {
        Vector4 point, normal;
        EXPECT_EQ(intersectSegmentBox(box, c.start, c.end, &point, &normal), c.hit);
        if (c.hit) {
            expectNear(point, c.point.x, c.point.y, c.point.z);
            expectNear(normal, c.normal.x, c.normal.y, c.normal.z);
        }
    }
    // Turned a quarter about Z, the box's +X face faces +Y in the world.
    rotateShape(box, {0, 0, kPi / 2, 0});
    box.size[0] = 4;
    Vector4 point, normal;
    ASSERT_TRUE(intersectSegmentBox(box, {10, 5, 0, 1}, {10, -5, 0, 1}, &point, &normal));
    expectNear(point, 10, 2, 0);
    expectNear(normal, 0, 1, 0);
    EXPECT_EQ(segmentTest(CollSphere), nullptr);
    EXPECT_NE(segmentTest(CollOrientedBox), nullptr);
}

TEST(ShapeSegment, ClosestPoints) {
    struct Case {
        Vector4 p, s, e;
        float distanceSq;
        Vector4 closest;
    };
    const Case cases[] = {
        {{1, 1, 0, 1}, {0, 0, 0, 1}, {2, 0, 0, 1}, 1, {1, 0, 0, 1}},
        {{-1, 0, 0, 1}, {0, 0, 0, 1}, {2, 0, 0, 1}, 1, {0, 0, 0, 1}},
        {{5, 0, 0, 1}, {0, 0, 0, 1}, {2, 0, 0, 1}, 9, {2, 0, 0, 1}},
        // A degenerate segment is its start.
        {{1, 0, 0, 1}, {0, 0, 0, 1}, {0.00005f, 0, 0, 1}, 1, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        Vector4 closest;
        EXPECT_NEAR(closestPointOnSegment(c.p, c.s, c.e, &closest), c.distanceSq, 1e-5f);
        expectNear(closest, c.closest.x, c.closest.y, c.closest.z);
    }
    Vector4 onP, onQ;
    EXPECT_NEAR(closestPointsOfSegments({0, 0, 0, 1}, {2, 0, 0, 1}, {1, -1, 1, 1}, {1, 1, 1, 1}, &onP, &onQ),
                1, 1e-5f);
    expectNear(onP, 1, 0, 0);
    expectNear(onQ, 1, 0, 1);
    EXPECT_NEAR(closestPointsOfSegments({0, 0, 0, 1}, {0, 0, 0, 1}, {3, 0, 0, 1}, {3, 0, 0, 1}, &onP, &onQ),
                9, 1e-5f);
    float lo = 0, hi = 0;
    EXPECT_TRUE(overlapIntervals(3, 1, 2, 5, &lo, &hi));
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 3);
    EXPECT_FALSE(overlapIntervals(0, 1, 1.5f, 2, nullptr, nullptr));
}

TEST(ShapeRotation, AxesFollowTheStatedOrder) {
    Vector4 v;
    Xellib::transformDirection(v, rotationMatrixXZY({kPi / 2, 0, 0, 0}), {0, 1, 0, 0});
    expectNear(v, 0, 0, 1);
    Xellib::transformDirection(v, rotationMatrixXZY({0, kPi / 2, 0, 0}), {0, 0, 1, 0});
    expectNear(v, 1, 0, 0);
    // X first, then Y: (0,1,0) -> (0,0,1) -> (1,0,0).
    Xellib::transformDirection(v, rotationMatrixXZY({kPi / 2, kPi / 2, 0, 0}), {0, 1, 0, 0});
    expectNear(v, 1, 0, 0);
    // Z first, then X: (1,0,0) -> (0,1,0) -> (0,0,1).
    Xellib::transformDirection(v, rotationMatrixZXY({kPi / 2, 0, kPi / 2, 0}), {1, 0, 0, 0});
    expectNear(v, 0, 0, 1);
    Xellib::transformDirection(v, axisAngleMatrix(kPi / 2, {0, 1, 0, 0}), {0, 0, 1, 0});
    expectNear(v, 1, 0, 0);
    Xellib::transformDirection(v, axisAngleMatrix(1.0f, {0, 0, 0, 0}), {0, 0, 1, 0});
    expectNear(v, 0, 0, 1);
}

TEST(ShapeGrid, CellsFromTheStartingCellSize) {
    EXPECT_NEAR(collisionGridLimit, 3.5355339f, 1e-6f);
    EXPECT_EQ(collisionGridCellSize, 5.0f);
    struct Case {
        float x;
        std::int32_t cell;
    };
    for (const Case c : {Case{7, 2}, Case{-7, -1}, Case{0, 0}, Case{5, 2}}) {
        CollisionShape s = shape(CollSphere, {c.x, 0, 0, 1}, 1);
        updateGridCell(s);
        EXPECT_EQ(s.inGrid, 1) << c.x;
        EXPECT_EQ(s.gridCell[0], c.cell) << c.x;
        EXPECT_EQ(s.gridCellSum, std::abs(c.cell)) << c.x;
    }
    // Too big for its limit, or moved farther than the limit allows.
    CollisionShape big = shape(CollBox, {0, 0, 0, 1}, 4, 1, 1);
    updateGridCell(big);
    EXPECT_EQ(big.inGrid, 0);
    CollisionShape fast = shape(CollSphere, {0, 0, 0, 1}, 1);
    fast.startPosition = {3.5f, 0, 0, 1};
    updateGridCell(fast);
    EXPECT_EQ(fast.inGrid, 0);
    CollisionShape poly = shape(CollPolyData, {0, 0, 0, 1}, 0);
    updateGridCell(poly);
    EXPECT_EQ(poly.inGrid, 0);
    // No cell an int cannot hold.
    for (const float x : {std::nanf(""), 1e30f, -1e30f}) {
        CollisionShape lost = shape(CollSphere, {x, 0, 0, 1}, 1);
        updateGridCell(lost);
        EXPECT_EQ(lost.inGrid, 0) << x;
    }
}

TEST(ShapeGrid, FilterRejectsFarCellsOnlyWhileOn) {
    CollisionShape a = shape(CollSphere, {1, 0, 0, 1}, 1);
    CollisionShape b = shape(CollCapsule, {11, 0, 0, 1}, 1, 2);
    updateGridCell(a);
    updateGridCell(b);
    // Cells 1 and 3 lie two apart; the shapes are far apart anyway.
    EXPECT_FALSE(overlaps(a, b));
    b.position.x = 2.5f;
    updateGridCell(b);
    EXPECT_TRUE(overlaps(a, b));
    collisionGridCellSize = 0.0f;
    updateGridCell(a);
    EXPECT_EQ(a.inGrid, 0);
    // A stale cell on one side is ignored when the other is out of the grid.
    b.gridCell[0] = 40;
    EXPECT_TRUE(overlaps(a, b));
}

// The early rejections (path spheres, grid cells before the sweep correction) must agree with the
// full test for every pair: shapes of every kind, turned, scaled (also negatively), resting or
// moving, placed around the distance where they start to touch, with the grid off and on.
TEST(ShapeReach, EarlyRejectionsNeverDropAContact) {
    std::mt19937 random(26);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto between = [&](float low, float high) { return low + (high - low) * unit(random); };
    const auto direction = [&] {
        const float z = between(-1.0f, 1.0f), a = between(0.0f, 2.0f * kPi), r = std::sqrt(1.0f - z * z);
        return Vector4{r * std::cos(a), z, r * std::sin(a), 0.0f};
    };
    const auto makeShape = [&](const Vector4& at) {
        const int form = static_cast<int>(unit(random) * 8.0f) % 8;
        const std::int32_t kinds[8] = {CollSphere, CollCapsule, CollFan,         CollBox,
                                       CollBox,    CollSphere,  CollSweptSphere, CollCapsule};
        CollisionShape s =
            shape(kinds[form], at, between(0.1f, 1.5f), between(0.1f, 4.0f), between(0.5f, 7.0f));
        s.startPosition = at;
        if (form == 4 || form == 1 || form == 2 || form == 7) {
            rotateShape(s, {between(-3, 3), between(-3, 3), between(-3, 3), 1});
        }
        if (unit(random) < 0.3f) {
            s.scale = {between(-2, 2), between(-2, 2), between(-2, 2), 1};
        }
        if (form >= 5) {
            // Moving: the start lies up to 3 behind.
            const Vector4 d = direction();
            const float back = between(0.0f, 3.0f);
            s.startPosition = {at.x - d.x * back, at.y - d.y * back, at.z - d.z * back, 1};
        }
        if (unit(random) < 0.1f) {
            s.startPosition.w = -1.0f;
        }
        return s;
    };
    int rejected = 0, touching = 0;
    for (int i = 0; i < 40000; ++i) {
        const bool grid = i % 2 == 0;
        collisionGridCellSize = grid ? 5.0f : 0.0f;
        collisionGridLimit = grid ? 3.5355339f : 0.0f;
        CollisionShape a = makeShape({between(-20, 20), between(-20, 20), between(-20, 20), 1});
        const Vector4 d = direction();
        const float apart = between(0.0f, 9.0f);
        CollisionShape b = makeShape(
            {a.position.x + d.x * apart, a.position.y + d.y * apart, a.position.z + d.z * apart, 1});
        updateGridCell(a);
        updateGridCell(b);
        const bool full = overlapCorrectedShapes(a, b, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(overlaps(a, b), full) << "pair " << i << " kinds " << a.kind << ", " << b.kind;
        if (shapesApart(shapeReachOf(a), shapeReachOf(b))) {
            ++rejected;
            ASSERT_FALSE(full) << "pair " << i;
        }
        touching += full ? 1 : 0;
    }
    // Both sides of the boundary were tried.
    EXPECT_GT(rejected, 5000);
    EXPECT_GT(touching, 5000);
}

TEST(ShapeReach, NaNAndShapesWithoutPairTestsAreNeverRejectedEarly) {
    CollisionShape box = shape(CollBox, {0, 0, 0, 1}, 1, 1, 1);
    CollisionShape swept = shape(CollSweptSphere, {50, 0, 0, 1}, 0.5f);
    swept.startPosition = {std::nanf(""), 0, 0, 1};
    EXPECT_FALSE(shapesApart(shapeReachOf(box), shapeReachOf(swept)));
    EXPECT_EQ(overlaps(box, swept), overlapCorrectedShapes(box, swept, nullptr, nullptr, nullptr, nullptr));
    const CollisionShape none = shape(CollNone, {90, 0, 0, 1}, 0);
    const CollisionShape poly = shape(CollPolyData, {90, 0, 0, 1}, 0);
    EXPECT_FALSE(shapesApart(shapeReachOf(box), shapeReachOf(none)));
    EXPECT_FALSE(shapesApart(shapeReachOf(poly), shapeReachOf(box)));
}
