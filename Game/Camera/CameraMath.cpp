#include "Game/Camera/CameraMath.h"

#include "Xellib/Source/Graphic/Camera.h"

#include <cmath>

using Xellib::Matrix44;
using Xellib::Vector4;

void MakeLookAtMatrix(Matrix44& out, const Vector4& eye, const Vector4& target, const Vector4& up) {
    out = Xellib::lookAtMatrix(eye, target, up);
}

void LerpPoint(Vector4& out, const Vector4& a, const Vector4& b, float t) {
    const float s = 1.0f - t;
    out = Vector4{a.x * s + b.x * t, a.y * s + b.y * t, a.z * s + b.z * t, a.w};
}

namespace {

// The rotation turning axis i towards axis j by angle: rows i and j hold (cos, -sin) and (sin, cos).
Matrix44 planeRotation(int i, int j, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix44 m = Matrix44::identity();
    m.m[i][i] = c;
    m.m[i][j] = -s;
    m.m[j][i] = s;
    m.m[j][j] = c;
    return m;
}

} // namespace

void MakeRotationX(Matrix44& out, float angle) {
    out = planeRotation(1, 2, angle);
}

void MakeRotationY(Matrix44& out, float angle) {
    out = planeRotation(2, 0, angle);
}

void MakeRotationZ(Matrix44& out, float angle) {
    out = planeRotation(0, 1, angle);
}
