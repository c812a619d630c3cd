#include "Xellib/Source/Graphic/Qmd/Quaternion.h"

#include <cmath>
#include <stdexcept>

namespace Xellib {

Vector4 matrixToQuaternion(const Matrix44& matrix) {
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
        throw std::runtime_error(
            "ArithmeticException : convert error for matrix to quaternion. matrix is erroneous.");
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
        return {v, a, b, c};
    case 1:
        return {a, v, d, e};
    case 2:
        return {b, d, v, f};
    default:
        return {c, e, f, v};
    }
}

void quaternionToMatrix(Matrix44& out, const Vector4& q) {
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

Vector4 slerp(const Vector4& from, const Vector4& b, float t) {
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

void normalizeAxes(Matrix44& out, const Matrix44& m) {
    Matrix44 result;
    for (int c = 0; c < 3; ++c) {
        const float length = std::sqrt(m.m[0][c] * m.m[0][c] + m.m[1][c] * m.m[1][c] + m.m[2][c] * m.m[2][c]);
        for (int r = 0; r < 3; ++r) {
            result.m[r][c] = m.m[r][c] / length;
        }
    }
    for (int r = 0; r < 3; ++r) {
        result.m[r][3] = m.m[r][3];
    }
    out = result;
}

} // namespace Xellib
