/*
 * Fits an orthographic light projection around the slice of a view camera's frustum that ends at
 * the shadow distance. The fit places a light view at the camera's eye, takes the slice's eight
 * corners to world space, boxes them in light space and turns that box into a projection. Scene
 * bounds can grow the box, and a perspective warp can be folded into the light view, after which
 * the corners are boxed again. Direction, switches and shadow distance are read during the fit, so
 * they have to be set before it.
 */
#include "Xellib/Source/Graphic/ShadowCamera.h"

#include <algorithm>
#include <cmath>

namespace Xellib {

namespace {

// Squared sine below which the view counts as running along the light.
constexpr float kParallelSq = 1e-8f;

// Divides by w, so the point must not land on w = 0. Under an unwarped light view w stays 1 and
// the divide changes nothing.
Vector4 projectPoint(const Matrix44& m, const Vector4& point) {
    Vector4 p;
    transformVector4(p, m, point);
    return Vector4{p.x / p.w, p.y / p.w, p.z / p.w, 1.0f};
}

// Starts inverted, so the first point added becomes both minimum and maximum.
struct Box {
    Vector4 minimum{3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 1.0f};
    Vector4 maximum{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, 1.0f};

    void add(const Vector4& p) {
        minimum = {std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z), 1.0f};
        maximum = {std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z), 1.0f};
    }
};

// The corners of the clip cube (x, y and z each -1 or 1) in world space.
std::array<Vector4, 8> clipCubeCorners(const Camera& camera) {
    Matrix44 inverse;
    invertMatrix(inverse, camera.getViewProjection());
    const std::array<Vector4, 8> cube =
        makeBoxCorners(Vector4{-1.0f, -1.0f, -1.0f, 1.0f}, Vector4{1.0f, 1.0f, 1.0f, 1.0f});
    std::array<Vector4, 8> world;
    for (std::size_t i = 0; i < cube.size(); ++i) {
        world[i] = projectPoint(inverse, cube[i]);
    }
    return world;
}

} // namespace

std::array<Vector4, 8> makeBoxCorners(const Vector4& minimum, const Vector4& maximum) {
    std::array<Vector4, 8> corners;
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the maximum on x, y and z: i = 5 (binary 101) gives maximum
        // x, minimum y, maximum z.
        corners[static_cast<std::size_t>(i)] =
            Vector4{(i & 1) != 0 ? maximum.x : minimum.x, (i & 2) != 0 ? maximum.y : minimum.y,
                    (i & 4) != 0 ? maximum.z : minimum.z, 1.0f};
    }
    return corners;
}

LightViewRecord makeLightView(const Vector4& lightDirection, const Camera& camera) {
    LightViewRecord record;
    const Vector4 eye = camera.getPosition();
    const Vector4 target = camera.getTarget();
    const Vector4 f = normalized3(Vector4{target.x - eye.x, target.y - eye.y, target.z - eye.z, 0.0f});
    // A view along the light leaves no cross product; any side across the light serves, and the
    // world axis least aligned with the light keeps it well conditioned.
    Vector4 side = cross3(lightDirection, f);
    // With a unit light direction this is the squared sine, so 1e-8 stands for an angle of about
    // 0.0001 radians.
    if (dot3(side, side) < kParallelSq) {
        const float ax = std::fabs(lightDirection.x);
        const float ay = std::fabs(lightDirection.y);
        const float az = std::fabs(lightDirection.z);
        const Vector4 axis = ax <= ay && ax <= az ? Vector4{1.0f, 0.0f, 0.0f, 0.0f}
                             : ay <= az           ? Vector4{0.0f, 1.0f, 0.0f, 0.0f}
                                                  : Vector4{0.0f, 0.0f, 1.0f, 0.0f};
        side = cross3(lightDirection, axis);
    }
    side = normalized3(side);
    // Unless the fallback axis was taken, this is the part of f across the light, so light-space y
    // runs along the view, as the warp needs.
    const Vector4 up = normalized3(cross3(side, lightDirection));
    const Vector4 at{eye.x + lightDirection.x, eye.y + lightDirection.y, eye.z + lightDirection.z, 1.0f};
    record.matrix = lookAtMatrix(eye, at, up);
    record.lightDirection = lightDirection;
    record.eye = eye;
    record.up = up;
    record.c = std::fabs(dot3(f, lightDirection));
    return record;
}

void warpLightView(LightViewRecord& record, float viewNear, const Vector4& minimum, const Vector4& maximum) {
    const float s = std::sqrt(std::max(1.0f - record.c * record.c, 0.0f));
    if (s * s < kParallelSq) {
        return; // a view along the light has no perspective to gain: the plain fit stands
    }
    // Blends from viewNear with the view across the light (c = 0) to 1 with the view along it.
    const float nearWarped = viewNear + (1.0f - viewNear) * record.c;
    const float z = nearWarped / s;
    const float d = std::fabs(maximum.y - minimum.y);
    // Example: c = 0, viewNear = 1 and a box 8 units tall give s = 1, z = 1, n = 8 / (sqrt(9) - 1)
    // = 4 and f = 12, and the eye moves back 4 - 1 = 3 units.
    const float n = d / (std::sqrt((d * s + z) / z) - 1.0f);
    const float f = d + n;
    const Vector4& u = record.up;
    const float back = n - nearWarped;
    const Vector4 eye{record.eye.x - u.x * back, record.eye.y - u.y * back, record.eye.z - u.z * back,
                      record.eye.w};
    const Vector4& l = record.lightDirection;
    const Matrix44 view = lookAtMatrix(eye, Vector4{eye.x + l.x, eye.y + l.y, eye.z + l.z, 1.0f}, u);
    Matrix44 warp;
    warp.m[0][0] = 1.0f;
    // The last row makes w = y, so y = n maps to 0 and y = f to 1: with n = 4 and f = 12, (1.5 *
    // 12 - 6) / 12 = 1.
    warp.m[1][1] = f / (f - n);
    warp.m[1][3] = -f * n / (f - n);
    warp.m[2][2] = 1.0f;
    warp.m[3][1] = 1.0f;
    multiplyMatrix(record.matrix, warp, view);
    record.eye = eye;
}

ShadowCamera::ShadowCamera() {
    _lightDirection = normalized3(Vector4{1.0f, -1.0f, 1.0f, 0.0f});
    _far = 10.0f;
}

void ShadowCamera::extendByBounds(const Matrix44& lightView, Vector4& minimum, Vector4& maximum) const {
    Box box{minimum, maximum};
    for (const Vector4& corner : makeBoxCorners(_boundsMin, _boundsMax)) {
        Vector4 p;
        transformVector4(p, lightView, corner);
        box.add(p);
    }
    minimum = box.minimum;
    maximum = box.maximum;
}

void ShadowCamera::fit(const Camera* viewCamera) {
    if (viewCamera == nullptr) {
        return;
    }
    Camera view(*viewCamera);
    const float shadowDistance = _far;
    // The copy's far becomes the shadow distance whether its own was longer or shorter. A near
    // plane at or past that distance would leave no slice, so the camera is then used as it is.
    if (viewCamera->getNear() < shadowDistance) {
        view.setFar(shadowDistance);
        view.buildView();
        view.buildProjection();
        if (!view.isFrustumValid()) {
            view.buildFrustum();
        }
    }
    LightViewRecord record = makeLightView(_lightDirection, view);
    const std::array<Vector4, 8> world = clipCubeCorners(view);
    Box box;
    for (const Vector4& corner : world) {
        Vector4 p;
        transformVector4(p, record.matrix, corner);
        box.add(p);
    }
    if (_boundsSwitch != 0) {
        extendByBounds(record.matrix, box.minimum, box.maximum);
    }
    if (_warpSwitch != 0) {
        warpLightView(record, viewCamera->getNear(), box.minimum, box.maximum);
        // The old extents are in unwarped units and must not mix with the projected corners.
        box = Box{};
        for (const Vector4& corner : world) {
            box.add(projectPoint(record.matrix, corner));
        }
    }
    const Vector4& lo = box.minimum;
    const Vector4& hi = box.maximum;
    const float maxZ = hi.z + _depthMargin;
    Matrix44 projection;
    projection.m[0][0] = 2.0f / (hi.x - lo.x);
    projection.m[0][3] = -(hi.x + lo.x) / (hi.x - lo.x);
    projection.m[1][1] = 2.0f / (hi.y - lo.y);
    projection.m[1][3] = -(hi.y + lo.y) / (hi.y - lo.y);
    // Larger z is nearer the light: maxZ maps to depth 0 and lo.z to 1. With lo.z = -12 and maxZ =
    // 1, z = -12 gives (-12 - 1) / -13 = 1.
    projection.m[2][2] = 1.0f / (lo.z - maxZ);
    projection.m[2][3] = -maxZ / (lo.z - maxZ);
    projection.m[3][3] = 1.0f;
    _view = record.matrix;
    _projection = projection;
}

} // namespace Xellib
