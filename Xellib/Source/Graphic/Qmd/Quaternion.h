#pragma once

#include "Xellib/Source/System/VectorMath.h"

#include <cmath>

// Quaternions are (x, y, z, w) in a Vector4; matrices are row-major with column vectors.
// Threads: all of these are pure functions, callable from any thread.
namespace Xellib {

// The conversion of matrixToQuaternion without the throw: false where it throws. Inline, so that a
// per-node caller (the pose blend) pays no call and no unwinding tables.
[[gnu::always_inline]] inline bool quaternionOfRotation(const Matrix44& matrix, Vector4& q) noexcept {
    const auto& m = matrix.m;
    const float candidates[4] = {
        m[0][0] - m[1][1] - m[2][2] + 1.0f,
        m[1][1] - m[0][0] - m[2][2] + 1.0f,
        m[2][2] - (m[0][0] + m[1][1]) + 1.0f,
        m[0][0] + m[1][1] + m[2][2] + 1.0f,
    };
    int largest = 0;
    for (int i = 1; i < 4; ++i) {
        if (candidates[i] > candidates[largest]) {
            largest = i;
        }
    }
    if (candidates[largest] < 0.0f) {
        return false;
    }
    const float v = 0.5f * std::sqrt(candidates[largest]);
    const float k = 0.25f / v;
    const float a = (m[0][1] + m[1][0]) * k;
    const float b = (m[0][2] + m[2][0]) * k;
    const float c = (m[2][1] - m[1][2]) * k;
    const float d = (m[2][1] + m[1][2]) * k;
    const float e = (m[0][2] - m[2][0]) * k;
    const float f = (m[1][0] - m[0][1]) * k;
    switch (largest) {
    case 0:
        q = {v, a, b, c};
        break;
    case 1:
        q = {a, v, d, e};
        break;
    case 2:
        q = {b, d, v, f};
        break;
    default:
        q = {c, e, f, v};
        break;
    }
    return true;
}

// The rotation of the upper 3x3 of m. Throws std::runtime_error when no candidate is usable; a finite
// matrix never gets there (the four candidates sum to 4), NaN input gives a NaN quaternion instead.
Vector4 matrixToQuaternion(const Matrix44& m);

// The rotation matrix of q, no translation, m33 = 1.
[[gnu::always_inline]] inline void quaternionToMatrix(Matrix44& out, const Vector4& q) noexcept {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    out = Matrix44{};
    out.m[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    out.m[0][1] = 2.0f * x * y - 2.0f * w * z;
    out.m[0][2] = 2.0f * x * z + 2.0f * w * y;
    out.m[1][0] = 2.0f * x * y + 2.0f * w * z;
    out.m[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    out.m[1][2] = 2.0f * y * z - 2.0f * w * x;
    out.m[2][0] = 2.0f * x * z - 2.0f * w * y;
    out.m[2][1] = 2.0f * y * z + 2.0f * w * x;
    out.m[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;
    out.m[3][3] = 1.0f;
}

// The shorter way from a to b (a is negated when the two point apart); not renormalised.
[[gnu::always_inline]] inline Vector4 slerp(const Vector4& from, const Vector4& b, float t) noexcept {
    Vector4 a = from;
    const float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (d < 0.0f) {
        a = Vector4{-a.x, -a.y, -a.z, -a.w};
    }
    const float c = std::fabs(d);
    float wa;
    float wb;
    if (c < 0.9999f) {
        const float theta = std::acos(c);
        const float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    } else {
        wa = 1.0f - t;
        wb = t;
    }
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

// Each of the first three columns divided by its length; the translation kept; the bottom row all zero.
void normalizeAxes(Matrix44& out, const Matrix44& m);

} // namespace Xellib
