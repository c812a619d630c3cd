#include "Game/Camera/CameraShake.h"
#include "Xellib/Source/System/Singleton.h"

void IdleShakeUpdate(CameraShakeState&) {}

void RunningShakeUpdate(CameraShakeState&) {}

namespace {
CameraShakeState g_cameraShake{nullptr, &IdleShakeUpdate, {}};
} // namespace

CameraShakeState& CameraShake() {
    return g_cameraShake;
}

void RegisterShakeCamera(TPlayerCamera* camera) {
    g_cameraShake.camera = camera;
}

void StartCameraShake(const CameraShakeRequest& request) {
    if (g_cameraShake.camera == nullptr) {
        return;
    }
    g_cameraShake.parameters = request;
    g_cameraShake.update = &RunningShakeUpdate;
}

void UpdateCameraShake() {
    g_cameraShake.update(g_cameraShake);
}

namespace {
void resetForTesting() {
    g_cameraShake = CameraShakeState{nullptr, &IdleShakeUpdate, {}};
}
const Xellib::SingletonResetRegistration g_reset(&resetForTesting);
} // namespace
