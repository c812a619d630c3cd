#pragma once

#include "Runtime/Private/Obj/CollisionShape.h"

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
