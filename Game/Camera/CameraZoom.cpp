/*
 * Runs the single shared zoom as a small state machine. Start loads a request and enters the
 * zoom-in phase; each Step then advances progress by time times rate, and a phase that reaches 1
 * sets up the next one. The weight derived from progress drives the lens here and is read by the
 * pose code. Entering the hold also slows the world through StartTimeScale.
 */
#include "Game/Camera/CameraZoom.h"

#include "Common/TimeScaleComponent.h"
#include "Game/Camera/GameCamera.h"
#include "Platform/Rand.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Xellib/Source/System/Singleton.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kZoomPi = std::numbers::pi_v<float>;

// 0 to 1 along a half sine: slow at both ends.
float ease(float progress) {
    // Progress 0, 0.25, 0.5 and 1 give about 0, 0.146, 0.5 and 1.
    return std::sin(progress * kZoomPi - kZoomPi / 2.0f) * 0.5f + 0.5f;
}

// A phase of length seconds; one of 0 or less ends after 1/60 s.
float rateOf(float seconds) {
    return seconds > 0.0f ? 1.0f / seconds : 60.0f;
}

} // namespace

CameraZoom& CameraZoom::Global() {
    return Xellib::Singleton<CameraZoom>::instance();
}

bool CameraZoomRunning() {
    return GetCurrentGameCamera() != nullptr && CameraZoom::Global().IsRunning();
}

void CameraZoom::Start(const CameraZoomParam& param) {
    CameraZoom& zoom = Global();
    // Taken only from idle: during a zoom the lens is already altered, and saving it would make
    // the zoom end on the wrong field of view.
    if (zoom.phase == Phase::Idle && zoom.camera != nullptr) {
        zoom.startFieldOfView = zoom.camera->getFov();
    }
    zoom.request = param;
    zoom.phase = Phase::In;
    zoom.progress = 0.0f;
    zoom.weight = 0.0f;
    zoom.range = param.zoomRange[1];
    zoom.roll = param.roll[1];
    zoom.targetFieldOfView = param.fieldOfView[1];
    zoom.rate = rateOf(param.inTime);
    const int r = Crt::rand();
    // Picks the roll direction at random: r up to 16383 gives a negative value and flips the sign.
    if (static_cast<float>(r) / 32767.0f * 2.0f - 1.0f < 0.0f) {
        zoom.roll = -zoom.roll;
    }
}

void CameraZoom::Step(float dts) {
    switch (phase) {
    case Phase::Idle:
        return;
    case Phase::In:
        stepIn(dts);
        return;
    case Phase::Hold:
        stepHold(dts);
        return;
    case Phase::Out:
        stepOut(dts);
        return;
    }
}

void CameraZoom::stepIn(float dts) {
    progress += dts * rate;
    if (progress < 1.0f) {
        weight = ease(progress);
    } else {
        // Progress past 1 is dropped, so each phase starts from 0. The weight is pinned to 1 and
        // stays there for the whole hold.
        phase = Phase::Hold;
        progress = 0.0f;
        weight = 1.0f;
        rate = rateOf(request.waitTime);
        StartTimeScale(request.waitSpeedScale, request.waitTime);
    }
    setFieldOfView();
}

void CameraZoom::stepHold(float dts) {
    progress += dts * rate;
    if (progress >= 1.0f) {
        phase = Phase::Out;
        progress = 0.0f;
        rate = rateOf(request.outTime);
    }
    setFieldOfView();
}

void CameraZoom::stepOut(float dts) {
    progress += dts * rate;
    if (progress < 1.0f) {
        weight = 1.0f - ease(progress);
        setFieldOfView();
        return;
    }
    phase = Phase::Idle;
    if (camera != nullptr) {
        // Puts the saved field of view back exactly. The weight keeps its last value, which is why
        // readers check IsRunning first.
        camera->setFov(startFieldOfView);
    }
}

void CameraZoom::setFieldOfView() {
    if (camera != nullptr) {
        camera->setFov(startFieldOfView + (targetFieldOfView - startFieldOfView) * weight);
    }
}

void StartTimeScale(float scale, float seconds) {
    // The negated comparisons refuse NaN as well as 0 and negative values.
    if (!(seconds > 0.0f) || !(scale > 0.0f)) {
        return;
    }
    auto* slowMotion = XelEngine::createComponent<CTimeScaleComponent>(false);
    slowMotion->requestStart(true);
    // The factor is replaced, not multiplied, so a second call does not compound the first.
    CTimeScaleComponent::TimeScaleFactor() = scale;
    XelEngine::WorldManager::getInstance()->params()->worldTimeScale =
        CTimeScaleComponent::BaseTimeScale() * CTimeScaleComponent::TimeScaleFactor();
    ScheduleTimeScaleEnd(slowMotion, slowMotion, seconds);
}
