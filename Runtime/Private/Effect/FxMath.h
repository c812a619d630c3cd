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

// A particle quad's Local := outer x translation(p) x world x R x S (x facing), made per particle straight
// from its parts, and the inverse from the same parts (transposed rotation, inverse scale): a quad costs
// one 3x3 product each way instead of four matrix products and a general inverse. What stays the same
// over a draw (outer x world, its inverse, the facing turn's inverse) is made once. Outer and world
// matrices that are not affine take the general product and inverse.
class QuadPlacement {
public:
    // facing: the camera turn applied last, or null.
    QuadPlacement(const Xellib::Matrix44& outer, const Xellib::Matrix44& world,
                  const Xellib::Matrix44* facing);
    // rotation: a pure rotation (eulerRotation of the particle's angles); size: (sx, sy, sz).
    void place(const Xellib::Vector4& p, const Xellib::Matrix44& rotation, const Xellib::Vector4& size,
               Xellib::Matrix44& local, Xellib::Matrix44& inverse) const;

private:
    Xellib::Matrix44 _outer, _world, _outerWorld, _outerWorldInverse, _facing, _facingInverse;
    bool _affine;
    bool _turned;
};
// The Catmull-Rom point of the segment p1 -> p2 at t.
void splinePoint(Vector3f& out, const Vector3f& p0, const Vector3f& p1, const Vector3f& p2,
                 const Vector3f& p3, float t);
// count points per segment; out needs room for (n - 1) * count + 1 points (count + 1 for two points).
std::int32_t splinePolyline(Vector3f* out, const Vector3f* points, std::int32_t n, std::int32_t count);

} // namespace Fx
