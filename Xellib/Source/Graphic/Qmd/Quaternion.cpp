/*
 * Converts a rotation matrix to a quaternion, throwing on failure, and strips scale from a
 * matrix's axes.
 */
#include "Xellib/Source/Graphic/Qmd/Quaternion.h"

#include <cmath>
#include <stdexcept>

namespace Xellib {

Vector4 matrixToQuaternion(const Matrix44& matrix) {
    Vector4 q;
    if (!quaternionOfRotation(matrix, q)) {
        throw std::runtime_error(
            "ArithmeticException : convert error for matrix to quaternion. matrix is erroneous.");
    }
    return q;
}

void normalizeAxes(Matrix44& out, const Matrix44& m) {
    // Built separately so that out may be the same matrix as m.
    Matrix44 result;
    for (int c = 0; c < 3; ++c) {
        // A column (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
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
