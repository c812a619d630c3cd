/*
 * Steers a directional light component and passes its direction to the shaders. Each update
 * combines the rotation with the camera's orientation if asked, writes the result to the light and
 * stores the direction under a lock. A draw callback, registered together with the light, later
 * reads that copy and sets the constant, so the two threads share only the locked value.
 */
#include "Game/Presentation/TDirectionalLight.h"

#include "Runtime/Private/Obj/Component/Light/DirectionalLightComponent.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/System/HashName.h"

namespace {

using Xellib::Matrix44;
using Xellib::Vector4;

// The rotation part of the camera's world matrix (the inverse view).
Matrix44 cameraOrientation(const Xellib::Camera& camera) {
    // Translation sits in the fourth column, so clearing its first three rows leaves the
    // orientation alone.
    Matrix44 world = camera.getInverseView();
    for (int r = 0; r < 3; ++r) {
        world.m[r][3] = 0.0f;
    }
    return world;
}

} // namespace

TDirectionalLight::~TDirectionalLight() {
    XelEngine::ComponentManager* manager = XelEngine::findComponentManager();
    if (manager == nullptr || _light == nullptr) {
        return;
    }
    // The callback holds a raw pointer to this object, so it must be removed before the object
    // goes.
    manager->removeDrawCallback(&TDirectionalLight::SetLightDirectionConstant, 0, this);
    manager->deleteComponent(_light);
}

std::int32_t TDirectionalLight::update() {
    XelEngine::ComponentManager* manager = XelEngine::findComponentManager();
    if (manager == nullptr) {
        return Running;
    }
    if (_light == nullptr) {
        _light = XelEngine::createComponent<XelEngine::Component::DirectionalLightComponent>(false);
        manager->addDrawCallback(&TDirectionalLight::SetLightDirectionConstant, 0, this);
    }
    // This value stands when following is off or layer 1 has no camera.
    Matrix44 orientation = _rotation;
    if (_followCamera != 0) {
        if (const Xellib::Camera* camera = manager->getLayerCamera(1)) {
            Xellib::multiplyMatrix(orientation, cameraOrientation(*camera), _rotation);
        }
    }
    Vector4 position;
    // The light's own position is read and written back, so the update turns it without moving it.
    _light->getWorldPosition(position);
    Matrix44 world = orientation;
    world.m[0][3] = position.x;
    world.m[1][3] = position.y;
    world.m[2][3] = position.z;
    world.m[3][0] = world.m[3][1] = world.m[3][2] = 0.0f;
    world.m[3][3] = 1.0f;
    _light->setWorldMatrix(world);
    // The direction is the orientation's third column, its z axis; an identity orientation gives
    // (0, 0, 1).
    Vector4 direction;
    Xellib::normalizeVector3(direction,
                             Vector4{orientation.m[0][2], orientation.m[1][2], orientation.m[2][2], 0.0f});
    std::lock_guard lock(_directionLock);
    _direction = direction;
    return Running;
}

Vector4 TDirectionalLight::LightDirection() const {
    std::lock_guard lock(_directionLock);
    return _direction;
}

void TDirectionalLight::SetLightDirectionConstant(Xellib::Camera*, void* self) {
    const Vector4 direction = static_cast<const TDirectionalLight*>(self)->LightDirection();
    const float values[4] = {direction.x, direction.y, direction.z, direction.w};
    Xellib::ConstantEngine::getInstance()->setFloat4Constant(Xellib::hashName("LightDirection"), values);
}
