#pragma once

#include "Xellib/Source/Graphic/Camera.h"

#include <array>
#include <cstdint>

namespace Xellib {

// The working record of a fit: the light's view matrix, its direction, eye and up, and c = |cos| of the
// angle between the view direction and the light direction.
struct LightViewRecord {
    Matrix44 matrix;
    Vector4 lightDirection;
    Vector4 eye;
    Vector4 up;
    float c = 0.0f;
};

// The eight corners of the box (every combination of minimum and maximum per axis), w = 1.
std::array<Vector4, 8> makeBoxCorners(const Vector4& minimum, const Vector4& maximum);
// The light looks along lightDirection from the camera's eye, with the view direction's part
// perpendicular to the light as up. The two must not be parallel.
LightViewRecord makeLightView(const Vector4& lightDirection, const Camera& camera);
// Light-space perspective warp along the view direction for a light-space box (minimum, maximum).
void warpLightView(LightViewRecord& record, float viewNear, const Vector4& minimum, const Vector4& maximum);

// The directional light's camera: an orthographic light projection fitted around the visible part of a
// view camera's frustum (its far distance limited to this camera's far distance, the shadow distance),
// optionally around fixed scene bounds and optionally warped along the view direction. Its own update
// does nothing: the owner sets the fields below and calls fit once a frame.
// Threads: the fields are plain values; the owner writes them and fits on one thread at a time (the
// directional light component does both on the drawing thread).
class ShadowCamera : public Camera {
public:
    ShadowCamera();
    ShadowCamera(const ShadowCamera& other) = default;
    ShadowCamera& operator=(const ShadowCamera& other) = default;
    ~ShadowCamera() override = default;

    void update(float frameTime) override {}

    // A null camera does nothing.
    void fit(const Camera* viewCamera);

    // The direction the light shines in (w = 0); the fit does not normalise it.
    void setLightDirection(const Vector4& direction) { _lightDirection = direction; }
    const Vector4& getLightDirection() const { return _lightDirection; }
    // Minimum <= maximum on every axis before the bounds are switched on.
    void setBounds(const Vector4& minimum, const Vector4& maximum) {
        _boundsMin = minimum;
        _boundsMax = maximum;
    }
    const Vector4& getBoundsMin() const { return _boundsMin; }
    const Vector4& getBoundsMax() const { return _boundsMax; }
    void setBoundsEnabled(bool enabled) { _boundsSwitch = enabled ? 1 : 0; }
    bool isBoundsEnabled() const { return _boundsSwitch != 0; }
    void setWarp(bool enabled) { _warpSwitch = enabled ? 1 : 0; }
    bool isWarp() const { return _warpSwitch != 0; }
    // Moves the depth-0 plane this many units towards the light.
    void setDepthMargin(float margin) { _depthMargin = margin; }
    float getDepthMargin() const { return _depthMargin; }

private:
    // Grows the light-space box by the bounds' corners.
    void extendByBounds(const Matrix44& lightView, Vector4& minimum, Vector4& maximum) const;

    Vector4 _lightDirection;
    Vector4 _boundsMin{3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 1.0f};
    Vector4 _boundsMax{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, 1.0f};
    std::uint8_t _boundsSwitch = 0;
    std::uint8_t _warpSwitch = 0;
    float _depthMargin = 0.0f;
};

} // namespace Xellib
