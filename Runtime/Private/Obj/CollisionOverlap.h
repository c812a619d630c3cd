#pragma once

#include "Runtime/Private/Obj/CollisionShape.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace XelEngine::Component {

using Xellib::Matrix44;
using Xellib::Vector4;

// Broad-phase grid; a cell size of 0 switches the grid filter off. Written only at start-up.
extern float collisionGridCellSize;
extern float collisionGridLimit;

// Every function here is pure and may be called from any thread. Null outputs are skipped.

// Outputs: contact point on B, contact point on A, direction B->A (A's push-out), direction A->B.
bool testShapeOverlap(const CollisionShape& a, const CollisionShape& b, Vector4* pointOnB, Vector4* pointOnA,
                      Vector4* dirBtoA, Vector4* dirAtoB);

// testShapeOverlap without its early rejections; the same result for every pair.
bool overlapCorrectedShapes(const CollisionShape& a, const CollisionShape& b, Vector4* pointOnB,
                            Vector4* pointOnA, Vector4* dirBtoA, Vector4* dirAtoB);

// What the early rejections of testShapeOverlap read of one shape, in 40 bytes: the sphere that
// holds the shape over this frame's path, and its grid cell where the sweep correction keeps it.
struct ShapeReach {
    float centre[3] = {0.0f, 0.0f, 0.0f};
    // This side's share of the distance at which a pair may touch, against a partner that is not a
    // box [0] and one that is [1], with room for rounding at these coordinates. Infinite for kinds
    // without pair tests and for NaN sizes, so such a side is never rejected by distance.
    float reach[2] = {kNoReach, kNoReach};
    std::int32_t gridCell[3] = {0, 0, 0};
    std::int32_t gridCellSum = 0;
    std::uint8_t inGrid = 0;
    std::uint8_t box = 0;

    static constexpr float kNoReach = std::numeric_limits<float>::infinity();
};
// Relies on rotationMatrix being a rotation, as the record defines it.
ShapeReach shapeReachOf(const CollisionShape& shape);

// Grid filter of shape records and reaches. Branch-free: which axis separates two cells is hard to
// predict.
template <typename Shape> bool gridApart(const Shape& first, const Shape& second) {
    const bool far = (std::abs(first.gridCellSum - second.gridCellSum) > 3) |
                     (std::abs(first.gridCell[0] - second.gridCell[0]) > 1) |
                     (std::abs(first.gridCell[1] - second.gridCell[1]) > 1) |
                     (std::abs(first.gridCell[2] - second.gridCell[2]) > 1);
    return (first.inGrid & second.inGrid & static_cast<std::uint8_t>(far)) != 0;
}

// True only when testShapeOverlap finds no contact for the two shapes: their path spheres are
// apart or the grid filter separates them. Inline: the pair pass calls it for every pair.
inline bool shapesApart(const ShapeReach& a, const ShapeReach& b) {
    const float reach = a.reach[b.box] + b.reach[a.box];
    const float dx = a.centre[0] - b.centre[0];
    const float dy = a.centre[1] - b.centre[1];
    const float dz = a.centre[2] - b.centre[2];
    // NaN anywhere rejects nothing, nor does an infinite reach. Most pairs of a pass are far apart,
    // so the branch is predicted and the grid is read only for the few near ones.
    if (dx * dx + dy * dy + dz * dz > reach * reach) {
        return true;
    }
    return gridApart(a, b);
}

// Pair tests: first.kind <= second.kind. Outputs: point on second, point on first, direction
// second->first, direction first->second.
using ShapePairTest = bool (*)(const CollisionShape& first, const CollisionShape& second,
                               Vector4* pointOnSecond, Vector4* pointOnFirst, Vector4* dirSecondToFirst,
                               Vector4* dirFirstToSecond);
bool overlapSphereSphere(const CollisionShape&, const CollisionShape&, Vector4*, Vector4*, Vector4*,
                         Vector4*);
bool overlapSphereCapsule(const CollisionShape&, const CollisionShape&, Vector4*, Vector4*, Vector4*,
                          Vector4*);
bool overlapCapsuleCapsule(const CollisionShape&, const CollisionShape&, Vector4*, Vector4*, Vector4*,
                           Vector4*);
bool overlapSphereFan(const CollisionShape&, const CollisionShape&, Vector4*, Vector4*, Vector4*, Vector4*);
bool overlapCapsuleFan(const CollisionShape&, const CollisionShape&, Vector4*, Vector4*, Vector4*, Vector4*);
bool overlapSphereBox(const CollisionShape&, const CollisionShape&, Vector4*, Vector4*, Vector4*, Vector4*);
bool overlapCapsuleBox(const CollisionShape&, const CollisionShape&, Vector4*, Vector4*, Vector4*, Vector4*);
bool overlapFanBox(const CollisionShape&, const CollisionShape&, Vector4*, Vector4*, Vector4*, Vector4*);
bool overlapFanFan(const CollisionShape&, const CollisionShape&, Vector4*, Vector4*, Vector4*, Vector4*);
bool overlapAlignedBoxes(const CollisionShape&, const CollisionShape&, Vector4*, Vector4*, Vector4*,
                         Vector4*);
bool overlapOrientedBoxes(const CollisionShape&, const CollisionShape&, Vector4*, Vector4*, Vector4*,
                          Vector4*);

// Null for a pair without a test.
ShapePairTest shapePairTest(std::int32_t lowerKind, std::int32_t higherKind);

using SegmentTest = bool (*)(const CollisionShape& shape, const Vector4& start, const Vector4& end,
                             Vector4* entryPoint, Vector4* faceNormal);
// Null for kinds without a segment test (all but the boxes).
SegmentTest segmentTest(std::int32_t kind);

// The segment start->end enters the box; the entry point and face normal are in world space.
bool intersectSegmentBox(const CollisionShape& box, const Vector4& start, const Vector4& end,
                         Vector4* entryPoint, Vector4* faceNormal);
bool intersectSegmentRectangle(const Vector4 (&corners)[4], const Vector4& normal, const Vector4& start,
                               const Vector4& end, Vector4* point);
// Squared distance from point to the segment; a segment of squared length <= 1e-8 is its start.
float closestPointOnSegment(const Vector4& point, const Vector4& segStart, const Vector4& segEnd,
                            Vector4* closest);
float closestPointsOfSegments(const Vector4& p0, const Vector4& p1, const Vector4& q0, const Vector4& q1,
                              Vector4* onP, Vector4* onQ);
bool sphereTouchesRectangle(const Vector4 (&corners)[4], const Vector4& centre, float radius,
                            Vector4* closest);
bool overlapIntervals(float a0, float a1, float b0, float b1, float* rangeMin, float* rangeMax);
bool hasMoved(const CollisionShape& shape);
// Fills gridCell, gridCellSum and inGrid.
void updateGridCell(CollisionShape& shape);

// Ry * Rz * Rx: x applied first, then z, then y.
Matrix44 rotationMatrixXZY(const Vector4& angles);
// Ry * Rx * Rz: z applied first, then x, then y.
Matrix44 rotationMatrixZXY(const Vector4& angles);
// Rotation by angle about a unit axis; a zero axis gives the identity.
Matrix44 axisAngleMatrix(float angle, const Vector4& axis);

} // namespace XelEngine::Component

namespace XelEngine {
// The names the component runtime knows them by.
inline constexpr auto& pointSegmentDistanceSq = Component::closestPointOnSegment;
inline constexpr auto& segmentSegmentDistanceSq = Component::closestPointsOfSegments;
} // namespace XelEngine
