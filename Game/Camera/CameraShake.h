#pragma once

#include <array>
#include <cstdint>

class TPlayerCamera;

// A shake request's parameter block: three four-float vectors and an int.
struct CameraShakeRequest {
    std::array<float, 4> first{};
    std::array<float, 4> second{};
    std::array<float, 4> third{};
    std::int32_t value = 0;
};

// The game camera's shake state: the registered camera (none at start-up), the installed update routine
// (one that does nothing at start-up) and the running shake's parameters.
// Threads: Update thread.
struct CameraShakeState {
    using Routine = void (*)(CameraShakeState&);

    TPlayerCamera* camera = nullptr;
    Routine update = nullptr;
    CameraShakeRequest parameters;
};

CameraShakeState& CameraShake();
void IdleShakeUpdate(CameraShakeState& state);
// Least form: the running shake's routine; moving the camera comes with the player camera.
void RunningShakeUpdate(CameraShakeState& state);

void RegisterShakeCamera(TPlayerCamera* camera);
// Ignored while no camera is registered; else copies the request and installs the running shake.
void StartCameraShake(const CameraShakeRequest& request);
// Runs the installed routine; the player camera calls it every frame.
void UpdateCameraShake();
