#include "Game/Camera/Shake.h"

#include "Game/Camera/CameraShake.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Input/UnifiedPad.h"

bool CShake::TryApply() {
    if (frame <= 0.0f || power <= 0.0f) {
        return false;
    }
    XelEngine::ComponentManager* manager = XelEngine::getComponentManager();
    // The main view's camera.
    const Xellib::Camera* camera = manager != nullptr ? manager->getLayerCamera(1) : nullptr;
    if (camera == nullptr) {
        return false;
    }
    const Xellib::Vector4 at = camera->getPosition();
    const float x = at.x - position.x;
    const float y = at.y - position.y;
    const float z = at.z - position.z;
    if (x * x + y * y + z * z > radius * radius) {
        return false;
    }
    Apply();
    return true;
}

void CCameraShake::Apply() {
    CameraShakeRequest request;
    request.first = {frame, power, 0.0f, 0.0f};
    request.second = {position.x, position.y, position.z, position.w};
    StartCameraShake(request);
}

void CPadShake::Apply() {
    Xellib::UnifiedPad::getInstance()->setVibration(0, power, frame);
}
