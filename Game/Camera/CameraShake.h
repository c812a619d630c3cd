#pragma once

#include "Xellib/Source/System/VectorMath.h"

// A shake request that action events fill ("frame", "power", "radius" and the source position) and try:
// it takes effect only when the camera drawing layer 1 lies within its radius of the source.
// Threads: Update thread.
class CShake {
public:
    virtual ~CShake() = default;
    virtual void Apply() = 0;

    // Only with frame and power above 0, a layer-1 camera and that camera's eye nearer than radius to
    // the source.
    void TryApply();

    Xellib::Vector4 source{0.0f, 0.0f, 0.0f, 1.0f};
    float frame = 0.0f; // duration in frames
    float power = 0.0f;
    float radius = 0.0f;
};

// Shakes the game camera: a new request replaces the running shake. Nothing while no game camera lives.
class CCameraShake : public CShake {
public:
    void Apply() override;
};

// Vibrates logical pad 0 with strength power for frame.
class CPadShake : public CShake {
public:
    void Apply() override;
};

// The game camera's running shake: frames left and amplitude. Update thread.
float& CameraShakeTime();
float& CameraShakeAmplitude();
