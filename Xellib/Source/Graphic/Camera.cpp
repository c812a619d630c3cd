/*
 * Turns an eye, an orientation and a lens into a view matrix, a projection matrix and a view-space
 * frustum, then uses them for culling tests and for mapping points to the screen. The input
 * setters just store values; the next update rebuilds both matrices, and also the frustum if a
 * lens change has cleared _frustumValid. In look-at mode buildView clears _rotationValid, and
 * getRotation then reads the angles back from the view matrix on demand. Matrices act on column
 * vectors, with translation in column 3, and the view looks along negative z.
 */
#include "Xellib/Source/Graphic/Camera.h"

#include <cmath>
#include <numbers>

namespace Xellib {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

Vector4 subtract3(const Vector4& a, const Vector4& b) {
    return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

// Taking the two other axes in cyclic order gives the same turning sense for each axis. With axis
// 1, a is 2 and b is 0, so a quarter turn carries +z onto +x.
Matrix44 rotationAbout(int axis, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix44 m = Matrix44::identity();
    const int a = (axis + 1) % 3; // the plane the rotation turns
    const int b = (axis + 2) % 3;
    m.m[a][a] = c;
    m.m[a][b] = -s;
    m.m[b][a] = s;
    m.m[b][b] = c;
    return m;
}

// Moves an arc-function result into the other half turn with the same sine or tangent up to sign:
// 1.14 becomes 2.0 and -1.14 becomes -2.0, so the result stays within -pi to pi.
float quadrantFix(float a) {
    return (a < 0.0f ? -kPi : kPi) - a;
}

// Exact comparison without a tolerance: setting the same lens value every frame costs no frustum
// rebuild, while the smallest real change does.
bool lensDiffers(float stored, float value) {
    return stored != value || std::isnan(stored) || std::isnan(value);
}

} // namespace

Matrix44 lookAtMatrix(const Vector4& eye, const Vector4& target, const Vector4& up) {
    Vector4 z;
    normalizeVector3(z, subtract3(eye, target));
    Vector4 x;
    normalizeVector3(x, cross3(up, z));
    const Vector4 y = cross3(z, x);
    Matrix44 m;
    const Vector4* axes[3] = {&x, &y, &z};
    for (int r = 0; r < 3; ++r) {
        m.m[r][0] = axes[r]->x;
        m.m[r][1] = axes[r]->y;
        m.m[r][2] = axes[r]->z;
        // Puts the eye at the view-space origin. With eye (0, 0, 10), target at the origin and up
        // +y, row 2 is (0, 0, 1, -10), so the target lands at view z -10, in front of the camera.
        m.m[r][3] = -dot3(*axes[r], eye);
    }
    m.m[3][3] = 1.0f;
    return m;
}

Camera::Camera() {
    _position.w = _rotation.w = _target.w = _up.w = 1.0f;
    for (Vector4& plane : _planes) {
        plane.w = 1.0f;
    }
    for (Vector4& corner : _corners) {
        corner.w = 1.0f;
    }
    // During construction, virtual calls resolve to Camera's own versions, including the setters
    // and builders reached from here. A derived camera that overrides them has to run its own
    // reset afterwards.
    Camera::reset();
}

void Camera::resetDefaults() {
    setPosition(Vector4{0.0f, 0.0f, 10.0f, 1.0f});
    setTarget(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    setUp(Vector4{0.0f, 1.0f, 0.0f, 0.0f});
    // Writes the same field as setPosition above, so in this class the later call wins; keep the
    // two values equal.
    setEyePosition(Vector4{0.0f, 0.0f, 10.0f, 1.0f});
    setRotation(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    setNearFar(0.01f, 1000.0f);
    // Aspect is height over width here: 1080 / 1920 = 0.5625.
    setAspect(0.5625f);
    setZoom(1.0f);
    // Radians, about 40 degrees, for the full vertical angle; the builders halve it.
    setFov(0.6981316f);
    setOrtho(-960.0f, 960.0f, -540.0f, 540.0f);
    setViewport(0.0f, 0.0f, 1920.0f, 1080.0f);
    setViewMode(0);
    setProjectionMode(0);
}

void Camera::reset() {
    resetDefaults();
    buildView();
    buildProjection();
    // Built unconditionally, unlike in update, so the planes are ready even when no lens value
    // changed. onApplied comes last so that an override sees finished matrices.
    buildFrustum();
    onApplied();
}

void Camera::hook() {}

// Replaces any matrix stored by setViewMatrix. The frustum lives in view space, so moving or
// turning the camera does not make it stale; only the lens does. The frame time is ignored here.
void Camera::update(float) {
    buildView();
    buildProjection();
    if (!_frustumValid) {
        buildFrustum();
    }
}

void Camera::onApplied() {}

void Camera::setPosition(const Vector4& v) {
    _position = v;
}
Vector4 Camera::getPosition() const {
    return _position;
}
void Camera::getPosition(Vector4& out) const {
    out = _position;
}
void Camera::setTarget(const Vector4& v) {
    _target = v;
}
Vector4 Camera::getTarget() const {
    return _target;
}
void Camera::getTarget(Vector4& out) const {
    out = _target;
}
void Camera::setUp(const Vector4& v) {
    _up = v;
}
Vector4 Camera::getUp() const {
    return _up;
}
void Camera::getUp(Vector4& out) const {
    out = _up;
}
Vector4 Camera::getWorldPosition() const {
    return _position;
}
void Camera::getWorldPosition(Vector4& out) const {
    out = _position;
}
void Camera::setEyePosition(const Vector4& v) {
    // Goes through the virtual setter, so an override of setPosition also sees eye changes.
    setPosition(v);
}
Vector4 Camera::getEyePosition() const {
    return _position;
}
void Camera::getEyePosition(Vector4& out) const {
    out = _position;
}
void Camera::setRotation(const Vector4& v) {
    _rotation = v;
}

Vector4 Camera::getRotation() {
    Vector4 result{0.0f, 0.0f, 0.0f, 1.0f};
    getRotation(result);
    return result;
}

// Not const because it may fill in _rotation. After a look-at build the stored angles do not
// describe the view, so they are derived on the first read and kept until the next buildView.
void Camera::getRotation(Vector4& out) {
    if (!_rotationValid) {
        deriveRotation();
    }
    out = _rotation;
}

// Copies the inputs and rebuilds the matrices from them, so a view matrix given to other through
// setViewMatrix is not carried over.
void Camera::copyFrom(Camera& other) {
    _position = other._position;
    _rotation = other._rotation;
    _target = other._target;
    _up = other._up;
    other.getViewport(_viewportX, _viewportY, _viewportWidth, _viewportHeight);
    // The lens goes through storeLens so a changed lens rebuilds the frustum on the update below;
    // stored directly, culling would keep testing against the old frustum.
    storeLens(_near, other.getNear());
    storeLens(_far, other.getFar());
    storeLens(_aspect, other.getAspect());
    storeLens(_zoom, other.getZoom());
    storeLens(_fov, other.getFov());
    other.getOrtho(_orthoLeft, _orthoRight, _orthoBottom, _orthoTop);
    _viewMode = other.getViewMode();
    _projectionMode = other.getProjectionMode();
    update(1.0f);
    onApplied();
}

// Leaves the aspect alone; a caller that changes the viewport's shape must also call setAspect.
void Camera::setViewport(float x, float y, float width, float height) {
    _viewportX = x;
    _viewportY = y;
    _viewportWidth = width;
    _viewportHeight = height;
}

void Camera::getViewport(float& x, float& y, float& width, float& height) const {
    x = _viewportX;
    y = _viewportY;
    width = _viewportWidth;
    height = _viewportHeight;
}

void Camera::storeLens(float& field, float value) {
    if (lensDiffers(field, value)) {
        field = value;
        _frustumValid = 0;
    }
}

void Camera::setNear(float value) {
    storeLens(_near, value);
}
void Camera::setFar(float value) {
    storeLens(_far, value);
}

// Writes the fields directly, so overrides of setNear and setFar are not called.
void Camera::setNearFar(float nearValue, float farValue) {
    if (lensDiffers(_near, nearValue) || lensDiffers(_far, farValue)) {
        _near = nearValue;
        _far = farValue;
        _frustumValid = 0;
    }
}

float Camera::getNear() const {
    return _near;
}
float Camera::getFar() const {
    return _far;
}

void Camera::getNearFar(float& nearValue, float& farValue) const {
    nearValue = _near;
    farValue = _far;
}

void Camera::setAspect(float value) {
    storeLens(_aspect, value);
}
float Camera::getAspect() const {
    return _aspect;
}
void Camera::setZoom(float value) {
    storeLens(_zoom, value);
}
float Camera::getZoom() const {
    return _zoom;
}
void Camera::setFov(float radians) {
    storeLens(_fov, radians);
}
float Camera::getFov() const {
    return _fov;
}

void Camera::setOrtho(float left, float right, float bottom, float top) {
    _orthoLeft = left;
    _orthoRight = right;
    _orthoBottom = bottom;
    _orthoTop = top;
}

void Camera::getOrtho(float& left, float& right, float& bottom, float& top) const {
    left = _orthoLeft;
    right = _orthoRight;
    bottom = _orthoBottom;
    top = _orthoTop;
}

void Camera::setViewMode(std::int32_t mode) {
    _viewMode = mode;
}
std::int32_t Camera::getViewMode() const {
    return _viewMode;
}
void Camera::setProjectionMode(std::int32_t mode) {
    _projectionMode = mode;
}
std::int32_t Camera::getProjectionMode() const {
    return _projectionMode;
}

int Camera::checkBox(const Matrix44& boxMatrix, const Vector4& center, const Vector4& halfExtents,
                     float nearDist, float farDist, float* outExtent) const {
    Matrix44 m;
    multiplyMatrix(m, _view, boxMatrix);
    Vector4 c;
    transformVector4(c, m, center);
    const float hx = halfExtents.x, hy = halfExtents.y, hz = halfExtents.z;
    // Half the box's length along view z, whatever its rotation. A box with half extents of 1,
    // turned 45 degrees about y, gives 0.707 + 0.707 = 1.414.
    const float e = std::fabs(m.m[2][0]) * hx + std::fabs(m.m[2][1]) * hy + std::fabs(m.m[2][2]) * hz;
    if (outExtent != nullptr) {
        *outExtent = e;
    }
    int bits = 0;
    // View z is negative ahead, so distances are negated. The bit is set when the whole box lies
    // before nearDist or beyond farDist; a box straddling either limit stays in.
    if (c.z - e > -nearDist || -farDist > c.z + e) {
        bits |= kOutsideDepth;
    }
    // Only the side plane nearer to the center can have the box wholly outside it.
    const auto outside = [&](const Vector4& n) {
        // Expresses the plane normal along the box's own axes, so the absolute terms sum to the
        // box's reach r toward the plane. For a top normal (0, 0.94, 0.34) and an aligned box with
        // half extents of 1, r is 1.28; a center at y 6, z -10 is 2.24 out and counts as outside.
        const float mx = m.m[0][0] * n.x + m.m[1][0] * n.y + m.m[2][0] * n.z;
        const float my = m.m[0][1] * n.x + m.m[1][1] * n.y + m.m[2][1] * n.z;
        const float mz = m.m[0][2] * n.x + m.m[1][2] * n.y + m.m[2][2] * n.z;
        const float r = std::fabs(mx) * hx + std::fabs(my) * hy + std::fabs(mz) * hz;
        return dot3(n, c) >= r;
    };
    if (outside(c.x >= 0.0f ? _planes[3] : _planes[2])) {
        bits |= kOutsideSide;
    }
    if (outside(c.y >= 0.0f ? _planes[0] : _planes[1])) {
        bits |= kOutsideTopBottom;
    }
    return bits;
}

// Tests the sphere in view space, each direction on its own, so bits can combine: 5 means outside
// both a side and the depth range. The radius is used unscaled, which assumes a view matrix
// without scale.
int Camera::checkSphere(const Vector4& center, float radius, float nearDist, float farDist,
                        float* outDepth) const {
    Vector4 c;
    transformVector4(c, _view, center);
    if (outDepth != nullptr) {
        *outDepth = c.z;
    }
    int bits = 0;
    if (c.z - radius > -nearDist || -farDist > c.z + radius) {
        bits |= kOutsideDepth;
    }
    const Vector4& top = _planes[0];
    const Vector4& bottom = _planes[1];
    const Vector4& left = _planes[2];
    const Vector4& right = _planes[3];
    // The side normals have no y part and the top and bottom ones no x part, so two products give
    // the signed distance. Normals point outward, hence a distance of at least the radius means
    // wholly outside.
    if (left.x * c.x + left.z * c.z >= radius || right.x * c.x + right.z * c.z >= radius) {
        bits |= kOutsideSide;
    }
    if (top.y * c.y + top.z * c.z >= radius || bottom.y * c.y + bottom.z * c.z >= radius) {
        bits |= kOutsideTopBottom;
    }
    return bits;
}

// Negative ahead of the camera: from the default eye at z 10, the world origin gives -10. The
// translation is added in full, whatever point.w holds.
float Camera::getViewDepth(const Vector4& point) const {
    return _view.m[2][0] * point.x + _view.m[2][1] * point.y + _view.m[2][2] * point.z + _view.m[2][3];
}

Vector4 Camera::screenToView(float sx, float sy) const {
    Vector4 result{0.0f, 0.0f, 0.0f, 1.0f};
    screenToView(result, sx, sy);
    return result;
}

// Scales the offset from the viewport center to the size of the near plane, so the center gives x
// and y of 0. Needs a non-zero viewport size and aspect, as it divides by them. out.w is not
// written; the returning overload presets it to 1.
void Camera::screenToView(Vector4& out, float sx, float sy) const {
    const float t = std::tan(_fov / 2.0f);
    const float halfWidth = _viewportWidth / 2.0f;
    const float halfHeight = _viewportHeight / 2.0f;
    out.x = ((sx - _viewportX - halfWidth) / halfWidth) * t * _near / _aspect;
    out.y = ((sy - _viewportY - halfHeight) / halfHeight) * t * _near;
    out.z = _near;
}

Vector4 Camera::worldToScreen(const Vector4& point) const {
    Vector4 result{0.0f, 0.0f, 0.0f, 1.0f};
    worldToScreen(result, point);
    return result;
}

namespace {

Vector4 clipOf(const Matrix44& projection, const Matrix44& view, const Vector4& point) {
    Matrix44 viewProjection;
    multiplyMatrix(viewProjection, projection, view);
    Vector4 clip;
    transformVector4(clip, viewProjection, Vector4{point.x, point.y, point.z, 1.0f});
    return clip;
}

// Maps -1..1 to 1920x1080 with y flipped: (0, 0) becomes (960, 540), and y of 1 becomes 0, the top
// edge. Divides by clip.w, so a point in the eye's own plane has no finite result.
Vector4 virtualScreenOf(const Vector4& clip) {
    return Vector4{clip.x / clip.w * 960.0f + 960.0f, 1080.0f - (clip.y / clip.w * 540.0f + 540.0f), 0.0f,
                   0.0f};
}

} // namespace

// Does not check the depth: a point behind a perspective camera has a negative clip.w and comes
// out mirrored. Use worldToScreenChecked where that can happen.
void Camera::worldToScreen(Vector4& out, const Vector4& point) const {
    out = virtualScreenOf(clipOf(_projection, _view, point));
}

bool Camera::worldToScreenChecked(Vector4& out, const Vector4& point) const {
    const Vector4 clip = clipOf(_projection, _view, point);
    // With the perspective projection this also rejects points between the eye and the near plane.
    // Points off the sides or past the far plane still return true.
    if (clip.z < 0.0f) {
        return false;
    }
    out = virtualScreenOf(clip);
    return true;
}

// Holds until the next buildView, which update calls each time.
void Camera::setViewMatrix(const Matrix44& m) {
    _view = m;
}
void Camera::multiplyView(Matrix44& out, const Matrix44& m) const {
    multiplyMatrix(out, _view, m);
}
Matrix44 Camera::getViewMatrix() const {
    return _view;
}
void Camera::getViewMatrix(Matrix44& out) const {
    out = _view;
}
void Camera::setProjectionMatrix(const Matrix44& m) {
    _projection = m;
}
Matrix44 Camera::getProjectionMatrix() const {
    return _projection;
}
void Camera::getProjectionMatrix(Matrix44& out) const {
    out = _projection;
}

Matrix44 Camera::getViewProjection() const {
    Matrix44 result;
    getViewProjection(result);
    return result;
}

void Camera::getViewProjection(Matrix44& out) const {
    multiplyMatrix(out, _projection, _view);
}

Matrix44 Camera::multiplyViewProjection(const Matrix44& m) const {
    Matrix44 result;
    multiplyViewProjection(result, m);
    return result;
}

// The product with m is finished in a temporary before out is written, so out may be the same
// matrix as m.
void Camera::multiplyViewProjection(Matrix44& out, const Matrix44& m) const {
    Matrix44 viewModel;
    multiplyMatrix(viewModel, _view, m);
    multiplyMatrix(out, _projection, viewModel);
}

Matrix44 Camera::getInverseView() const {
    Matrix44 result;
    getInverseView(result);
    return result;
}

void Camera::getInverseView(Matrix44& out) const {
    invertMatrix(out, _view);
}

Vector4 Camera::worldToViewport(const Vector4& point) const {
    Vector4 result{0.0f, 0.0f, 0.0f, 1.0f};
    worldToViewport(result, point);
    return result;
}

// Gives pixels from the viewport's own corner; _viewportX and _viewportY are not added. At
// 1280x720, a projected (0.5, 0.5) becomes (960, 180). The w result keeps clip.w, so a caller can
// tell from its sign that a point was behind a perspective camera.
void Camera::worldToViewport(Vector4& out, const Vector4& point) const {
    Vector4 viewPoint;
    transformVector4(viewPoint, _view, Vector4{point.x, point.y, point.z, 1.0f});
    Vector4 clip;
    transformVector4(clip, _projection, viewPoint);
    const float halfWidth = _viewportWidth / 2.0f;
    const float halfHeight = _viewportHeight / 2.0f;
    out = Vector4{clip.x / clip.w * halfWidth + halfWidth, halfHeight - clip.y / clip.w * halfHeight,
                  clip.z / clip.w, clip.w};
}

void Camera::buildView() {
    if (_viewMode == 1) {
        _view = lookAtMatrix(_position, _target, _up);
        _rotationValid = 0;
        return;
    }
    // Each product puts the new rotation on the left, so points turn about y, then x, then z, and
    // are moved last; another order gives another orientation. world is both input and output,
    // which multiplyMatrix has to support.
    Matrix44 world = rotationAbout(1, _rotation.y);
    multiplyMatrix(world, rotationAbout(0, _rotation.x), world);
    multiplyMatrix(world, rotationAbout(2, _rotation.z), world);
    Matrix44 translation = Matrix44::identity();
    translation.m[0][3] = _position.x;
    translation.m[1][3] = _position.y;
    translation.m[2][3] = _position.z;
    multiplyMatrix(world, translation, world);
    // world places the camera in the scene; its inverse brings the scene into the camera's space.
    invertMatrix(_view, world);
    _rotationValid = 1;
}

void Camera::deriveRotation() {
    const float(&v)[4][4] = _view.m;
    float pitch = 0.0f;
    float yaw = 0.0f;
    float roll = 0.0f;
    // Here view x lies along world z, and the ratio below would be 0 / 0. Roll is fixed at 0 and
    // pitch takes the remaining turn.
    if (v[1][2] == 0.0f && v[2][2] == 0.0f) {
        yaw = v[0][2] < 0.0f ? kPi / 2.0f : -kPi / 2.0f;
        pitch = std::asin(-v[2][1]);
    } else {
        pitch = std::atan(v[1][2] / v[2][2]);
        roll = std::atan(v[0][1] / v[0][0]);
        // Rounding can push the element slightly past 1 in size, where asin would return NaN.
        if (v[0][2] >= 1.0f) {
            yaw = -kPi / 2.0f;
        } else if (v[0][2] <= -1.0f) {
            yaw = kPi / 2.0f;
        } else {
            yaw = std::asin(-v[0][2]);
        }
    }
    // The arc functions cover only half a turn, so the signs of the diagonal pick the other half.
    // For a pure yaw of 2.0, asin gives 1.14, v[0][0] is -0.42, and the fix returns 2.0.
    if (v[0][0] < 0.0f) {
        yaw = quadrantFix(yaw);
        if (v[2][2] >= 0.0f) {
            pitch = quadrantFix(pitch);
        }
    } else if (v[2][2] < 0.0f) {
        pitch = quadrantFix(pitch);
    }
    _rotation.x = pitch;
    _rotation.y = yaw;
    _rotation.z = roll;
    _rotationValid = 1;
}

// Any mode besides 0 and 1 leaves _projection as it is, so a matrix from setProjectionMatrix then
// survives update.
void Camera::buildProjection() {
    Matrix44& p = _projection;
    if (_projectionMode == 0) {
        const float t = std::tan(_fov / 2.0f);
        p = Matrix44{};
        p.m[0][0] = _aspect / t;
        p.m[1][1] = 1.0f / t;
        // Maps depth to 0..1. With near 1 and far 101 both terms are -1.01: view z -1 gives 0, and
        // -101 gives 101, which divided by w of 101 is 1.
        p.m[2][2] = -_far / (_far - _near);
        p.m[2][3] = -_near * _far / (_far - _near);
        p.m[3][2] = -1.0f;
        p.m[1][1] *= _zoom;
    } else if (_projectionMode == 1) {
        p = Matrix44{};
        p.m[0][0] = 2.0f / (_orthoRight - _orthoLeft);
        p.m[1][1] = 2.0f / (_orthoTop - _orthoBottom);
        p.m[2][2] = 1.0f / (_far - _near);
        p.m[2][3] = -_near / (_far - _near);
        p.m[3][3] = 1.0f;
    }
}

// The cross product takes b before a; swapping them would turn the normal inward and invert the
// culling tests. The planes pass through the view origin, so w is a constant and not a distance.
void Camera::makePlane(Vector4& out, const Vector4& origin, const Vector4& a, const Vector4& b) const {
    normalizeVector3(out, cross3(subtract3(b, origin), subtract3(a, origin)));
    out.w = 1.0f;
}

void Camera::buildFrustum() {
    // The planes are made from the corners, so these must be current first. Each pair below
    // follows the corner ring in the same direction, which keeps all four normals outward.
    buildFrustumCorners();
    const Vector4 origin{0.0f, 0.0f, 0.0f, 1.0f};
    makePlane(_planes[0], origin, _corners[0], _corners[1]);
    makePlane(_planes[1], origin, _corners[2], _corners[3]);
    makePlane(_planes[2], origin, _corners[3], _corners[0]);
    makePlane(_planes[3], origin, _corners[1], _corners[2]);
    _frustumValid = 1;
}

// Corners run top left, top right, bottom right, bottom left, first near, then far at index + 4.
// The far ones are the near ones scaled by far / near, so near, zoom and aspect must not be zero.
void Camera::buildFrustumCorners() {
    const float h = std::tan(_fov / 2.0f) * _near / _zoom;
    const float w = h / _aspect;
    const float g = _far / _near;
    const float xs[4] = {-w, w, w, -w};
    const float ys[4] = {h, h, -h, -h};
    for (int i = 0; i < 4; ++i) {
        _corners[i] = Vector4{xs[i], ys[i], -_near, 1.0f};
        _corners[i + 4] = Vector4{xs[i] * g, ys[i] * g, -_far, 1.0f};
    }
}

} // namespace Xellib
