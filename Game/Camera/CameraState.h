#pragma once

#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>

class CGameCamera;

// One camera pose. The eye lies at the base point + (sin yaw, 0, cos yaw) x distance, raised by height.
struct CameraPose {
    Xellib::Vector4 focus;      // written by the player controller: the player raised by 1.0
    Xellib::Vector4 lockTarget; // written by the player controller while locked on
    Xellib::Vector4 lookAt;
    Xellib::Vector4 eye;
    float yaw = 0.0f;
    float yawOffset = 0.0f;   // lock-on offset from the lock line
    float height = 0.0f;      // at most 4
    float heightLevel = 1.0f; // stick-controlled, 0..4
    float distance = 4.6585364f;
};

// The game camera's poses and inputs. It starts in a hold period (60 frames shown as computed), shows
// one more frame unsmoothed, then moves the eye and look-at point a fifth of the way a frame; a blend
// (a behaviour change, a new yaw) raises that weight from progress / duration to 1. Update thread.
struct CameraState {
    explicit CameraState(CGameCamera* camera) : camera(camera) {}

    // Smooths the current eye and look-at point from the previous pose; dt in frames.
    void Smooth(float dt);

    CameraPose previous;
    CameraPose current;
    CGameCamera* camera;
    float blendDuration = 6.0f; // frames
    float blendProgress = 1.0f; // 0..1
    float holdTimer = 60.0f;    // frames
    float side = 0.0f;          // signed area of the eye against the lock line
    float stickX = 0.0f;        // the player controller's camera stick, raw, -1..1
    float stickY = 0.0f;
    std::uint8_t sideCrossed = 0;
    std::uint8_t primed = 0;
};

// Writes the camera's eye, target and view from the current pose moved by offset; while a zoom runs the
// target swings to the focus, the eye is pulled in (and kept in front of walls) and the view rolls.
void ApplyCameraPose(CameraState& state, const Xellib::Vector4& offset);
