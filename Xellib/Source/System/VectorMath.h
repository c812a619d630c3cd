#pragma once

namespace Xellib {

struct alignas(16) Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// Row by row (m[row][column]); matrices act on column vectors, so a product A * B applies B first.
struct alignas(16) Matrix44 {
    float m[4][4] = {};

    static Matrix44 identity() {
        Matrix44 result;
        for (int i = 0; i < 4; ++i) {
            result.m[i][i] = 1.0f;
        }
        return result;
    }
};

// The three-component products; the cross product's w is 0. Any thread.
inline float dot3(const Vector4& a, const Vector4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector4 cross3(const Vector4& a, const Vector4& b) {
    return Vector4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// w is kept; a zero vector stays as it is.
void normalizeVector3(Vector4& out, const Vector4& in);
inline Vector4 normalized3(const Vector4& v) {
    Vector4 out;
    normalizeVector3(out, v);
    return out;
}
// No test for a zero determinant: a singular matrix gives infinities or NaNs. out may be in.
void invertMatrix(Matrix44& out, const Matrix44& in);
// Entry (i, j) of a times b: the one sum multiplyMatrix makes for it, in its order, so a caller that
// needs a single entry or column gets the same bits as the whole product.
inline float productEntry(const Matrix44& a, const Matrix44& b, int i, int j) {
    float sum = 0.0f;
    for (int k = 0; k < 4; ++k) {
        sum += a.m[i][k] * b.m[k][j];
    }
    return sum;
}
// out may be a or b.
void multiplyMatrix(Matrix44& out, const Matrix44& a, const Matrix44& b);
void transformDirection(Vector4& out, const Matrix44& m, const Vector4& v);
void transformVector4(Vector4& out, const Matrix44& m, const Vector4& v);
// Rz * Ry * Rx: x is applied first, then y, then z.
void eulerToMatrix(Matrix44& out, const Vector4& angles);
void scaleMatrix(Matrix44& out, const Matrix44& m, const Vector4& scale);
void getMatrixScale(Vector4& out, const Matrix44& m);
bool isVectorNaN(const Vector4& v);

} // namespace Xellib

// printf-style output to the standard output; returns the character count.
int printToStdout(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
