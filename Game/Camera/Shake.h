#pragma once

#include "Xellib/Source/System/VectorMath.h"

// A shake of the camera or the pad, centred on a point: it applies only when the active camera lies
// within its radius. Least form: the camera shake hands frame and power to the camera's shake state,
// the pad shake vibrates logical pad 0; their fall-off comes with the player camera. Update thread.
class CShake {
public:
    virtual ~CShake() = default;

    // With frame > 0 and power > 0, applies when the active camera lies within radius of the position;
    // true when it applied.
    bool TryApply();
    bool Request() { return TryApply(); }
    virtual void Apply() = 0;

    Xellib::Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    float frame = 0.0f;
    float power = 0.0f;
    float radius = 0.0f;
};

class CCameraShake : public CShake {
public:
    void Apply() override;
};

class CPadShake : public CShake {
public:
    void Apply() override;
};
