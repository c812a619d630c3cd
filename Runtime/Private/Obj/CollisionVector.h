#pragma once

#include "Xellib/Source/System/VectorMath.h"

// Three-component vector arithmetic shared by the collision code; w is carried from the first
// operand. Any thread.
namespace XelEngine::Component::CollisionVector {

using Xellib::Matrix44;
using Xellib::Vector4;

inline Vector4 add(const Vector4& a, const Vector4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w};
}
inline Vector4 sub(const Vector4& a, const Vector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w};
}
inline Vector4 mul(const Vector4& a, float s) {
    return {a.x * s, a.y * s, a.z * s, a.w};
}
inline Vector4 neg(const Vector4& a) {
    return {-a.x, -a.y, -a.z, a.w};
}
inline float dot(const Vector4& a, const Vector4& b) {
    return Xellib::dot3(a, b);
}
inline float lengthSq(const Vector4& a) {
    return dot(a, a);
}
inline Vector4 cross(const Vector4& a, const Vector4& b) {
    return Xellib::cross3(a, b);
}
// A zero vector stays zero.
inline Vector4 normalized(const Vector4& a) {
    return Xellib::normalized3(a);
}
inline Vector4 rotate(const Matrix44& m, const Vector4& v) {
    Vector4 out;
    Xellib::transformDirection(out, m, v);
    return out;
}
inline Vector4 transform(const Matrix44& m, const Vector4& v) {
    Vector4 out;
    Xellib::transformVector4(out, m, v);
    return out;
}

} // namespace XelEngine::Component::CollisionVector
