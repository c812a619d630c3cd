#include "Xellib/Source/System/VectorMath.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace Xellib {

void normalizeVector3(Vector4& out, const Vector4& in) {
    const float sum = in.x * in.x + in.y * in.y + in.z * in.z;
    if (!(sum > 0.0f)) {
        out = in;
        return;
    }
    const float length = std::sqrt(sum);
    out = Vector4{in.x / length, in.y / length, in.z / length, in.w};
}

void invertMatrix(Matrix44& out, const Matrix44& in) {
    // Works on a copy so out may be in.
    const Matrix44 copy = in;
    const float(&m)[4][4] = copy.m;

    // 2x2 sub-determinants of the upper and lower row pairs.
    const float s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    const float s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    const float s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    const float s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    const float s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    const float s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    const float c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    const float c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    const float c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    const float c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    const float c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    const float c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];

    float r[4][4];
    r[0][0] = m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3;
    r[0][1] = -m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3;
    r[0][2] = m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3;
    r[0][3] = -m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3;
    r[1][0] = -m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1;
    r[1][1] = m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1;
    r[1][2] = -m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1;
    r[1][3] = m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1;
    r[2][0] = m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0;
    r[2][1] = -m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0;
    r[2][2] = m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0;
    r[2][3] = -m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0;
    r[3][0] = -m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0;
    r[3][1] = m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0;
    r[3][2] = -m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0;
    r[3][3] = m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0;

    // The first row against the first column of the adjugate.
    const float determinant = m[0][0] * r[0][0] + m[0][1] * r[1][0] + m[0][2] * r[2][0] + m[0][3] * r[3][0];
    const float inverse = 1.0f / determinant;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            out.m[i][j] = r[i][j] * inverse;
        }
    }
}

void multiplyMatrix(Matrix44& out, const Matrix44& a, const Matrix44& b) {
    Matrix44 result;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            result.m[i][j] = productEntry(a, b, i, j);
        }
    }
    out = result;
}

void transformDirection(Vector4& out, const Matrix44& m, const Vector4& v) {
    transformVector4(out, m, Vector4{v.x, v.y, v.z, 0.0f});
}

void transformVector4(Vector4& out, const Matrix44& m, const Vector4& v) {
    float r[4];
    for (int i = 0; i < 4; ++i) {
        r[i] = m.m[i][0] * v.x + m.m[i][1] * v.y + m.m[i][2] * v.z + m.m[i][3] * v.w;
    }
    out = Vector4{r[0], r[1], r[2], r[3]};
}

void eulerToMatrix(Matrix44& out, const Vector4& angles) {
    const float cx = std::cos(angles.x), sx = std::sin(angles.x);
    const float cy = std::cos(angles.y), sy = std::sin(angles.y);
    const float cz = std::cos(angles.z), sz = std::sin(angles.z);
    // Rz * Ry * Rx written out, each sum in the order the two products would make it.
    const float zy02 = cz * sy;
    const float zy12 = sz * sy;
    out = Matrix44::identity();
    out.m[0][0] = cz * cy;
    out.m[0][1] = -sz * cx + zy02 * sx;
    out.m[0][2] = -sz * -sx + zy02 * cx;
    out.m[1][0] = sz * cy;
    out.m[1][1] = cz * cx + zy12 * sx;
    out.m[1][2] = cz * -sx + zy12 * cx;
    out.m[2][0] = -sy;
    out.m[2][1] = cy * sx;
    out.m[2][2] = cy * cx;
}

void scaleMatrix(Matrix44& out, const Matrix44& m, const Vector4& scale) {
    Matrix44 diagonal = Matrix44::identity();
    diagonal.m[0][0] = scale.x;
    diagonal.m[1][1] = scale.y;
    diagonal.m[2][2] = scale.z;
    multiplyMatrix(out, diagonal, m);
}

void getMatrixScale(Vector4& out, const Matrix44& m) {
    float lengths[3];
    for (int column = 0; column < 3; ++column) {
        lengths[column] = std::sqrt(m.m[0][column] * m.m[0][column] + m.m[1][column] * m.m[1][column] +
                                    m.m[2][column] * m.m[2][column]);
    }
    out = Vector4{lengths[0], lengths[1], lengths[2], 1.0f};
}

bool isVectorNaN(const Vector4& v) {
    return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
}

} // namespace Xellib

int printToStdout(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int result = std::vprintf(format, arguments);
    va_end(arguments);
    return result;
}
