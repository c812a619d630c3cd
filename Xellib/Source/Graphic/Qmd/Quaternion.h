#pragma once

#include "Xellib/Source/System/VectorMath.h"

// Quaternions are (x, y, z, w) in a Vector4; matrices are row-major with column vectors.
namespace Xellib {

// The rotation of the upper 3x3 of m. Throws std::runtime_error when no candidate is usable; a finite
// matrix never gets there (the four candidates sum to 4), NaN input gives a NaN quaternion instead.
Vector4 matrixToQuaternion(const Matrix44& m);
// The rotation matrix of q, no translation, m33 = 1.
void quaternionToMatrix(Matrix44& out, const Vector4& q);
// The shorter way from a to b (a is negated when the two point apart); not renormalised.
Vector4 slerp(const Vector4& a, const Vector4& b, float t);
// Each of the first three columns divided by its length; the translation kept; the bottom row all zero.
void normalizeAxes(Matrix44& out, const Matrix44& m);

} // namespace Xellib
