#pragma once

#include "Ui/Action/ActUiBase.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>

namespace Xellib {
class Camera;
}

// Where a HUD marker over a world point stands, in layout units centred on the screen (y up).
struct UiMarkerPlace {
    float x = 0.0f;
    float y = 0.0f;
    // In front of the camera and inside the limits.
    bool onScreen = false;
};

// The limits of a marker: |x| <= x, yLow <= y <= yHigh, and the y of a point behind the camera.
struct UiMarkerLimits {
    float x = 0.0f;
    float yLow = 0.0f;
    float yHigh = 0.0f;
    float yBehind = 0.0f;
};

// A point in front of the camera is clamped into the limits; one behind it waits at yBehind with x
// mirrored when it projects below the screen. NaN coordinates count as 0. Update thread.
UiMarkerPlace PlaceWorldPoint(const Xellib::Camera& camera, const Xellib::Vector4& point,
                              const UiMarkerLimits& limits);

// The lock-on cursor (widget 90) over the locked target, with the target's stun gauge on joint "gauge".
// Threads: Update thread.
class CLockonUi : public CActUiBase {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "CLockonUi"; }
    void update(float step) override;

    float previousStun = 0.0f;
    float currentStun = 0.0f;
    // The target's stun state seen in the previous update.
    std::uint8_t stunned = 0;
    std::uint8_t previousActive = 0;
};

// The destination marker (widget 93) with the distance from the player pawn in metres ("%dm").
// Threads: Update thread.
class CDestinationUi : public CActUiBase {
public:
    static constexpr std::size_t kTextSize = 32;

    void registerClassNames() override;
    const char* getClassName() const override { return "CDestinationUi"; }
    void update(float step) override;

    char text[kTextSize] = {};
};

// The pinch filter over the whole screen (widget 0) while the current player's health rate is below 0.2
// or "IsDispPinchFilter" forces it. Threads: Update thread.
class CPinchFilterUi : public CActUiBase {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "CPinchFilterUi"; }
    void update(float step) override;
};
