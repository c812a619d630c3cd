#pragma once

#include <cfloat>

// The state every timer shares: seconds between expiries and the time carried over since the last one.
class CTimer {
public:
    CTimer() = default;
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;
    virtual ~CTimer() = default;

    // True when nothing was done (inactive, or a step that is not positive).
    virtual bool Tick(float step) = 0;

    // True when nothing was done; otherwise fired holds this step's expiries.
    bool Update(float step);

    float interval = 0.0f;
    float elapsed = 0.0f;
    float maxStep = FLT_MAX;
    int fired = 0;
    // With 1, a step spanning several intervals counts one expiry and drops the surplus.
    int maxFires = 1;
    bool active = true;
};
