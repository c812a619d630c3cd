#include "PostEffect/TDirectionalLight.h"

#include "Common/EffectLightChanged.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/ShadowMap.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Singleton.h"

#include <cstring>

namespace {

using Xellib::Matrix44;
using Xellib::Vector4;

Vector4 g_lastLightDirection{0.0f, 0.0f, 0.0f, 1.0f};

void resetTDirectionalLightForTesting() {
    g_lastLightDirection = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}
const Xellib::SingletonResetRegistration g_resetTDirectionalLight(&resetTDirectionalLightForTesting);

const std::uint32_t kLightDirection = Xellib::hashName("LightDirection");

} // namespace

const Vector4& LastLightDirection() {
    return g_lastLightDirection;
}

void CDirectionalLightComponent::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("CDirectionalLightComponent");
}

TDirectionalLight::~TDirectionalLight() {
    XelEngine::ComponentManager* manager = XelEngine::findComponentManager();
    if (manager == nullptr) {
        return;
    }
    if (_drawCallbackAdded) {
        manager->removeDrawCallback(&TDirectionalLight::SetLightDirectionConstant, 0, this);
    }
    if (_light != nullptr) {
        manager->deleteComponent(_light);
    }
}

std::int32_t TDirectionalLight::first() {
    XelEngine::ComponentManager* manager = XelEngine::getComponentManager();
    if (manager == nullptr) {
        return Idle;
    }
    Xellib::ShadowMapDesc shadow;
    shadow.width = 3072;
    shadow.height = 3072;
    shadow.reserved = 1;
    shadow.variance = 0;
    CDirectionalLightComponent* light = XelEngine::createComponent<CDirectionalLightComponent>(true, &shadow);
    if (_light != nullptr) {
        _light->setActive(false);
        manager->deleteComponent(_light);
    }
    _light = light;
    _light->setDirection({-1.0f, -1.0f, 1.0f, 0.0f});
    _light->setShadowFar(50.0f);
    _light->getShadowMap().setShadowBlurSigma(1.0f);
    _light->setShadowWarp(true);
    _light->setShadowBias(0.001f);
    if (!_drawCallbackAdded) {
        manager->addDrawCallback(&TDirectionalLight::SetLightDirectionConstant, 0, this);
        _drawCallbackAdded = true;
    }
    return Idle;
}

std::int32_t TDirectionalLight::update() {
    XelEngine::ComponentManager* manager = XelEngine::getComponentManager();
    if (manager == nullptr || _light == nullptr) {
        return state();
    }
    const Xellib::Camera* camera = manager->getLayerCamera(1);
    if (_cameraRelative && camera != nullptr) {
        Matrix44 m;
        Xellib::multiplyMatrix(m, camera->getInverseView(), _lightMatrix);
        Vector4 direction;
        Xellib::transformDirection(direction, m, {0.0f, 0.0f, -1.0f, 0.0f});
        _light->setDirectionUp(direction, {0.0f, 1.0f, 0.0f, 0.0f});
    } else {
        _light->setWorldMatrix(_lightMatrix);
    }
    _light->updateWorldMatrix(true);
    Matrix44 world;
    _light->readWorldMatrix(world);
    // The shaders take the way back to the light: the light's own axis (+z, the third column, since
    // matrices act on column vectors) reversed. Its third row would mirror any turned light.
    Vector4 direction;
    Xellib::normalizeVector3(direction, {-world.m[0][2], -world.m[1][2], -world.m[2][2], 0.0f});
    direction.w = 1.0f;
    {
        std::lock_guard lock(_directionLock);
        _direction = direction;
        _published = true;
    }
    if (std::memcmp(&direction, &g_lastLightDirection, sizeof direction) != 0) {
        g_lastLightDirection = direction;
        SetEffectLightChanged();
    }
    return state();
}

Vector4 TDirectionalLight::LightDirection() const {
    std::lock_guard lock(_directionLock);
    return _direction;
}

void TDirectionalLight::SetLightDirectionConstant(Xellib::Camera*, void* self) {
    const auto* task = static_cast<const TDirectionalLight*>(self);
    float values[4];
    {
        std::lock_guard lock(task->_directionLock);
        if (!task->_published) {
            return;
        }
        values[0] = task->_direction.x;
        values[1] = task->_direction.y;
        values[2] = task->_direction.z;
        values[3] = task->_direction.w;
    }
    Xellib::ConstantEngine::getInstance()->setFloat4Constant(kLightDirection, values);
}
