/*
 * Builds a view of eye, target, up and field of view each frame and hands it to the framework
 * camera. The update either takes the view from a playing camera motion or derives it from the
 * component's position and follow mode with optional smoothing; shake is added last. Both paths
 * share the work block, where the play and shake calls store what later updates consume. The eye
 * is remembered before shake is applied, so the next frame's eye smoothing starts from an unshaken
 * position.
 */
#include "Runtime/Private/Obj/Component/Camera/Camera.h"

#include "Platform/Rand.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/Curve.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Graphic/Qmd/Qcm.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace XelEngine::Component {

namespace {

using Xellib::Vector4;

// Sizes both the memory block and the instance constructed in it, so the two uses must keep the
// same value.
constexpr std::int32_t kMotionNodes = 8;

// s = 0 gives from and s = 1 gives to. Nothing is clamped here, so a caller that must not
// overshoot limits s itself.
Vector4 mix(const Vector4& from, const Vector4& to, float s) {
    return {from.x + (to.x - from.x) * s, from.y + (to.y - from.y) * s, from.z + (to.z - from.z) * s,
            from.w + (to.w - from.w) * s};
}

float mix(float from, float to, float s) {
    return from + (to - from) * s;
}

// x, y and z moved by scale x direction; w kept.
void addScaled(Vector4& v, const Vector4& direction, float scale) {
    v.x += direction.x * scale;
    v.y += direction.y * scale;
    v.z += direction.z * scale;
}

// The sign of value is dropped: -2 with positive set gives 2.
float signedBy(float value, bool positive) {
    return positive ? std::fabs(value) : -std::fabs(value);
}

// Zero passes through unchanged and switches that axis off in wave.
float cyclesFor(float count, float duration) {
    if (count >= 0.0f) {
        return count;
    }
    // Duration 30 with count -2 gives 30 / 7 x 2 = 8.57, cut to 8 cycles; duration 3 with count -1
    // gives 0.43, cut to 0 and raised to 1.
    return std::max(1.0f, std::trunc(duration / 7.0f * std::fabs(count)));
}

// sin over the elapsed part of the current period; 0 for an axis without cycles.
float wave(float cycles, float elapsed, float duration) {
    if (!(cycles > 0.0f)) {
        return 0.0f;
    }
    // Duration 60 with 3 cycles has a period of 20; at elapsed 25 the remainder is 5, a quarter
    // period, so the result is 1.
    const float period = duration / cycles;
    return std::sin(2.0f * std::numbers::pi_v<float> * std::fmod(elapsed, period) / period);
}

} // namespace

Camera::Camera() : _work(std::make_unique<CameraWork>()) {
    _work->eyeRate = _defaultEyeRate;
    _work->targetRate = _defaultTargetRate;
    setLocalPosition({0.0f, 0.0f, -1.0f, 1.0f});
    _camera.reset();
    _camera.setViewMode(1);
    _motionInstance.reset();
    void* block = allocOwned(Xellib::CQcmInstance::blockSize(kMotionNodes), 32);
    // Without an engine arena the instance takes its block from the memory registry itself.
    _motionInstance.construct(kMotionNodes, block);
}

// The manager was given the address of the _camera member, so each layer must be taken back before
// that member goes away.
Camera::~Camera() {
    _work.reset();
    if (ComponentManager* manager = findComponentManager()) {
        for (int layer : _layers) {
            manager->removeLayerCamera(&_camera, layer, true);
        }
    }
    _motionResource.release();
}

void Camera::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("Camera");
}

const char* Camera::getClassName() const {
    return "Camera";
}

// Attaching overwrites the mode and offset, so setAxisMode or a custom follow offset has to come
// after it.
void Camera::onAttach() {
    ComponentBase::onAttach();
    _work->followOffset = {0.0f, 0.0f, 0.0f, 0.0f};
    _work->mode = CameraWork::kModeFollowParent;
}

void Camera::onDetach() {
    ComponentBase::onDetach();
    // Keeps the last target written to the camera. In free mode followAndSmooth no longer
    // recomputes it, so the view goes on aiming at that point.
    _followTarget = _camera.getTarget();
    _work->mode = CameraWork::kModeFree;
}

Vector4 Camera::worldAxis(int index) {
    // Brings the world matrix up to date first, so the axes reflect a move or turn made earlier in
    // the same frame.
    updateWorldMatrix(true);
    return impl().worldAxes[index];
}

void Camera::addLayer(int layer) {
    if (ComponentManager* manager = getComponentManager()) {
        manager->setLayerCamera(&_camera, layer, true);
    }
    // Restarts eye smoothing from the component's current position instead of gliding in from an
    // older eye.
    getWorldPosition(_lastEye);
    // A layer is listed once however often it is added, so the destructor removes it once.
    if (std::find(_layers.begin(), _layers.end(), layer) == _layers.end()) {
        _layers.push_back(layer);
    }
}

// The target is also set here, so getFollowTarget is already right before the next update.
void Camera::setAxisMode() {
    _work->mode = CameraWork::kModeOwnAxes;
    getWorldPosition(_followTarget);
    addScaled(_followTarget, worldAxis(0), 1.0f);
}

// Starting again replaces a running shake and restarts its clock.
void Camera::startShake(const Vector4& amplitude, float duration, const Vector4& cycles, std::int32_t flags,
                        const std::string& curveName) {
    CameraWork& w = *_work;
    w.shakeState = 1;
    w.shakeDuration = duration;
    w.shakeElapsed = 0.0f;
    w.shakeFlags = flags;
    w.shakeCurve = curveName;
    w.shakeCycles = {cyclesFor(cycles.x, duration), cyclesFor(cycles.y, duration),
                     cyclesFor(cycles.z, duration), cyclesFor(cycles.w, duration)};
    w.shakeAmplitude = amplitude;
    if ((flags & CameraWork::kShakeRandomSigns) != 0) {
        // One bit per axis picks the sign: r = 5 makes x and z positive and y negative, whatever
        // signs the caller passed.
        const int r = Crt::rand() % 7;
        w.shakeAmplitude.x = signedBy(amplitude.x, (r & 4) != 0);
        w.shakeAmplitude.y = signedBy(amplitude.y, (r & 2) != 0);
        w.shakeAmplitude.z = signedBy(amplitude.z, (r & 1) != 0);
    }
}

void Camera::playCameraMotion(Xellib::CQcm* motion, const CameraMotionParam& param) {
    CameraWork& w = *_work;
    _motionInstance.bindCameraMotion(motion);
    if (param.follow != 0 && param.frameSource != nullptr) {
        w.frameSource = makeWeakComponent(param.frameSource);
        _motionInstance.setFrame(param.frameSource->getFrame());
        _motionInstance.setLoopStart(0.0f);
        _motionInstance.setEndFrame(-1.0f);
        _motionInstance.setSpeed(1.0f);
    } else {
        w.frameSource = {};
        _motionInstance.setFrame(param.startFrame);
        _motionInstance.setLoopStart(param.startFrame);
        _motionInstance.setEndFrame(param.endFrame);
        _motionInstance.setSpeed(param.speed);
    }
    _motionInstance.setLoop(false);
    w.motion = motion;
    w.blendTotal = w.blendLeft = param.blendInTime;
    w.keepAtEnd = param.keepAtEnd;
    // The old view is needed only as the starting point of the blend, so it is not saved without
    // one.
    if (param.blendInTime > 0.0f) {
        w.savedEye = _camera.getPosition();
        w.savedTarget = _camera.getTarget();
        w.savedUp = _camera.getUp();
    }
    // Saved even without a blend, because update returns to the saved field of view when the
    // motion ends without keepAtEnd.
    w.savedFov = _camera.getFov();
    w.savedAspect = _camera.getAspect();
    w.savedNear = _camera.getNear();
    w.savedFar = _camera.getFar();
}

void Camera::onCameraMotionEnd() {}

void Camera::evaluateCameraMotion(CameraPose& pose, float step) {
    CameraWork& w = *_work;
    // The cast relies on playCameraMotion storing only a ModelAnim here. While the source lives,
    // its frame is copied and the instance advances by zero; once it is gone, the instance
    // advances by step from the last copied frame.
    if (auto* source = static_cast<ModelAnim*>(getWeakComponent(w.frameSource))) {
        _motionInstance.setFrame(source->getFrame());
        _motionInstance.update(0.0f);
    } else {
        _motionInstance.update(step);
    }
    Matrix44 world;
    readWorldMatrix(world);
    Vector4 eye = pose.eye;
    Vector4 target = pose.target;
    Vector4 up = pose.up;
    _motionInstance.getPosition(eye);
    _motionInstance.getTarget(target);
    _motionInstance.getUp(up);
    Xellib::transformVector4(pose.eye, world, eye);
    Xellib::transformVector4(pose.target, world, target);
    Xellib::transformVector4(pose.up, world, up);
    pose.fov = _motionInstance.getFieldOfView();
    pose.aspect = _motionInstance.getAspect();
    pose.nearZ = _motionInstance.getNear();
    pose.farZ = _motionInstance.getFar();
    if (w.blendLeft > 0.0f) {
        // With a total of 10 and a step of 1, the first frame has s = 0 and shows the saved view,
        // the next 0.1, and so on to 0.9; after that the motion is used unmixed.
        const float s = 1.0f - w.blendLeft / w.blendTotal;
        pose.eye = mix(w.savedEye, pose.eye, s);
        pose.target = mix(w.savedTarget, pose.target, s);
        pose.up = mix(w.savedUp, pose.up, s);
        pose.fov = mix(w.savedFov, pose.fov, s);
        pose.aspect = mix(w.savedAspect, pose.aspect, s);
        pose.nearZ = mix(w.savedNear, pose.nearZ, s);
        pose.farZ = mix(w.savedFar, pose.farZ, s);
        w.blendLeft -= step;
    }
}

void Camera::followAndSmooth(float step, Vector4& eye, Vector4& target, Vector4& up) {
    CameraWork& w = *_work;
    Vector4 position;
    getWorldPosition(position);
    if (w.mode == CameraWork::kModeFollowParent && getParent() != nullptr) {
        Vector4 p;
        getParent()->getWorldPosition(p);
        Vector4 d{p.x - position.x, p.y - position.y, p.z - position.z, 0.0f};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // A camera exactly at its parent's position keeps a zero direction, which avoids a
        // division by zero and makes the forward and side offsets drop out.
        if (length > 0.0f) {
            d = {d.x / length, d.y / length, d.z / length, 0.0f};
        }
        const Vector4 u = _camera.getUp();
        // Cross product of direction and up: direction (0, 0, 1) with up (0, 1, 0) gives side (-1,
        // 0, 0).
        const Vector4 side{d.y * u.z - d.z * u.y, d.z * u.x - d.x * u.z, d.x * u.y - d.y * u.x, 0.0f};
        _followTarget = p;
        addScaled(_followTarget, d, w.followOffset.z);
        addScaled(_followTarget, u, w.followOffset.y);
        addScaled(_followTarget, side, w.followOffset.x);
    } else if (w.mode == CameraWork::kModeOwnAxes) {
        _followTarget = position;
        addScaled(_followTarget, worldAxis(0), 1.0f);
    }
    eye = position;
    target = _followTarget;
    if (w.smoothEye != 0 || w.smoothTarget != 0) {
        eye = _lastEye;
        target = _camera.getTarget();
        // Smooths once per whole frame of step plus once for the remainder. A step of 2.5 at rate
        // 0.3 uses factors 0.75, 0.45 and 0.15, leaving about 12% of the distance; the limit of 1
        // prevents overshoot.
        for (float e = step; e > 0.0f; e -= 1.0f) {
            eye = mix(eye, position, std::min(e * w.eyeRate, 1.0f));
            target = mix(target, _followTarget, std::min(e * w.targetRate, 1.0f));
        }
        if (w.smoothEye == 0) {
            eye = position;
        }
        if (w.smoothTarget == 0) {
            target = _followTarget;
        }
    }
    up = w.mode == CameraWork::kModeOwnAxes ? worldAxis(1) : _camera.getUp();
}

void Camera::update(float step) {
    ComponentBase::update(step);
    CameraWork& w = *_work;
    Vector4 eye;
    Vector4 target;
    Vector4 up;
    float fov = _camera.getFov();
    if (w.motion != nullptr) {
        CameraPose pose;
        evaluateCameraMotion(pose, step);
        if (_motionInstance.isStopped()) {
            // Cleared before the callback, so an override of onCameraMotionEnd can start another
            // motion. keepAtEnd and the saved lens are read after it and thus hold what such a
            // call stored.
            w.motion = nullptr;
            w.frameSource = {};
            onCameraMotionEnd();
            if (w.keepAtEnd != 0) {
                Vector4 position;
                getWorldPosition(position);
                setLocalPosition({pose.eye.x - position.x, pose.eye.y - position.y, pose.eye.z - position.z,
                                  getLocalPosition().w});
                _followTarget = pose.target;
            } else {
                pose.fov = w.savedFov;
                pose.aspect = w.savedAspect;
                pose.nearZ = w.savedNear;
                pose.farZ = w.savedFar;
            }
        }
        eye = pose.eye;
        target = pose.target;
        up = pose.up;
        fov = pose.fov;
    } else {
        followAndSmooth(step, eye, target, up);
    }
    _lastEye = eye;
    // During a motion the component must not turn, since the motion is relative to its world
    // matrix and the turn would feed into the next pose.
    if (w.motion == nullptr) {
        lookAt(target, up);
    }
    updateShake(step, eye, target, up, fov);
    _camera.setFov(fov);
    _camera.setPosition(eye);
    _camera.setTarget(target);
    _camera.setUp(up);
    _camera.update(step);
}

void Camera::updateShake(float step, Vector4& eye, Vector4& target, Vector4&, float&) {
    CameraWork& w = *_work;
    if (w.shakeState == 0) {
        return;
    }
    // A shake without duration has no period: it ends without moving anything.
    if (!(w.shakeDuration > 0.0f)) {
        w.shakeState = 0;
        return;
    }
    const float b = Curve::getInstance()->evaluate(w.shakeCurve, w.shakeElapsed / w.shakeDuration);
    const float sx = wave(w.shakeCycles.x, w.shakeElapsed, w.shakeDuration);
    const float sy = wave(w.shakeCycles.y, w.shakeElapsed, w.shakeDuration);
    const float sz = wave(w.shakeCycles.z, w.shakeElapsed, w.shakeDuration);
    Vector4 offset{0.0f, 0.0f, 0.0f, 0.0f};
    addScaled(offset, worldAxis(0), b * w.shakeAmplitude.z * sz);
    addScaled(offset, worldAxis(1), b * w.shakeAmplitude.y * sy);
    addScaled(offset, worldAxis(2), b * w.shakeAmplitude.x * sx);
    // Moving eye and target together shifts the view sideways without turning it; moving just one
    // of them changes its direction.
    if ((w.shakeFlags & CameraWork::kShakeEye) != 0) {
        addScaled(eye, offset, 1.0f);
    }
    if ((w.shakeFlags & CameraWork::kShakeTarget) != 0) {
        addScaled(target, offset, 1.0f);
    }
    // Time advances after use, so the first frame samples elapsed 0, where the sines are 0 and
    // nothing moves yet.
    w.shakeElapsed += step;
    if (w.shakeElapsed >= w.shakeDuration) {
        w.shakeState = 0;
    }
}

} // namespace XelEngine::Component
