#pragma once

#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>

namespace Xellib {

// z = normalize(eye - target), x = normalize(up x z), y = z x x; rows (axis, -axis . eye). No guard for
// eye = target or up along z. Any thread.
Matrix44 lookAtMatrix(const Vector4& eye, const Vector4& target, const Vector4& up);

// The framework camera: eye, orientation and lens, the view and projection built from them, and a
// view-space frustum for visibility tests. Every step is virtual so a derived camera can replace it.
// Threads: built and updated on the Update thread by its owner; draws read copies made in the sync
// phase. It has no lock.
class Camera {
public:
    // Outside bits of checkSphere and checkBox; 0 means at least partly inside.
    static constexpr int kOutsideSide = 1;
    static constexpr int kOutsideTopBottom = 2;
    static constexpr int kOutsideDepth = 4;

    Camera();
    Camera(const Camera& other) = default;
    Camera& operator=(const Camera& other) = default;

    virtual ~Camera() = default;
    virtual void reset();
    virtual void hook();
    virtual void update(float frameTime);
    virtual void onApplied();
    virtual void setPosition(const Vector4& v);
    virtual Vector4 getPosition() const;
    virtual void getPosition(Vector4& out) const;
    virtual void setTarget(const Vector4& v);
    virtual Vector4 getTarget() const;
    virtual void getTarget(Vector4& out) const;
    virtual void setUp(const Vector4& v);
    virtual Vector4 getUp() const;
    virtual void getUp(Vector4& out) const;
    virtual Vector4 getWorldPosition() const;
    virtual void getWorldPosition(Vector4& out) const;
    virtual void setEyePosition(const Vector4& v);
    virtual Vector4 getEyePosition() const;
    virtual void getEyePosition(Vector4& out) const;
    virtual void setRotation(const Vector4& v);
    virtual Vector4 getRotation();
    virtual void getRotation(Vector4& out);
    virtual void copyFrom(Camera& other);
    virtual void setViewport(float x, float y, float width, float height);
    virtual void getViewport(float& x, float& y, float& width, float& height) const;
    virtual void setNear(float value);
    virtual void setFar(float value);
    virtual void setNearFar(float nearValue, float farValue);
    virtual float getNear() const;
    virtual float getFar() const;
    virtual void getNearFar(float& nearValue, float& farValue) const;
    virtual void setAspect(float value);
    virtual float getAspect() const;
    virtual void setZoom(float value);
    virtual float getZoom() const;
    virtual void setFov(float radians);
    virtual float getFov() const;
    virtual void setOrtho(float left, float right, float bottom, float top);
    virtual void getOrtho(float& left, float& right, float& bottom, float& top) const;
    virtual void setViewMode(std::int32_t mode);
    virtual std::int32_t getViewMode() const;
    virtual void setProjectionMode(std::int32_t mode);
    virtual std::int32_t getProjectionMode() const;
    // The depth test uses nearDist and farDist, not the camera's own lens; out pointers may be null.
    virtual int checkBox(const Matrix44& boxMatrix, const Vector4& center, const Vector4& halfExtents,
                         float nearDist, float farDist, float* outExtent) const;
    virtual int checkSphere(const Vector4& center, float radius, float nearDist, float farDist,
                            float* outDepth) const;
    virtual float getViewDepth(const Vector4& point) const;
    virtual Vector4 screenToView(float sx, float sy) const;
    virtual void screenToView(Vector4& out, float sx, float sy) const;
    // A position on the 1920x1080 virtual screen, y down, whatever the viewport.
    virtual Vector4 worldToScreen(const Vector4& point) const;
    virtual void worldToScreen(Vector4& out, const Vector4& point) const;
    // False, out untouched, for a point behind the camera.
    virtual bool worldToScreenChecked(Vector4& out, const Vector4& point) const;
    virtual void setViewMatrix(const Matrix44& m);
    virtual void multiplyView(Matrix44& out, const Matrix44& m) const;
    virtual Matrix44 getViewMatrix() const;
    virtual void getViewMatrix(Matrix44& out) const;
    virtual void setProjectionMatrix(const Matrix44& m);
    virtual Matrix44 getProjectionMatrix() const;
    virtual void getProjectionMatrix(Matrix44& out) const;
    virtual Matrix44 getViewProjection() const;
    virtual void getViewProjection(Matrix44& out) const;
    virtual Matrix44 multiplyViewProjection(const Matrix44& m) const;
    virtual void multiplyViewProjection(Matrix44& out, const Matrix44& m) const;
    virtual Matrix44 getInverseView() const;
    virtual void getInverseView(Matrix44& out) const;
    virtual Vector4 worldToViewport(const Vector4& point) const;
    virtual void worldToViewport(Vector4& out, const Vector4& point) const;
    virtual void buildView();
    virtual void buildProjection();
    virtual void makePlane(Vector4& out, const Vector4& origin, const Vector4& a, const Vector4& b) const;
    virtual void buildFrustum();
    virtual void buildFrustumCorners();

    // Not virtual: the Euler angles read back from the view matrix; sets the rotation-valid flag.
    void deriveRotation();
    bool isRotationValid() const { return _rotationValid != 0; }
    bool isFrustumValid() const { return _frustumValid != 0; }
    // top, bottom, left, right
    const Vector4& getFrustumPlane(int index) const { return _planes[index]; }
    const Vector4& getFrustumCorner(int index) const { return _corners[index]; }

protected:
    Matrix44 _view;
    Matrix44 _projection;
    Vector4 _position;
    Vector4 _rotation;
    Vector4 _target;
    Vector4 _up;
    Vector4 _planes[4];
    Vector4 _corners[8];
    float _viewportX = 0.0f;
    float _viewportY = 0.0f;
    float _viewportWidth = 0.0f;
    float _viewportHeight = 0.0f;
    float _near = 0.0f;
    float _far = 0.0f;
    float _aspect = 0.0f;
    float _zoom = 0.0f;
    float _fov = 0.0f;
    float _orthoLeft = 0.0f;
    float _orthoRight = 0.0f;
    float _orthoBottom = 0.0f;
    float _orthoTop = 0.0f;
    std::int32_t _viewMode = 0;
    std::int32_t _projectionMode = 0;
    std::uint8_t _rotationValid = 0;
    std::uint8_t _frustumValid = 0;

private:
    void resetDefaults();
    // Stores value and marks the frustum stale when it differs (NaN always differs).
    void storeLens(float& field, float value);
};

} // namespace Xellib
