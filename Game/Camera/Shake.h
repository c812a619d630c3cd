#pragma once

#include "Xellib/Source/System/VectorMath.h"

// A shake request that action events fill ("frame", "power", "radius" and the source position) and try:
// it takes effect only when the camera drawing layer 1 lies within its radius of the source.
// Threads: Update thread.
class CShake {
public:
    virtual ~CShake() = default;

    // Only with frame and power above 0, a layer-1 camera and that camera's eye nearer than radius to
    // the source; true when it applied.
    bool TryApply();
    bool Request() { return TryApply(); }
    virtual void Apply() = 0;

    Xellib::Vector4 position{0.0f, 0.0f, 0.0f, 1.0f}; // the source
    float frame = 0.0f;                               // duration in frames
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
