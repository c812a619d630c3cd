#pragma once

#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "SampleGame/Writers/PolyDataWriter.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <vector>

namespace CollisionTest {

using XelEngine::Component::CollisionBase;
using XelEngine::Component::ComponentBase;
using Xellib::Vector4;

// Floor corners at height y over [x0, x1] x [z0, z1], wound so the face looks up (+Y).
inline std::vector<std::array<float, 3>> floorCorners(float y, float x0, float x1, float z0, float z1) {
    return {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}};
}

// A started game object at the position holding one collision component of class T; both go into
// created, which the arena fixture deletes.
template <typename T = CollisionBase>
T* makeBody(XelEngine::ComponentManager& manager, std::vector<ComponentBase*>& created, const Vector4& at) {
    XelEngine::GameObject* object = nullptr;
    XelEngine::createGameObject(&manager, object);
    object->setLocalPosition(at);
    auto* collision = XelEngine::createComponent<T>(false);
    object->attachChild(collision);
    created.push_back(object);
    created.push_back(collision);
    return collision;
}

// An engine with a CPU arena, so collision components can own work blocks.
class CollisionFixture : public EngineTest::ArenaFixture {
protected:
    template <typename T = CollisionBase> T* body(const Vector4& at) {
        return makeBody<T>(*manager, created, at);
    }
};

} // namespace CollisionTest
