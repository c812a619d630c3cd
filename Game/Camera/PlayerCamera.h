#pragma once

#include "Game/Camera/CameraBehavior.h"
#include "Game/Camera/CameraState.h"
#include "Game/Camera/GameCamera.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"

#include <cstdint>

namespace XelEngine {
class GameObject;
namespace Component {
class CollisionBase;
class ComponentBase;
} // namespace Component
} // namespace XelEngine

// The task that owns the game's 3D camera during stage play: each frame the current behaviour turns the
// player's camera stick and the points the player controller hands in into an eye, which is smoothed,
// shaken, kept in front of walls and zoomed; the view is written and a root object, a collision sphere
// at the eye and the audio listener follow the camera.
// Threads: Update thread. The player controller writes the inputs (state focus, lock target and stick,
// lockon, frozen, currentBehavior) during its own update; they take effect at the next frame step, or at
// once when it calls update itself.
class TPlayerCamera : public CTask {
public:
    // Registers the camera for its draw layers and creates its components; the camera becomes the current
    // game camera and the zoom's camera.
    TPlayerCamera();
    ~TPlayerCamera() override;

    std::int32_t first() override { return Running; }
    // One frame step; returns 2.
    std::int32_t update() override;

    // Behind the player after a cutscene: the current behaviour's Reset (yaw), then one frame step. The
    // first angle is not used.
    void SetAngles(float pitch, float yaw);
    // Answers "ResetGameCamera" on hub (the boot loader's): with a player pawn in the game context, the
    // focus on her and the camera turned behind her at once. Only the first call binds.
    void BindResetGameCamera(IEvent* hub);

    CGameCamera& GameCamera() { return _gameCamera; }
    XelEngine::GameObject* RootObject() const { return _rootObject; }
    XelEngine::Component::ComponentBase* ListenerNode() const { return _listenerNode; }
    XelEngine::Component::CollisionBase* CollisionSphere() const { return _collisionSphere; }

private:
    XelEngine::GameObject* _rootObject = nullptr;
    XelEngine::Component::ComponentBase* _listenerNode = nullptr;
    CGameCamera _gameCamera;

public:
    CameraState state;
    CCameraBehaviorNormal normalBehavior;
    CCameraBehaviorLockon lockonBehavior;
    CCameraBehaviorBase* currentBehavior;

private:
    CCameraBehaviorBase* _previousBehavior;
    XelEngine::Component::CollisionBase* _collisionSphere = nullptr;

public:
    std::uint8_t lockon = 0;
    std::uint8_t frozen = 0; // 1: the camera runs with a zero time step

private:
    CEvent _bootEvent;
};

// The game camera for draw layers 1 (with 2), 10, 7, 8 and 5; the identity camera for the screen layer 9.
void SetGameCameraToLayers(TPlayerCamera& task);
void RemoveGameCameraFromLayers(TPlayerCamera& task);
