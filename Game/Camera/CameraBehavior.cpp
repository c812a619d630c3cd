#include "Game/Camera/CameraBehavior.h"

#include "Game/Camera/CameraMath.h"
#include "Game/Camera/CameraOptions.h"
#include "Game/Camera/CameraShake.h"
#include "Game/Camera/CameraState.h"
#include "Game/Camera/GameCamera.h"
#include "Game/Pawn/FieldComponent.h"
#include "Platform/Rand.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using Xellib::Vector4;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kLockonSide = 0.52f;
constexpr float kWallDistance = 0.59999996f;

// x and z of v divided by their length: not-a-number for a zero vector, so the angles read from it
// tell that there is no direction.
Vector4 directionXZ(const Vector4& v) {
    const float length = std::sqrt(v.x * v.x + v.z * v.z);
    return Vector4{v.x / length, 0.0f, v.z / length, 0.0f};
}

Vector4 minus(const Vector4& a, const Vector4& b) {
    return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

float clampHeightLevel(float level) {
    if (level >= 4.0f) {
        return 4.0f;
    }
    if (level <= 0.0f) {
        return 0.0f;
    }
    return level;
}

// The yaw of the line from the lock target to the focus; fallback when that line has no length.
float lockLineYaw(const CameraPose& pose, float fallback) {
    const Vector4 v = directionXZ(minus(pose.focus, pose.lockTarget));
    const float yaw = std::acos(v.z);
    if (std::isnan(yaw)) {
        return fallback;
    }
    return v.x < 0.0f ? -yaw : yaw;
}

Vector4 eyeAround(const Vector4& base, const CameraPose& pose) {
    return Vector4{base.x + std::sin(pose.yaw) * pose.distance, base.y + pose.height,
                   base.z + std::cos(pose.yaw) * pose.distance, base.w};
}

// A wall between from and eye brings the eye to the wall; answers whether it did.
bool keepInFrontOfWalls(const Vector4& from, Vector4& eye, Vector4* normal) {
    RayResult ray;
    ray.passThroughMask = 0x2000;
    ray.offset = 0.099999994f;
    if (!CastRayIfCollisionReady(ray, from, eye)) {
        return false;
    }
    eye = ray.position;
    if (normal != nullptr) {
        *normal = ray.normal;
    }
    return true;
}

float raiseHeightLevel(float level, float stickY, float dts) {
    return clampHeightLevel(level + CameraOptions::Global().pitchSpeed * CameraDeadZone(stickY) * dts * 2.0f);
}

} // namespace

float CameraDeadZone(float value) {
    if (value < -0.223f) {
        return (value + 0.223f) / 0.777f;
    }
    if (value > 0.223f) {
        return (value - 0.223f) / 0.777f;
    }
    return 0.0f;
}

float ShortestTurn(float a, float b) {
    const float d = b - a;
    float other = kTwoPi - std::fabs(d);
    if (b > a) {
        other = -other;
    }
    return std::fabs(other) > std::fabs(d) ? d : other;
}

void CCameraBehaviorBase::Run(float dt) {
    CameraState& state = *_state;
    const Vector4 eye = ComputeEye();
    state.current.eye = eye;
    state.Smooth(dt);
    const float s0 = state.side;
    Vector4 offset{0.0f, 0.0f, 0.0f, 0.0f};
    if (CameraShakeTime() > 0.0f) {
        CameraShakeTime() -= dt;
        const float amplitude = CameraShakeAmplitude();
        float values[3];
        for (float& v : values) {
            v = amplitude * (static_cast<float>(Crt::rand() % 100) / 50.0f - 1.0f);
        }
        const float m = std::max(std::min(dt, 1.0f), 0.0f);
        offset = Vector4{values[0] * m, values[1] * m, values[2] * m, m};
    }
    ApplyCameraPose(state, offset);
    const Vector4& f = state.current.focus;
    const Vector4& l = state.current.lockTarget;
    const float fx = f.x + offset.x;
    const float fz = f.z + offset.z;
    const float ex = eye.x + offset.x;
    const float ez = eye.z + offset.z;
    state.side = (fx - l.x) * (ez - l.z) - (fz - l.z) * (ex - l.x);
    if ((state.side > 0.0f && s0 < 0.0f) || (state.side < 0.0f && s0 > 0.0f)) {
        state.sideCrossed = 1;
    }
    state.previous = state.current;
}

void CCameraBehaviorNormal::OnEnter() {
    _state->previous.yawOffset = 0.0f;
    _state->current.yawOffset = 0.0f;
}

void CCameraBehaviorNormal::Reset(float yaw) {
    _state->current.heightLevel = 0.59999996f;
    SetYaw(yaw);
}

void CCameraBehaviorNormal::SetYaw(float yaw) {
    CameraState& state = *_state;
    state.current.yaw = yaw;
    state.previous.focus = state.current.focus;
    state.blendDuration = 1.0f;
    state.blendProgress = 0.0f;
}

void CCameraBehaviorNormal::Update(float dts) {
    CameraState& state = *_state;
    CameraPose& pose = state.current;
    const CameraOptions& options = CameraOptions::Global();
    if (state.holdTimer <= 0.0f) {
        pose.yaw += options.yawSpeed * CameraDeadZone(state.stickX) * dts * 2.5f;
        if (pose.yaw >= kPi) {
            pose.yaw -= kTwoPi;
        } else if (pose.yaw <= -kPi) {
            pose.yaw += kTwoPi;
        }
        pose.heightLevel = raiseHeightLevel(pose.heightLevel, state.stickY, dts);
        // Turn by the angle through which the focus moved around the eye since the last frame.
        const Vector4 c = state.camera->getPosition();
        const Vector4 u = directionXZ(minus(state.previous.focus, c));
        const Vector4 v = directionXZ(minus(pose.focus, c));
        const float a = std::acos(u.x * v.x + u.z * v.z);
        const float k = v.x * u.z - v.z * u.x;
        if (!std::isnan(a) && std::fabs(a) > 0.001f) {
            pose.yaw += k < 0.0f ? -a : a;
        }
    }
    pose.height = std::min(pose.heightLevel, 4.0f);
    pose.lookAt = pose.focus;
    pose.distance = options.distance;
}

Vector4 CCameraBehaviorNormal::ComputeEye() {
    CameraState& state = *_state;
    CameraPose& pose = state.current;
    const Vector4 base = pose.lookAt;
    Vector4 eye = eyeAround(base, pose);
    Vector4 normal{0.0f, 0.0f, 0.0f, 0.0f};
    keepInFrontOfWalls(base, eye, &normal);
    const Vector4 d = minus(eye, base);
    if (std::sqrt(Xellib::dot3(d, d)) < kWallDistance) {
        const float s = CameraDeadZone(state.stickX) * CameraOptions::Global().yawSpeed;
        if (std::fabs(s) > 0.0f) {
            pose.yaw += s * 0.01f;
        } else if (normal.x * std::cos(pose.yaw) - normal.z * std::sin(pose.yaw) < 0.0f) {
            pose.yaw -= 0.04f;
        } else {
            pose.yaw += 0.04f;
        }
        eye = eyeAround(base, pose);
        keepInFrontOfWalls(base, eye, nullptr);
    }
    return eye;
}

void CCameraBehaviorLockon::OnEnter() {
    CameraState& state = *_state;
    CameraPose& pose = state.current;
    pose.yawOffset = kLockonSide;
    state.side = 0.0f;
    state.sideCrossed = 0;
    const float y0 = pose.yaw;
    const float b = lockLineYaw(pose, y0);
    if (std::fabs(ShortestTurn(y0, b + kLockonSide)) > std::fabs(ShortestTurn(y0, b - kLockonSide))) {
        pose.yawOffset = -kLockonSide;
    }
}

void CCameraBehaviorLockon::Update(float dts) {
    CameraState& state = *_state;
    CameraPose& pose = state.current;
    const CameraPose& last = state.previous;
    pose.heightLevel = raiseHeightLevel(pose.heightLevel, state.stickY, dts);
    const float limit = (1.0f - pose.heightLevel * 0.25f) * kLockonSide;
    const float b = lockLineYaw(pose, 0.0f);
    if (std::fabs(pose.yawOffset) >= 0.9f * limit) {
        state.sideCrossed = 0;
    }
    const Vector4 u = directionXZ(minus(last.focus, last.lockTarget));
    const Vector4 v = directionXZ(minus(pose.focus, pose.lockTarget));
    const float g = u.x * v.x + u.z * v.z;
    const float a = std::acos(g);
    const float k = v.x * u.z - v.z * u.x;
    float swing = 0.0f;
    float drift = 0.0f;
    if (std::isnan(a)) {
        swing = 0.0f;
        drift = 0.0f;
    } else if (g < 0.999999f) {
        swing = (k < 0.0f ? 0.5f : -0.5f) * a;
        drift = state.sideCrossed != 0 ? kLockonSide : 0.01f;
    } else {
        drift = kLockonSide;
    }
    if (!(state.side < 0.0f)) {
        drift = -drift;
    }
    pose.yawOffset += drift * kLockonSide * 0.1f + swing;
    if (pose.yawOffset > limit) {
        pose.yawOffset = limit + (pose.yawOffset - limit) * 0.5f;
    } else if (pose.yawOffset < -limit) {
        pose.yawOffset = -limit - (-limit - pose.yawOffset) * 0.5f;
    }
    const float target = b + pose.yawOffset;
    pose.yaw = last.yaw + 0.1f * ShortestTurn(last.yaw, target);
    if (pose.yaw > kPi) {
        pose.yaw -= kTwoPi;
    } else if (pose.yaw < -kPi) {
        pose.yaw += kTwoPi;
    }
    pose.height = std::min(pose.heightLevel, 4.0f);
    const Vector4& f = pose.focus;
    const Vector4& t = pose.lockTarget;
    const Vector4 middle{f.x + (t.x - f.x) * 0.5f, f.y + (t.y - f.y) * 0.5f, f.z + (t.z - f.z) * 0.5f, f.w};
    pose.distance = CameraOptions::Global().distance;
    LerpPoint(pose.lookAt, middle, last.lookAt, 0.5f);
}

Vector4 CCameraBehaviorLockon::ComputeEye() {
    const CameraPose& pose = _state->current;
    Vector4 eye = eyeAround(pose.focus, pose);
    keepInFrontOfWalls(pose.focus, eye, nullptr);
    return eye;
}
