/*
 * Rebuilds the projection on each update and the frustum only when it is marked invalid, and keeps
 * a non-owning pointer to the current game camera, null until one is set.
 */
#include "Game/Camera/GameCamera.h"

#include "Xellib/Source/System/Singleton.h"

void CGameCamera::update(float) {
    buildProjection();
    if (!isFrustumValid()) {
        buildFrustum();
    }
}

namespace {

CGameCamera* g_currentGameCamera = nullptr;

void resetGameCameraForTesting() {
    g_currentGameCamera = nullptr;
}
const Xellib::SingletonResetRegistration g_resetGameCamera(&resetGameCameraForTesting);

} // namespace

CGameCamera* GetCurrentGameCamera() {
    return g_currentGameCamera;
}

void SetCurrentGameCamera(CGameCamera* camera) {
    g_currentGameCamera = camera;
}
