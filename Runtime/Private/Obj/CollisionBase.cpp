#include "Runtime/Private/Obj/CollisionBase.h"

#include "Runtime/Private/Obj/GameObject.h"

namespace XelEngine {

void CollisionBase::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("CollisionBase");
}

const char* CollisionBase::getClassName() const {
    return "CollisionBase";
}

void CollisionBase::setShape(const Shape& shape) {
    _current = static_cast<std::uint8_t>(1 - _current);
    _shapes[_current] = shape;
    // The object's bounding sphere covers the new shape.
    if (GameObject* owner = getOwnerObject()) {
        owner->updateCollisionBounds();
    }
}

void CollisionBase::updateShape() {}

void CollisionBase::updateShapeTransform() {}

bool CollisionBase::checkCollision(CollisionBase*, CollisionBase*, std::vector<HitRecord>&,
                                   std::vector<HitRecord>&) {
    return false;
}

void CollisionBase::recordHits(CollisionBase* component, const std::vector<HitRecord>& hits, bool) {
    component->onHit(hits);
}

void CollisionBase::onHit(const std::vector<HitRecord>&) {}

} // namespace XelEngine
