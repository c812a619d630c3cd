/*
 * Turns a computed camera pose into what the camera shows, in two stages. Smooth pulls the current
 * eye and look-at point back towards the previous pose, and ApplyCameraPose then writes the
 * position, target and view matrix. While the shared zoom runs, its weight drives the target, eye
 * distance and roll together.
 */
#include "Game/Camera/CameraState.h"

#include "Game/Camera/CameraMath.h"
#include "Game/Camera/CameraZoom.h"
#include "Game/Camera/GameCamera.h"
#include "Game/Pawn/FieldComponent.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using Xellib::Matrix44;
using Xellib::Vector4;

namespace {

constexpr Vector4 kUp{0.0f, 1.0f, 0.0f, 0.0f};

} // namespace

void CameraState::Smooth(float dt) {
    const float p0 = blendProgress;
    blendProgress = std::min(1.0f, dt / blendDuration + p0);
    if (holdTimer > 0.0f) {
        holdTimer -= dt;
        return;
    }
    if (primed == 0) {
        primed = 1;
        return;
    }
    // The old progress picks the case and the new one is the weight, so a blend's last frame still
    // lands on the computed pose. With dt 1 and duration 6, progress 0.5 gives weight 0.667; a
    // finished blend gives 0.2.
    const float w = std::clamp((p0 < 1.0f ? blendProgress : 0.2f) * dt, 0.0f, 1.0f);
    LerpPoint(current.eye, previous.eye, current.eye, w);
    LerpPoint(current.lookAt, previous.lookAt, current.lookAt, w);
}

void ApplyCameraPose(CameraState& state, const Vector4& offset) {
    CGameCamera& camera = *state.camera;
    const Vector4& e = state.current.eye;
    const Vector4& l = state.current.lookAt;
    Vector4 eye{e.x + offset.x, e.y + offset.y, e.z + offset.z, e.w};
    Vector4 target{l.x + offset.x, l.y + offset.y, l.z + offset.z, l.w};
    const CameraZoom& zoom = CameraZoom::Global();
    Matrix44 view;
    if (!zoom.IsRunning()) {
        camera.setPosition(eye);
        camera.setTarget(target);
        MakeLookAtMatrix(view, eye, target, kUp);
        camera.setViewMatrix(view);
        return;
    }
    const float t = zoom.weight;
    const Vector4& focus = state.current.focus;
    LerpPoint(target, target, focus, t);
    const Vector4 d{eye.x - target.x, eye.y - target.y, eye.z - target.z, 0.0f};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const Vector4 n{d.x / length, d.y / length, d.z / length, 0.0f};
    // An eye exactly on the target has length 0 and a NaN direction; the eye then stays put.
    // Otherwise length 4.6, range 1.6 and weight 0.5 give 3.1.
    if (std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) {
        const float pulled = length + (std::max(zoom.range, 0.1f) - length) * t;
        eye = {target.x + n.x * pulled, target.y + n.y * pulled, target.z + n.z * pulled, eye.w};
    }
    RayResult ray;
    ray.passThroughMask = 0x2000;
    ray.offset = 0.099999994f;
    if (CastRayIfCollisionReady(ray, focus, eye)) {
        eye = ray.position;
    }
    camera.setPosition(eye);
    camera.setTarget(target);
    Matrix44 lookAt;
    MakeLookAtMatrix(lookAt, eye, target, kUp);
    Matrix44 roll;
    // Roll counts in half turns: 0.03 at full weight is about 0.094 radians.
    MakeRotationZ(roll, t * std::numbers::pi_v<float> * zoom.roll);
    Xellib::multiplyMatrix(view, roll, lookAt);
    camera.setViewMatrix(view);
}
