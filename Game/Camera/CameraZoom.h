#pragma once

#include <cstdint>

class CGameCamera;

// A finishing blow's zoom request, the payload of "StartCameraZoom". Pairs keep the action data's two
// values; the zoom reads the second of each. Times are in seconds.
struct CameraZoomParam {
    float zoomRange[2] = {1.6f, 1.6f};
    float offsetY[2] = {-1.1f, -1.1f};
    float roll[2] = {0.03f, 0.03f};
    float fieldOfView[2] = {1.38f, 1.38f};
    float waitTime = 1.0f / 30.0f;
    float inTime = 1.0f / 6.0f;
    float outTime = 1.0f / 3.0f;
    float waitSpeedScale = 0.1f;
    std::uint8_t flags[2] = {0, 1};
};

// The one zoom of the game camera: widens the field of view, pulls the eye in, looks at the focus and
// rolls while its weight rises, holds in slow motion, then eases back. Idle -> In (Start) -> Hold -> Out
// -> Idle. Threads: Update thread (the camera task's frame step and the event handlers).
struct CameraZoom {
    enum class Phase : std::uint8_t { Idle, In, Hold, Out };

    CameraZoomParam request;
    // The live game camera; cleared when its task ends.
    CGameCamera* camera = nullptr;
    Phase phase = Phase::Idle;
    float startFieldOfView = 0.0f;
    float progress = 0.0f;
    float rate = 0.0f; // progress per second
    float weight = 0.0f;
    float range = 0.0f;
    float roll = 0.0f;
    float targetFieldOfView = 0.0f;

    static CameraZoom& Global();
    // Starts or restarts at zoom-in; a restart keeps the first start's field of view.
    static void Start(const CameraZoomParam& param);

    bool IsRunning() const { return phase != Phase::Idle; }
    // The current phase's step with the time step in seconds; nothing while idle.
    void Step(float dts);

private:
    void stepIn(float dts);
    void stepHold(float dts);
    void stepOut(float dts);
    void setFieldOfView();
};

// Runs the world at scale for seconds of its time through a time-scale component; nothing for a scale
// or a time of 0 or less. Update thread.
void StartTimeScale(float scale, float seconds);

// Whether a game camera exists and its zoom is not idle. Update thread.
bool CameraZoomRunning();
