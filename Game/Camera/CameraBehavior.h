#pragma once

#include "Xellib/Source/System/VectorMath.h"

struct CameraState;

// A way of placing the game camera. The camera task calls OnEnter on the first frame of a behaviour, then
// Update (time step in seconds) and Run (in frames) every frame. Update thread.
class CCameraBehaviorBase {
public:
    explicit CCameraBehaviorBase(CameraState* state) : _state(state) {}
    virtual ~CCameraBehaviorBase() = default;

    // Turn the camera to yaw at once; followed by a camera frame step. Nothing but in the normal
    // behaviour.
    virtual void Reset(float) {}
    virtual void SetYaw(float) {}
    virtual void Update(float dts) = 0;
    // The desired eye.
    virtual Xellib::Vector4 ComputeEye() = 0;
    virtual void OnEnter() = 0;

    // The common frame step: the eye, smoothing, the shake, the pose applied, the lock-line side.
    void Run(float dt);

protected:
    CameraState* _state;
};

// The free follow camera: the right stick turns and raises it, it swings along when the player walks
// past it, and turns away from walls that come within 0.6.
class CCameraBehaviorNormal : public CCameraBehaviorBase {
public:
    using CCameraBehaviorBase::CCameraBehaviorBase;

    // Behind the player after a cutscene: yaw, height level 0.6, the next frame snaps.
    void Reset(float yaw) override;
    void SetYaw(float yaw) override;
    void Update(float dts) override;
    Xellib::Vector4 ComputeEye() override;
    void OnEnter() override;
};

// Frames the player and the locked-on target from behind the player, 0.52 rad to one side of the lock
// line, swinging to the other side when the player crosses it.
class CCameraBehaviorLockon : public CCameraBehaviorBase {
public:
    using CCameraBehaviorBase::CCameraBehaviorBase;

    void Update(float dts) override;
    Xellib::Vector4 ComputeEye() override;
    void OnEnter() override;
};

// A stick axis with its dead zone: 0 within +-0.223, the rest rescaled to reach 1 at full tilt.
float CameraDeadZone(float value);
// The signed turn from angle a to angle b, the shorter way round.
float ShortestTurn(float a, float b);
