#pragma once

#include "Game/Pawn/PawnSelecter.h"
#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "tests/Runtime/Private/Obj/CollisionFixture.h"

#include <vector>

// What the camera-aware pawn selecters read from the component manager and the cool-finish selecter
// asks its finder, as a stage would give them.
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

// A finder that lists entry for the named finisher against entry's target only; entry must outlive it.
inline CoolFinishFinder finderFor(const CHashWrap& finisher, const CoolFinishEntry& entry) {
    return [finisher, &entry](const CHashWrap& who, const CHashWrap& target) -> const CoolFinishEntry* {
        return who == finisher && target == entry.target ? &entry : nullptr;
    };
}

} // namespace SelecterStage
