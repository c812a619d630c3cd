/*
 * Owns the stage camera from layer registration to release and runs its frame step. The
 * constructor links the camera, zoom, draw layers, scene components and reset event; the
 * destructor undoes the shared links. In update the current behaviour works first, then the zoom
 * changes the lens, the projection is rebuilt, and the root object, sphere and listener copy the
 * result. SetAngles and the reset event run that same step at once after resetting the behaviour.
 */
#include "Game/Camera/PlayerCamera.h"

#include "Common/WorldFrameStep.h"
#include "Game/Camera/CameraZoom.h"
#include "Game/Camera/NothingCamera.h"
#include "Game/Context/GameCom.h"
#include "Game/Pawn/Pawn.h"
#include "Runtime/Private/Obj/AudioRootObject.h"
#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"

namespace {

constexpr int kGameCameraLayers[] = {10, 7, 8, 5};
constexpr std::uint32_t kSphereBits = 0x800;

} // namespace

void SetGameCameraToLayers(TPlayerCamera& task) {
    XelEngine::ComponentManager* manager = XelEngine::getComponentManager();
    if (manager == nullptr) {
        return;
    }
    manager->setLayerCamera(&task.GameCamera(), 1, true);
    for (int layer : kGameCameraLayers) {
        manager->setLayerCamera(&task.GameCamera(), layer, false);
    }
    manager->setLayerCamera(&NothingCamera(), 9, false);
}

void RemoveGameCameraFromLayers(TPlayerCamera& task) {
    XelEngine::ComponentManager* manager = XelEngine::getComponentManager();
    if (manager == nullptr) {
        return;
    }
    manager->removeLayerCamera(&NothingCamera(), 9, false);
    // Takes the layers off in the reverse of the order in which they were set.
    for (auto it = std::rbegin(kGameCameraLayers); it != std::rend(kGameCameraLayers); ++it) {
        manager->removeLayerCamera(&task.GameCamera(), *it, false);
    }
    manager->removeLayerCamera(&task.GameCamera(), 1, true);
}

// The state and behaviours keep addresses of members declared before them, so the declaration
// order matters and the task must stay at one address. Current and previous behaviour start equal,
// so the first update neither calls OnEnter nor starts a blend.
TPlayerCamera::TPlayerCamera()
    : state(&_gameCamera), normalBehavior(&state), lockonBehavior(&state), currentBehavior(&normalBehavior),
      _previousBehavior(&normalBehavior) {
    _gameCamera.setViewMode(1);
    _gameCamera.setNearFar(0.5f, _gameCamera.getFar());
    CameraZoom::Global().camera = &_gameCamera;
    SetGameCameraToLayers(*this);
    XelEngine::ComponentManager* manager = XelEngine::getComponentManager();
    // Without a manager the component pointers stay null and update skips the followers.
    if (manager != nullptr) {
        XelEngine::createGameObject(manager, _rootObject);
        _collisionSphere = XelEngine::createComponent<XelEngine::Component::CollisionBase>(true);
        _rootObject->attachChild(_collisionSphere);
        // Its local position is the eye in world space.
        _collisionSphere->impl().inheritanceMask = 0;
        _collisionSphere->setSphere(1.0f);
        _collisionSphere->mask = kSphereBits;
        _collisionSphere->group = kSphereBits;
        XelEngine::createComponentBase(manager, _listenerNode, true);
        if (XelEngine::AudioRootObject* audio = XelEngine::getAudioRootObject()) {
            audio->setListener(_listenerNode);
        }
    }
    SetCurrentGameCamera(&_gameCamera);
    if (CGameCom* game = CGameCom::GetGlobal()) {
        BindResetGameCamera(game->bootHub);
    }
}

TPlayerCamera::~TPlayerCamera() {
    // Cleared only if it is still this camera, so a newer task's registration survives.
    if (GetCurrentGameCamera() == &_gameCamera) {
        SetCurrentGameCamera(nullptr);
    }
    // A zoom started later must not reach this camera, nor a later camera take over this one's weight.
    CameraZoom& zoom = CameraZoom::Global();
    if (zoom.camera == &_gameCamera) {
        zoom.camera = nullptr;
        zoom.phase = CameraZoom::Phase::Idle;
    }
    // Done in the destructor body, while the camera member whose address was registered still
    // exists.
    RemoveGameCameraFromLayers(*this);
    XelEngine::releaseOwnedComponent(_listenerNode);
    XelEngine::releaseOwnedComponent(_rootObject);
}

void TPlayerCamera::SetAngles(float, float yaw) {
    currentBehavior->Reset(yaw);
    update();
}

void TPlayerCamera::BindResetGameCamera(IEvent* hub) {
    // A parent other than the event itself means it is already attached, so later calls do
    // nothing.
    if (hub == nullptr || _bootEvent.GetParent() != &_bootEvent) {
        return;
    }
    hub->AddChild(&_bootEvent);
    _bootEvent.Bind("ResetGameCamera", [this](void*) {
        CGameCom* game = CGameCom::GetGlobal();
        TPawn* player = game != nullptr ? game->playerPawn : nullptr;
        if (player == nullptr) {
            return false;
        }
        Xellib::Vector4 focus = player->GetTrans();
        focus.y += 1.0f;
        // Set before Reset and update so that both work from the player's present position.
        state.current.focus = focus;
        // Half a turn puts the eye on the opposite side: for rotation 0, (sin, cos) of the yaw
        // becomes (0, -1).
        currentBehavior->Reset(player->GetRotateY() + 3.14159265f);
        update();
        return false;
    });
}

std::int32_t TPlayerCamera::update() {
    // A behaviour change is noticed here by comparison, so callers only assign the pointer.
    // Restarting the blend over 30 frames makes the smoothing weight climb from 1/30 instead of
    // jumping.
    if (currentBehavior != _previousBehavior) {
        currentBehavior->OnEnter();
        state.blendDuration = 30.0f;
        state.blendProgress = 0.0f;
    }
    _previousBehavior = currentBehavior;
    const float dt = frozen != 0 ? 0.0f : GetWorldFrameStep(false);
    // Frames to seconds at 60 per second: Update and the zoom take seconds, while Run and the
    // camera take frames.
    const float dts = dt * 0.016666668f;
    currentBehavior->Update(dts);
    currentBehavior->Run(dt);
    // Stepped after Run, which therefore sees the weight of the previous step, and before the
    // camera's update, so a new field of view reaches the projection in the same frame.
    CameraZoom::Global().Step(dts);
    _gameCamera.update(dt);
    // One check covers all three followers, since the constructor creates them together.
    if (_rootObject != nullptr) {
        _rootObject->setWorldMatrix(_gameCamera.getViewMatrix());
        _collisionSphere->setLocalPosition(_gameCamera.getPosition());
        Xellib::Matrix44 listener = _gameCamera.getInverseView();
        for (auto& row : listener.m) {
            // Negates the third column only: a row (0, 0, 1, 5) becomes (0, 0, -1, 5).
            row[2] = -row[2];
        }
        _listenerNode->setWorldMatrix(listener);
    }
    return Running;
}
