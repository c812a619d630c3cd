#include "Game/Camera/CameraShake.h"

#include "Game/Camera/CameraZoom.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/System/Singleton.h"

namespace {

float g_shakeTime = 0.0f;
float g_shakeAmplitude = 0.0f;

void resetForTesting() {
    g_shakeTime = 0.0f;
    g_shakeAmplitude = 0.0f;
}
const Xellib::SingletonResetRegistration g_reset(&resetForTesting);

} // namespace

float& CameraShakeTime() {
    return g_shakeTime;
}

float& CameraShakeAmplitude() {
    return g_shakeAmplitude;
}

void CShake::TryApply() {
    if (!(frame > 0.0f) || !(power > 0.0f)) {
        return;
    }
    XelEngine::ComponentManager* manager = XelEngine::getComponentManager();
    const Xellib::Camera* camera = manager != nullptr ? manager->getLayerCamera(1) : nullptr;
    if (camera == nullptr) {
        return;
    }
    const Xellib::Vector4 eye = camera->getPosition();
    const float dx = eye.x - source.x;
    const float dy = eye.y - source.y;
    const float dz = eye.z - source.z;
    if (dx * dx + dy * dy + dz * dz < radius * radius) {
        Apply();
    }
}

void CCameraShake::Apply() {
    if (CameraZoom::Global().camera == nullptr) {
        return;
    }
    g_shakeTime = frame;
    g_shakeAmplitude = power;
}

void CPadShake::Apply() {
    Xellib::UnifiedPad::getInstance()->setVibration(0, power, frame);
}
