#pragma once
// The effect system's small numeric kit: random fractions and ranges, angle wrapping, point transforms and
// Catmull-Rom smoothing of polylines. Any thread; the random source is the standard library's rand().

#include <cstdint>

#include "Runtime/Private/Effect/EffectRecords.h"
#include "Xellib/Source/System/VectorMath.h"

namespace Fx {

// One of 0.00 ... 0.99, from the calling thread's own runtime generator (safe on every advancing thread).
float randomFraction();
// rand() of the calling thread's runtime generator (15 bits).
int randomInt();
// (x, y, z, 1) of three fractions; the first draw gives z, the second y, the third x.
Xellib::Vector4 randomVector();
Xellib::Vector4 randomRange(const Xellib::Vector4& lo, const Xellib::Vector4& hi);
Xellib::Vector4 randomRange(const Vector3f& lo, const Vector3f& hi);
Xellib::Vector4 wrapAngles(const Xellib::Vector4& v);
// Rz * Ry * Rx; T * Rz * Ry * Rx * S; Rz * Ry * Rx * S (angles in radians, column vectors).
Xellib::Matrix44 eulerRotation(const Vector3f& angles);
Xellib::Matrix44 composeTransform(const Vector3f& translation, const Vector3f& angles, const Vector3f& scale);
Xellib::Matrix44 composeRotationScale(const Vector3f& angles, const Vector3f& scale);
// Rows of m times (p.x, p.y, p.z, 1).
Xellib::Vector4 transformPoint(const Xellib::Matrix44& m, const Xellib::Vector4& p);
// The Catmull-Rom point of the segment p1 -> p2 at t.
void splinePoint(Vector3f& out, const Vector3f& p0, const Vector3f& p1, const Vector3f& p2,
                 const Vector3f& p3, float t);
// count points per segment; out needs room for (n - 1) * count + 1 points (count + 1 for two points).
std::int32_t splinePolyline(Vector3f* out, const Vector3f* points, std::int32_t n, std::int32_t count);

} // namespace Fx
