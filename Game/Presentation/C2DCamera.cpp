/*
 * Builds the fixed orthographic camera of the 2D screens and steps it with zero time. Create gives
 * the same eye and target to the inner camera and to the component, so the view set here and the
 * one the component's step produces agree.
 */
#include "Game/Presentation/C2DCamera.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"

namespace {

constexpr Xellib::Vector4 kEye{0.0f, 0.0f, -4000.0f, 1.0f};
constexpr Xellib::Vector4 kTarget{0.0f, 0.0f, 0.0f, 1.0f};
constexpr std::uint32_t kPauseExempt = 1;

} // namespace

C2DCamera* C2DCamera::Create() {
    auto* component = XelEngine::createComponent<C2DCamera>(true);
    component->setUserName("C2DCamera");
    Xellib::Camera& camera = component->getCamera();
    camera.reset();
    camera.setFov(0.0f);
    camera.setNearFar(-10000.0f, 10000.0f);
    camera.setViewMode(1);
    camera.setPosition(kEye);
    camera.setTarget(kTarget);
    // The negative up vector is what makes y grow down the screen.
    camera.setUp({0.0f, -1.0f, 0.0f, 0.0f});
    camera.setProjectionMode(1);
    camera.setOrtho(-960.0f, 960.0f, -540.0f, 540.0f);
    // The engine step places the camera at the component's own position looking at its follow target,
    // unsmoothed: the same view every frame.
    component->setLocalPosition(kEye);
    component->setFollowTarget(kTarget);
    component->work().smoothEye = 0;
    component->work().smoothTarget = 0;
    // Or-ing the bit in keeps the pause groups the component already has.
    component->setPauseGroupBits(component->getPauseGroupBits() | kPauseExempt);
    component->impl().inheritanceMask = 0;
    camera.update(1.0f);
    return component;
}

void C2DCamera::update(float) {
    Camera::update(0.0f);
}
