#pragma once
// The camera of the character-select scene: a game object owning a virtual pad, a pivot and a camera
// behind the pivot. The pivot turns smoothly so the camera faces the heroine being edited; the player
// pans the camera up and down by dragging and moves it in depth with two pad buttons, within a box
// around its home point; the drawn image is shifted on screen by the start settings' two offsets.
// Threads: Update thread (the engine's update and move phases).

#include "Common/ComponentExtension.h"
#include "Runtime/Private/Obj/ActionGameObject.h"
#include "Runtime/Private/Obj/Component/Camera/Camera.h"
#include "Xellib/Source/Graphic/Camera.h"

#include <cstdint>
#include <string>
#include <vector>

namespace XelEngine::Component {
class InputGamePad;
}

// The drawn camera: the camera component's view and projection, the image shifted by two offsets in
// normalised device coordinates.
class CPreviewCamera : public Xellib::Camera {
public:
    void Apply(const Xellib::Matrix44& view, const Xellib::Matrix44& projection, float offsetX,
               float offsetY);
};

// The camera component behind the pivot; registers its drawn camera for draw layers.
class CPreviewCameraControlComponent : public XelEngine::Component::Camera {
public:
    ~CPreviewCameraControlComponent() override;

    void update(float step) override;

    // Registers the drawn camera for the layer (and its pair) once.
    void RegisterLayer(int layer);
    CPreviewCamera& GetDrawnCamera() { return _drawn; }
    const std::vector<int>& GetDrawnLayers() const { return _drawnLayers; }

private:
    CPreviewCamera _drawn;
    std::vector<int> _drawnLayers;
    Xellib::Vector4 _cachedPosition{};
    bool _offsetsMissingLogged = false;
};

class CPreviewCameraComponent : public CComponentExtension<XelEngine::ActionGameObject> {
public:
    static constexpr float kTurnFrames = 18.0f;
    static constexpr int kDragArea = 198;

    CPreviewCameraComponent();
    ~CPreviewCameraComponent() override;

    void onInitialize() override;
    void update(float step) override;
    void applyMove() override;
    void registerClassNames() override;
    const char* getClassName() const override;
    void onStart() override;
    // The object carries no model animation.
    void createComponents(XelEngine::Component::ModelAnim** modelAnim,
                          XelEngine::Component::Movement** movement,
                          XelEngine::Component::CollisionBlock** collisionBlock,
                          XelEngine::Component::Action::ActManager** actManager) override;

    // Completes the running turn, goes back home, and turns from the current angle to the given one:
    // over 18 frames when animated, else at once.
    void TurnTo(float angle, bool animate);

    // v - 2π × trunc((v ± π) / 2π), +π for v ≥ 0 and -π below.
    static float WrapAngle(float v);

    const Xellib::Vector4& GetHome() const { return _home; }
    float GetCurrentAngle() const { return _currentAngle; }
    float GetTurnProgress() const { return _progress; }
    float GetStartAngle() const { return _startAngle; }
    float GetTargetAngle() const { return _targetAngle; }
    // The move vector given to the movement part in the last update.
    const Xellib::Vector4& GetLastMoveVector() const { return _lastMove; }
    XelEngine::Component::ComponentBase* GetPivot() const { return _pivot; }
    CPreviewCameraControlComponent* GetControl() const { return _control; }
    XelEngine::Component::InputGamePad* GetPad() const { return _pad; }

private:
    void setTurn();
    float pivotYaw() const;

    Xellib::Vector4 _home{0.0f, 0.72f, 0.0f, 1.0f};
    XelEngine::Component::InputGamePad* _pad = nullptr;
    XelEngine::Component::ComponentBase* _pivot = nullptr;
    CPreviewCameraControlComponent* _control = nullptr;
    float _moveFactor = 0.01f;
    float _distance = 3.3f;
    float _progress = 0.0f;
    float _currentAngle = 0.0f;
    float _startAngle = 0.0f;
    float _targetAngle = 0.0f;
    Xellib::Vector4 _lastMove{};
};

// How a preview camera is made: the character-select scene passes no parent and no name, all flags set.
struct PreviewCameraCreation {
    XelEngine::Component::ComponentBase* parent = nullptr;
    const char* userName = nullptr;
    std::int32_t userValue = 0;
    bool start = true;
    bool startAtOnce = true;
    bool registerObject = true;
};

CPreviewCameraComponent* CreatePreviewCamera(const PreviewCameraCreation& creation);
void ReleasePreviewCamera(CPreviewCameraComponent* camera);
