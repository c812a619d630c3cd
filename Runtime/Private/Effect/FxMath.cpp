/*
 * Supplies the arithmetic behind the effects: keyed curves, random values, rotation and scale
 * matrices, quad placement and spline points. Matrices act on column vectors, with the translation
 * in the fourth column. QuadPlacement does the work common to many quads once in its constructor,
 * and place then builds a matrix and its inverse per quad. The random helpers draw on one shared
 * generator, so the order of calls decides which value each caller gets.
 */
#include "Runtime/Private/Effect/FxMath.h"

#include <cmath>
#include <cstring>

#include "Platform/Rand.h"
#include "Xellib/Source/System/WrapAngle.h"

namespace Fx {

// Interpolates linearly between the two keys around t and holds the end values outside them; keys
// have to be in ascending time. With keys (0, 0), (0.5, 10) and (1, 20), t = 0.25 gives 0 + 0.25 /
// 0.5 * 10 = 5. A curve without keys gives 0.
float fxCurve::evaluate(const fxCurve& curve, float t) {
    const std::int32_t n = curve.count;
    if (n <= 0) {
        return 0.0f;
    }
    const CurveKey* k = curve.keyPointer();
    if (n == 1) {
        return k[0].value;
    }
    // A life of 0 frames gives a fraction that is not a number; the scan below would find no key.
    if (std::isnan(t)) {
        return k[0].value;
    }
    if (t >= 1.0f || t > k[n - 1].time) {
        return k[n - 1].value;
    }
    if (t < k[0].time) {
        return k[0].value;
    }
    std::int32_t i = 1;
    while (i < n - 1 && k[i].time < t) {
        ++i;
    }
    const CurveKey& a = k[i - 1];
    const CurveKey& b = k[i];
    if (!(b.time > a.time)) {
        return a.value; // two keys at one time
    }
    return a.value + (t - a.time) / (b.time - a.time) * (b.value - a.value);
}

// Yields one of a hundred steps from 0 to 0.99 and never 1, so a random range from 0 to 10 tops
// out at about 9.9.
float randomFraction() {
    return static_cast<float>(Crt::rand() % 100) * 0.01f;
}

int randomInt() {
    return Crt::rand();
}

Xellib::Matrix44 eulerRotation(const Vector3f& angles) {
    Xellib::Matrix44 m;
    Xellib::eulerToMatrix(m, {angles.x, angles.y, angles.z, 0.0f});
    return m;
}

// Scaling the columns gives rotation x scale, so the scale acts first, along the object's own
// axes.
Xellib::Matrix44 composeRotationScale(const Vector3f& angles, const Vector3f& scale) {
    Xellib::Matrix44 m = eulerRotation(angles);
    const float s[3] = {scale.x, scale.y, scale.z};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            m.m[row][column] *= s[column];
        }
    }
    return m;
}

Xellib::Matrix44 composeTransform(const Vector3f& translation, const Vector3f& angles,
                                  const Vector3f& scale) {
    // The translation is written after scaling, so neither the angles nor the scale affect it.
    Xellib::Matrix44 m = composeRotationScale(angles, scale);
    m.m[0][3] = translation.x;
    m.m[1][3] = translation.y;
    m.m[2][3] = translation.z;
    return m;
}

Xellib::Vector4 randomVector() {
    // Drawn as z, y, x in separate statements; reordering them would hand the same random sequence
    // to different axes.
    const float z = randomFraction();
    const float y = randomFraction();
    const float x = randomFraction();
    return {x, y, z, 1.0f};
}

// Each axis has its own fraction, so results spread through the box between lo and hi. w is set to
// 1 and not interpolated.
Xellib::Vector4 randomRange(const Xellib::Vector4& lo, const Xellib::Vector4& hi) {
    const Xellib::Vector4 f = randomVector();
    return {lo.x + (hi.x - lo.x) * f.x, lo.y + (hi.y - lo.y) * f.y, lo.z + (hi.z - lo.z) * f.z, 1.0f};
}

Xellib::Vector4 randomRange(const Vector3f& lo, const Vector3f& hi) {
    return randomRange(Xellib::Vector4{lo.x, lo.y, lo.z, 1.0f}, Xellib::Vector4{hi.x, hi.y, hi.z, 1.0f});
}

namespace {
// Angles already in -pi..pi come back unchanged from wrapAngle; particles call this every frame.
float wrapped(float x) {
    constexpr float kPi = 3.14159265358979f;
    return x >= -kPi && x <= kPi ? x : wrapAngle(x);
}
} // namespace

Xellib::Vector4 wrapAngles(const Xellib::Vector4& v) {
    return {wrapped(v.x), wrapped(v.y), wrapped(v.z), wrapped(v.w)};
}

// Treats p as a point whatever its w holds. The resulting w is returned undivided, so a projecting
// matrix leaves the division to the caller.
Xellib::Vector4 transformPoint(const Xellib::Matrix44& m, const Xellib::Vector4& p) {
    float r[4];
    for (int i = 0; i < 4; ++i) {
        r[i] = m.m[i][0] * p.x + m.m[i][1] * p.y + m.m[i][2] * p.z + m.m[i][3];
    }
    return {r[0], r[1], r[2], r[3]};
}

namespace {

// Four floats worked on together (the compiler's vector type); a row of a matrix is one.
using Lanes = float __attribute__((vector_size(16)));

Lanes lanes(const float (&row)[4]) {
    Lanes v;
    std::memcpy(&v, row, sizeof v);
    return v;
}

// The comparison is exact, so a last row that is off by rounding sends place down its general
// route.
bool isAffine(const Xellib::Matrix44& m) {
    return m.m[3][0] == 0.0f && m.m[3][1] == 0.0f && m.m[3][2] == 0.0f && m.m[3][3] == 1.0f;
}

Xellib::Matrix44 product(const Xellib::Matrix44& a, const Xellib::Matrix44& b) {
    Xellib::Matrix44 out;
    Xellib::multiplyMatrix(out, a, b);
    return out;
}

} // namespace

// The inverse of outer x world is taken here once, which spares place a full inversion per quad
// when both matrices are affine.
QuadPlacement::QuadPlacement(const Xellib::Matrix44& outer, const Xellib::Matrix44& world,
                             const Xellib::Matrix44* facing)
    : _outer(outer), _world(world), _outerWorld(product(outer, world)), _facing(Xellib::Matrix44::identity()),
      _facingInverse(Xellib::Matrix44::identity()), _affine(isAffine(outer) && isAffine(world)),
      _turned(facing != nullptr) {
    Xellib::invertMatrix(_outerWorldInverse, _outerWorld);
    if (facing != nullptr) {
        _facing = *facing;
        Xellib::invertMatrix(_facingInverse, *facing);
    }
}

// Builds outer x translation(p) x world x rotation x scale, then x facing if one was given, along
// with its inverse. The affine route uses the transpose of rotation as its inverse and divides by
// the sizes, so it needs a pure rotation and non-zero sizes.
void QuadPlacement::place(const Xellib::Vector4& p, const Xellib::Matrix44& rotation,
                          const Xellib::Vector4& size, Xellib::Matrix44& local,
                          Xellib::Matrix44& inverse) const {
    const float s[3] = {size.x, size.y, size.z};
    const auto& r = rotation.m;
    if (!_affine) {
        Xellib::Matrix44 translation = Xellib::Matrix44::identity();
        translation.m[0][3] = p.x;
        translation.m[1][3] = p.y;
        translation.m[2][3] = p.z;
        Xellib::Matrix44 scaled = rotation;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                scaled.m[i][j] *= s[j];
            }
        }
        local = product(product(product(_outer, translation), _world), scaled);
        if (_turned) {
            local = product(local, _facing);
        }
        Xellib::invertMatrix(inverse, local);
        return;
    }
    // outer x translation(p) x world = (outer x world) moved by outer's turn of p, both affine. Each
    // row of the product is a sum of whole rows of the right factor (a rotation's fourth column is 0),
    // four lanes a step.
    const auto& a = _outerWorld.m;
    const auto& o = _outer.m;
    const Lanes r0 = lanes(r[0]), r1 = lanes(r[1]), r2 = lanes(r[2]);
    const Lanes scale = {s[0], s[1], s[2], 0.0f};
    Lanes rows[3];
    for (int i = 0; i < 3; ++i) {
        rows[i] = (a[i][0] * r0 + a[i][1] * r1 + a[i][2] * r2) * scale;
        // If outer doubles x, world moves x by 10 and p.x is 1, this gives 20 + 2 = 22, the same
        // as 2 * (1 + 10).
        rows[i][3] = a[i][3] + (o[i][0] * p.x + o[i][1] * p.y + o[i][2] * p.z);
    }
    // (S^-1 x R^T x A^-1): row i is R's column i over the rows of A^-1; then the translation taken back
    // through it.
    const auto& b = _outerWorldInverse.m;
    const Lanes b0 = lanes(b[0]), b1 = lanes(b[1]), b2 = lanes(b[2]);
    Lanes back[3];
    for (int i = 0; i < 3; ++i) {
        back[i] = (r[0][i] * b0 + r[1][i] * b1 + r[2][i] * b2) * (1.0f / s[i]);
        back[i][3] = -(back[i][0] * rows[0][3] + back[i][1] * rows[1][3] + back[i][2] * rows[2][3]);
    }
    constexpr Lanes kLastRow = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        std::memcpy(local.m[i], &rows[i], sizeof rows[i]);
        std::memcpy(inverse.m[i], &back[i], sizeof back[i]);
    }
    std::memcpy(local.m[3], &kLastRow, sizeof kLastRow);
    std::memcpy(inverse.m[3], &kLastRow, sizeof kLastRow);
    if (_turned) {
        local = product(local, _facing);
        // The inverse of a product reverses its factors, so the facing's inverse goes on the left.
        inverse = product(_facingInverse, inverse);
    }
}

namespace {

// Uniform Catmull-Rom, rows for t^3, t^2, t and 1.
constexpr float kBasis[4][4] = {{-0.5f, 1.5f, -1.5f, 0.5f},
                                {1.0f, -2.5f, 2.0f, -0.5f},
                                {-0.5f, 0.0f, 0.5f, 0.0f},
                                {0.0f, 1.0f, 0.0f, 0.0f}};

} // namespace

// Weights the four points by t, passing through p1 at t = 0 and p2 at t = 1; at 0.5 the weights
// are -0.0625, 0.5625, 0.5625 and -0.0625. out is written last, so it may be one of the inputs.
void splinePoint(Vector3f& out, const Vector3f& p0, const Vector3f& p1, const Vector3f& p2,
                 const Vector3f& p3, float t) {
    const auto& b = kBasis;
    const Vector3f* p[4] = {&p0, &p1, &p2, &p3};
    Vector3f r{0.0f, 0.0f, 0.0f};
    for (int j = 0; j < 4; ++j) {
        const float w = t * t * t * b[0][j] + t * t * b[1][j] + t * b[2][j] + b[3][j];
        r.x += w * p[j]->x;
        r.y += w * p[j]->y;
        r.z += w * p[j]->z;
    }
    out = r;
}

// For three or more points, count is the number of steps per segment, and the result holds (n - 1)
// * count + 1 points: 4 points with a count of 8 give 25. count must be at least 1 there.
std::int32_t splinePolyline(Vector3f* out, const Vector3f* points, std::int32_t n, std::int32_t count) {
    if (n <= 0) {
        return 0;
    }
    if (n == 1) {
        out[0] = points[0];
        return 1;
    }
    if (n == 2) {
        const float step = count > 1 ? 1.0f / static_cast<float>(count - 1) : 0.0f;
        for (std::int32_t i = 0; i <= count; ++i) {
            const float t = static_cast<float>(i) * step;
            out[i] = {points[0].x + (points[1].x - points[0].x) * t,
                      points[0].y + (points[1].y - points[0].y) * t,
                      points[0].z + (points[1].z - points[0].z) * t};
        }
        return count;
    }
    const float f = 1.0f / static_cast<float>(count);
    std::int32_t written = 0;
    for (std::int32_t k = 0; k < n - 1; ++k) {
        // The end segments lack an outer neighbour, so the end point is used twice.
        const Vector3f& a = points[k > 0 ? k - 1 : 0];
        const Vector3f& d = points[k + 2 < n ? k + 2 : n - 1];
        for (std::int32_t i = 0; i < count; ++i) {
            splinePoint(out[written++], a, points[k], points[k + 1], d, static_cast<float>(i) * f);
        }
    }
    // Segments stop short of t = 1 because the next one starts there; the last point has no
    // successor and is added here.
    out[written++] = points[n - 1];
    return written;
}

} // namespace Fx
