/*
 * Checks the camera's matrix builders and point interpolation against values worked out by hand.
 * Matrices are read as m[row][column], with translation in the last column.
 */
#include "Game/Camera/CameraMath.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using Xellib::Matrix44;
using Xellib::Vector4;

using Rows = std::array<std::array<float, 4>, 4>;

void expectRows(const Matrix44& m, const Rows& rows) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(m.m[r][c], rows[r][c], 1e-6f) << "row " << r << " column " << c;
        }
    }
}

TEST(CameraMath, LookAtFromTheZAxis) {
    Matrix44 view;
    MakeLookAtMatrix(view, {0, 0, 5, 1}, {0, 0, 0, 1}, {0, 1, 0, 0});
    // The eye's axes match the world's, so only the shift remains: the origin lands at z = -5, in
    // front of a camera looking down -z.
    expectRows(view, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -5}, {0, 0, 0, 1}}});
}

TEST(CameraMath, RotationsTurnEachPlaneCounterClockwise) {
    const float a = 0.5f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    struct Case {
        const char* name;
        void (*make)(Matrix44&, float);
        Rows rows;
    };
    const Case cases[] = {
        {"x", &MakeRotationX, {{{1, 0, 0, 0}, {0, c, -s, 0}, {0, s, c, 0}, {0, 0, 0, 1}}}},
        {"y", &MakeRotationY, {{{c, 0, s, 0}, {0, 1, 0, 0}, {-s, 0, c, 0}, {0, 0, 0, 1}}}},
        {"z", &MakeRotationZ, {{{c, -s, 0, 0}, {s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Matrix44 m;
        test.make(m, a);
        expectRows(m, test.rows);
    }
}

TEST(CameraMath, LerpPointKeepsTheFirstW) {
    Vector4 out;
    // A quarter of the way gives 0 + 2.5, 2 + 0.5 and 4 - 1. Blending w as well would give 6, not
    // 7.
    LerpPoint(out, {0, 2, 4, 7}, {10, 4, 0, 3}, 0.25f);
    EXPECT_FLOAT_EQ(out.x, 2.5f);
    EXPECT_FLOAT_EQ(out.y, 2.5f);
    EXPECT_FLOAT_EQ(out.z, 3.0f);
    EXPECT_EQ(out.w, 7.0f);
}

} // namespace
