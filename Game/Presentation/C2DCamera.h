#pragma once

#include "Runtime/Private/Obj/Component/Camera/Camera.h"

// The camera component the 2D screens are drawn through: the 1920 x 1080 reference space of the UI,
// centred on the origin, y down, orthographic. It never moves and ignores slow motion and pause.
// Threads: created and updated on the Update thread; draws read the manager's layer copies.
class C2DCamera : public XelEngine::Component::Camera {
public:
    // Builds, sets up and registers the camera (deleted with its parent); the caller adds its layers.
    static C2DCamera* Create();

    // The engine camera's step with a time of 0, whatever the frame's.
    void update(float step) override;
};
