#pragma once

#include "Common/ComponentExtension.h"
#include "Runtime/Private/Obj/Component/Light/DirectionalLightComponent.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>
#include <mutex>

namespace Xellib {
class Camera;
}

// The engine's directional light as the game makes it.
class CDirectionalLightComponent
    : public CComponentExtension<XelEngine::Component::DirectionalLightComponent> {
public:
    using CComponentExtension::CComponentExtension;
    void registerClassNames() override;
    const char* getClassName() const override { return "CDirectionalLightComponent"; }
};

// The scene's sun: owns the directional light, orients it by the light matrix (in camera space while
// camera-relative, so it keeps its direction on screen) and publishes the way to the light (its +z axis
// reversed) as "LightDirection". Created idle; the post-effect settings set it running only for a
// camera-relative light and call update themselves. Threads: first, update and the setters on the Update
// thread; the constant is set on the main thread when the next frame's drawing starts (layer 0, drawn first),
// since the constant engine is the drawing thread's alone. Destroyed on the main thread while no walk runs.
class TDirectionalLight : public CTask {
public:
    TDirectionalLight() = default;
    ~TDirectionalLight() override;

    // Creates the light (3072 x 3072 shadow map, direction (-1, -1, 1), shadow far 50, bias 0.001, shadow
    // box fitted to the view), replacing one made before; returns 3 (idle).
    std::int32_t first() override;
    // Orients the light and publishes its direction; returns the task's state.
    std::int32_t update() override;

    CDirectionalLightComponent* LightComponent() const { return _light; }
    bool FollowCamera() const { return _cameraRelative; }
    void SetFollowCamera(bool follow) { _cameraRelative = follow; }
    const Xellib::Matrix44& Rotation() const { return _lightMatrix; }
    void SetRotation(const Xellib::Matrix44& rotation) { _lightMatrix = rotation; }
    // The direction the last update published (w = 1); none before the first. Any thread.
    Xellib::Vector4 LightDirection() const;

private:
    static void SetLightDirectionConstant(Xellib::Camera* camera, void* self);

    CDirectionalLightComponent* _light = nullptr;
    Xellib::Matrix44 _lightMatrix = Xellib::Matrix44::identity();
    bool _cameraRelative = false;
    bool _drawCallbackAdded = false;
    mutable std::mutex _directionLock;
    Xellib::Vector4 _direction{0.0f, 0.0f, 0.0f, 1.0f};
    bool _published = false; // under _directionLock
};

// The direction the sun last published, (0, 0, 0, 1) at start-up. Update thread.
const Xellib::Vector4& LastLightDirection();
