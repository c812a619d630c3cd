#pragma once

#include "Xellib/Source/Graphic/Camera.h"

// The camera the game draws through during stage play. Its view matrix is written whole by the camera
// task (ApplyCameraPose), so its update rebuilds only the projection and, after a lens change, the
// frustum. Threads: Update thread; draws read the component manager's copies.
class CGameCamera : public Xellib::Camera {
public:
    void update(float frameTime) override;
};

// The live camera task's camera, null otherwise; the HUD and the AI project points through it.
// Update thread.
CGameCamera* GetCurrentGameCamera();
void SetCurrentGameCamera(CGameCamera* camera);
