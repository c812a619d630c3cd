#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/Qmd/QcmInstance.h"
#include "Xellib/Source/Resource/Handle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Xellib {
class CQcm;
}

namespace XelEngine::Component {

class ModelAnim;

// What the camera does each frame: how it follows, how it smooths, the playing camera motion and the
// shake.
struct CameraWork {
    static constexpr std::int32_t kModeFree = 0;
    static constexpr std::int32_t kModeFollowParent = 1;
    static constexpr std::int32_t kModeOwnAxes = 2;
    static constexpr std::int32_t kShakeEye = 1;
    static constexpr std::int32_t kShakeTarget = 2;
    static constexpr std::int32_t kShakeRandomSigns = 4;

    std::int32_t mode = kModeFree;
    // Side, up, forward; the fourth is never read.
    Xellib::Vector4 followOffset{0.0f, 0.0f, 0.0f, 1.0f};
    float eyeRate = 0.3f;
    float targetRate = 0.3f;
    std::uint8_t smoothEye = 1;
    std::uint8_t smoothTarget = 1;
    Xellib::CQcm* motion = nullptr;
    // Weak, so a frame source deleted during the shot leaves the motion on its own clock.
    WeakComponentRef frameSource;
    float blendLeft = 0.0f;
    float blendTotal = 0.0f;
    Xellib::Vector4 savedEye{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 savedTarget{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 savedUp{0.0f, 0.0f, 0.0f, 1.0f};
    float savedFov = 0.0f;
    float savedAspect = 0.0f;
    float savedNear = 0.0f;
    float savedFar = 0.0f;
    std::uint8_t keepAtEnd = 0;
    std::int32_t shakeState = 0;
    float shakeDuration = 0.0f;
    float shakeElapsed = 0.0f;
    std::int32_t shakeFlags = 0;
    Xellib::Vector4 shakeAmplitude{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 shakeCycles{0.0f, 0.0f, 0.0f, 1.0f};
    std::string shakeCurve;
};

// A camera motion's output: the view in world space and the lens.
struct CameraPose {
    Xellib::Vector4 eye{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 target{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    float fov = 0.0f;
    float aspect = 0.0f;
    float nearZ = 0.0f;
    float farZ = 0.0f;
};

struct CameraMotionParam {
    std::uint8_t follow = 0;
    float blendInTime = 0.0f; // frames
    std::uint8_t keepAtEnd = 0;
    ModelAnim* frameSource = nullptr; // with follow
    float startFrame = 0.0f;          // without follow
    float endFrame = -1.0f;           // without follow; not above 0: the motion's frame count
    float speed = 1.0f;               // without follow
};

// A framework camera in a component tree: follows its parent, looks along its own axes or stays free,
// smooths eye and target, shakes, or plays a camera motion relative to its own transform, blending in
// from the previous view. The layers it serves are drawn through its framework camera.
// Threads: constructed, updated and destroyed on the Update thread; the draw pass reads the component
// manager's per-layer copies made in the sync phase.
class Camera : public ComponentBase {
public:
    Camera();
    ~Camera() override;

    void update(float step) override;
    void onAttach() override;
    void onDetach() override;
    void registerClassNames() override;
    const char* getClassName() const override;

    virtual void playCameraMotion(Xellib::CQcm* motion, const CameraMotionParam& param); // 47
    virtual void onCameraMotionEnd();                                                    // 48
    virtual void evaluateCameraMotion(CameraPose& pose, float step);                     // 49
    // Up and field of view come along from update and are not used.
    virtual void updateShake(float step, Xellib::Vector4& eye, Xellib::Vector4& target, Xellib::Vector4& up,
                             float& fov); // 50

    // Serves the layer (and its pair: 1 with 2, 3 with 4) through this camera. Update thread.
    void addLayer(int layer);
    void setAxisMode();
    // A negative cycle count c means max(1, whole part of duration / 7 x |c|). Update thread.
    void startShake(const Xellib::Vector4& amplitude, float duration, const Xellib::Vector4& cycles,
                    std::int32_t flags, const std::string& curveName);

    Xellib::Camera& getCamera() { return _camera; }
    const Xellib::Camera& getCamera() const { return _camera; }
    CameraWork& work() { return *_work; }
    const CameraWork& work() const { return *_work; }
    const Xellib::CQcmInstance& motionInstance() const { return _motionInstance; }
    const std::vector<int>& getLayers() const { return _layers; }
    const Xellib::Vector4& getLastEye() const { return _lastEye; }
    const Xellib::Vector4& getFollowTarget() const { return _followTarget; }
    void setFollowTarget(const Xellib::Vector4& target) { _followTarget = target; }
    // Keeps the camera motion's data alive while it plays; released with the component.
    void holdMotionResource(Xellib::Resource::Handle handle) { _motionResource = std::move(handle); }

private:
    Xellib::Vector4 worldAxis(int index);
    void followAndSmooth(float step, Xellib::Vector4& eye, Xellib::Vector4& target, Xellib::Vector4& up);

    std::unique_ptr<CameraWork> _work;
    float _defaultEyeRate = 0.3f;
    float _defaultTargetRate = 0.3f;
    Xellib::Camera _camera;
    Xellib::Vector4 _lastEye{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 _followTarget{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<int> _layers;
    Xellib::CQcmInstance _motionInstance;
    Xellib::Resource::Handle _motionResource;
};

} // namespace XelEngine::Component
