#pragma once

#include "Game/Pawn/PawnSelecter.h"
#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "tests/Runtime/Private/Obj/CollisionFixture.h"

#include <vector>

// What the camera-aware pawn selecters read from the component manager, as a stage would give them.
namespace SelecterStage {

using Xellib::Vector4;

// The camera the selecters look through: the draw camera of layer 1, at eye looking at target.
inline void placeCamera(XelEngine::ComponentManager& manager, Xellib::Camera& camera, const Vector4& eye,
                        const Vector4& target) {
    camera.setPosition(eye);
    camera.setTarget(target);
    manager.setLayerCamera(&camera, 1, false);
}

// The field the sight lines meet: one block of size 2 at the position.
inline void placeField(XelEngine::ComponentManager& manager,
                       std::vector<XelEngine::Component::ComponentBase*>& created, const Vector4& at) {
    auto* block = CollisionTest::makeBody<XelEngine::Component::CollisionBlock>(manager, created, at);
    block->setBox({2, 2, 2, 0});
    manager.setFieldObject(static_cast<XelEngine::GameObject*>(block->getRoot()));
}

// Undoes both before the fixture deletes what it created.
inline void clear(XelEngine::ComponentManager& manager) {
    manager.setFieldObject(nullptr);
    manager.clearLayerCamera(1);
}

} // namespace SelecterStage
