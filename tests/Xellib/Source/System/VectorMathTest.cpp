#include "Xellib/Source/System/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using Xellib::Matrix44;
using Xellib::Vector4;

void expectRow(const Matrix44& m, int row, float a, float b, float c, float d, float tolerance = 1e-4f) {
    EXPECT_NEAR(m.m[row][0], a, tolerance) << "row " << row;
    EXPECT_NEAR(m.m[row][1], b, tolerance) << "row " << row;
    EXPECT_NEAR(m.m[row][2], c, tolerance) << "row " << row;
    EXPECT_NEAR(m.m[row][3], d, tolerance) << "row " << row;
}

Matrix44 translation(float x, float y, float z) {
    Matrix44 m = Matrix44::identity();
    m.m[0][3] = x;
    m.m[1][3] = y;
    m.m[2][3] = z;
    return m;
}

TEST(VectorMath, EulerAnglesApplyXThenYThenZ) {
    Matrix44 m;
    Xellib::eulerToMatrix(m, Vector4{0.3f, 0.5f, 0.7f, 0.0f});
    expectRow(m, 0, 0.6712f, -0.5071f, 0.5407f, 0.0f);
    expectRow(m, 2, -0.4794f, 0.2593f, 0.8384f, 0.0f);
    expectRow(m, 3, 0.0f, 0.0f, 0.0f, 1.0f);

    // Column vectors: a quarter turn about z takes x to y (right-handed).
    Xellib::eulerToMatrix(m, Vector4{0.0f, 0.0f, 1.5707964f, 0.0f});
    Vector4 turned;
    Xellib::transformVector4(turned, m, Vector4{1.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
    EXPECT_NEAR(turned.w, 1.0f, 1e-6f);
}

TEST(VectorMath, TheWrittenOutEulerMatrixIsTheProductOfItsThreeTurns) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-7.0f, 7.0f);
    for (int n = 0; n < 2000; ++n) {
        Vector4 a{angle(random), angle(random), angle(random), 0.0f};
        if (n % 4 == 0) {
            a.y = 0.0f; // zero angles make the products add exact zeros
        }
        const float cx = std::cos(a.x), sx = std::sin(a.x);
        const float cy = std::cos(a.y), sy = std::sin(a.y);
        const float cz = std::cos(a.z), sz = std::sin(a.z);
        Matrix44 rx = Matrix44::identity(), ry = Matrix44::identity(), rz = Matrix44::identity();
        rx.m[1][1] = cx, rx.m[1][2] = -sx, rx.m[2][1] = sx, rx.m[2][2] = cx;
        ry.m[0][0] = cy, ry.m[0][2] = sy, ry.m[2][0] = -sy, ry.m[2][2] = cy;
        rz.m[0][0] = cz, rz.m[0][1] = -sz, rz.m[1][0] = sz, rz.m[1][1] = cz;
        Matrix44 plain;
        Xellib::multiplyMatrix(plain, rz, ry);
        Xellib::multiplyMatrix(plain, plain, rx);
        Matrix44 m;
        Xellib::eulerToMatrix(m, a);
        for (int i = 0; i < 16; ++i) {
            ASSERT_EQ(m.m[i / 4][i % 4], plain.m[i / 4][i % 4]) << "entry " << i << " of case " << n;
        }
    }
}

TEST(VectorMath, ProductAppliesTheRightOperandFirst) {
    Matrix44 rotate;
    Xellib::eulerToMatrix(rotate, Vector4{0.0f, 0.0f, 1.5707964f, 0.0f});
    Matrix44 moveThenRotate;
    Xellib::multiplyMatrix(moveThenRotate, rotate, translation(1.0f, 0.0f, 0.0f));
    Vector4 point;
    Xellib::transformVector4(point, moveThenRotate, Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_NEAR(point.x, 0.0f, 1e-6f);
    EXPECT_NEAR(point.y, 1.0f, 1e-6f);

    // Directions ignore the translation column.
    Vector4 direction;
    Xellib::transformDirection(direction, translation(5.0f, 6.0f, 7.0f), Vector4{1.0f, 2.0f, 3.0f, 9.0f});
    EXPECT_FLOAT_EQ(direction.x, 1.0f);
    EXPECT_FLOAT_EQ(direction.z, 3.0f);
    EXPECT_FLOAT_EQ(direction.w, 0.0f);

    // out may alias an operand.
    Matrix44 a = translation(1.0f, 2.0f, 3.0f);
    Xellib::multiplyMatrix(a, a, a);
    expectRow(a, 0, 1.0f, 0.0f, 0.0f, 2.0f);
    expectRow(a, 2, 0.0f, 0.0f, 1.0f, 6.0f);
}

TEST(VectorMath, InverseUndoesTheMatrix) {
    Matrix44 rotate;
    Xellib::eulerToMatrix(rotate, Vector4{0.3f, -1.1f, 2.0f, 0.0f});
    Matrix44 m;
    Xellib::multiplyMatrix(m, translation(4.0f, -2.0f, 7.5f), rotate);
    Xellib::scaleMatrix(m, m, Vector4{2.0f, 0.5f, 3.0f, 1.0f});
    Matrix44 inverse;
    Xellib::invertMatrix(inverse, m);
    Matrix44 product;
    Xellib::multiplyMatrix(product, m, inverse);
    const Matrix44 identity = Matrix44::identity();
    for (int row = 0; row < 4; ++row) {
        expectRow(product, row, identity.m[row][0], identity.m[row][1], identity.m[row][2],
                  identity.m[row][3]);
    }
    Xellib::invertMatrix(m, m);
    for (int row = 0; row < 4; ++row) {
        expectRow(m, row, inverse.m[row][0], inverse.m[row][1], inverse.m[row][2], inverse.m[row][3], 1e-6f);
    }

    Matrix44 singular;
    Xellib::invertMatrix(singular, Matrix44{});
    EXPECT_FALSE(std::isfinite(singular.m[0][0]));
}

TEST(VectorMath, ScaleRowsAndReadColumnLengths) {
    Matrix44 rotate;
    Xellib::eulerToMatrix(rotate, Vector4{0.4f, 0.2f, -0.9f, 0.0f});
    Matrix44 scaled;
    Xellib::scaleMatrix(scaled, translation(1.0f, 2.0f, 3.0f), Vector4{2.0f, 3.0f, 4.0f, 9.0f});
    expectRow(scaled, 0, 2.0f, 0.0f, 0.0f, 2.0f);
    expectRow(scaled, 2, 0.0f, 0.0f, 4.0f, 12.0f);
    expectRow(scaled, 3, 0.0f, 0.0f, 0.0f, 1.0f);

    // Scale on the right of a rotation shows in the column lengths.
    Matrix44 diagonal = Matrix44::identity();
    diagonal.m[0][0] = 2.0f;
    diagonal.m[1][1] = 3.0f;
    diagonal.m[2][2] = 4.0f;
    Matrix44 m;
    Xellib::multiplyMatrix(m, rotate, diagonal);
    Vector4 scale;
    Xellib::getMatrixScale(scale, m);
    EXPECT_NEAR(scale.x, 2.0f, 1e-5f);
    EXPECT_NEAR(scale.y, 3.0f, 1e-5f);
    EXPECT_NEAR(scale.z, 4.0f, 1e-5f);
    EXPECT_FLOAT_EQ(scale.w, 1.0f);
}

TEST(VectorMath, NormaliseAndNaNChecks) {
    Vector4 out;
    Xellib::normalizeVector3(out, Vector4{3.0f, 0.0f, 4.0f, 7.0f});
    EXPECT_FLOAT_EQ(out.x, 0.6f);
    EXPECT_FLOAT_EQ(out.z, 0.8f);
    EXPECT_FLOAT_EQ(out.w, 7.0f);
    Xellib::normalizeVector3(out, Vector4{0.0f, 0.0f, 0.0f, 5.0f});
    EXPECT_FLOAT_EQ(out.w, 5.0f);
    EXPECT_FLOAT_EQ(out.x, 0.0f);

    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Xellib::isVectorNaN(Vector4{inf, 0.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(Xellib::isVectorNaN(Vector4{0.0f, 0.0f, 0.0f, nan}));
    EXPECT_TRUE(Xellib::isVectorNaN(Vector4{0.0f, nan, 0.0f, 0.0f}));
}

TEST(VectorMath, PrintToStdoutCountsCharacters) {
    ::testing::internal::CaptureStdout();
    const int count = printToStdout("%s %d\n", "frame", 42);
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "frame 42\n");
    EXPECT_EQ(count, 9);
}

} // namespace
