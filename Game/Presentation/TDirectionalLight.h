#pragma once

#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>
#include <mutex>

namespace Xellib {
class Camera;
}
namespace XelEngine::Component {
class DirectionalLightComponent;
}

// The scene's sun: turns its directional light component by a rotation matrix (relative to draw layer
// 1's camera while following it) and publishes the light's direction as "LightDirection".
// Threads: update and the setters on the Update thread (the post-effect task calls update directly and
// sets the follow flag and the state word itself); the constant is set on the main thread when the
// next frame's drawing starts (layer 0, drawn first), since the constant engine is the drawing
// thread's alone. Destroyed on the main thread while no walk runs.
class TDirectionalLight : public CTask {
public:
    TDirectionalLight() = default;
    ~TDirectionalLight() override;

    std::int32_t first() override { return update(); }
    // Creates the light component the first time; orients it by the rotation (after draw layer 1's
    // camera orientation when following it and that camera exists); keeps the light's direction for
    // "LightDirection". Returns 2 (running).
    std::int32_t update() override;

    XelEngine::Component::DirectionalLightComponent* LightComponent() const { return _light; }
    bool FollowCamera() const { return _followCamera != 0; }
    void SetFollowCamera(bool follow) { _followCamera = follow ? 1 : 0; }
    const Xellib::Matrix44& Rotation() const { return _rotation; }
    void SetRotation(const Xellib::Matrix44& rotation) { _rotation = rotation; }
    // The direction the last update gave the light (w = 0); (0, 0, 1) before the first. Any thread.
    Xellib::Vector4 LightDirection() const;

private:
    static void SetLightDirectionConstant(Xellib::Camera* camera, void* self);

    XelEngine::Component::DirectionalLightComponent* _light = nullptr;
    std::uint8_t _followCamera = 0;
    Xellib::Matrix44 _rotation = Xellib::Matrix44::identity();
    mutable std::mutex _directionLock;
    Xellib::Vector4 _direction{0.0f, 0.0f, 1.0f, 0.0f};
};
