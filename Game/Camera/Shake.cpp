#include "Game/Camera/Shake.h"

#include "Game/Camera/CameraShake.h"
#include "Game/Camera/CameraZoom.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Input/UnifiedPad.h"

bool CShake::TryApply() {
    if (!(frame > 0.0f) || !(power > 0.0f)) {
        return false;
    }
    XelEngine::ComponentManager* manager = XelEngine::getComponentManager();
    const Xellib::Camera* camera = manager != nullptr ? manager->getLayerCamera(1) : nullptr;
    if (camera == nullptr) {
        return false;
    }
    const Xellib::Vector4 eye = camera->getPosition();
    const float dx = eye.x - position.x;
    const float dy = eye.y - position.y;
    const float dz = eye.z - position.z;
    if (!(dx * dx + dy * dy + dz * dz < radius * radius)) {
        return false;
    }
    Apply();
    return true;
}

void CCameraShake::Apply() {
    if (CameraZoom::Global().camera == nullptr) {
        return;
    }
    CameraShakeTime() = frame;
    CameraShakeAmplitude() = power;
}

void CPadShake::Apply() {
    Xellib::UnifiedPad::getInstance()->setVibration(0, power, frame);
}
