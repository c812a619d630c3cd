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

namespace {

// The object's bounding sphere covers the shape where it now is.
void refreshOwnerBounds(CollisionBase* collision) {
    if (GameObject* owner = collision->getOwnerObject()) {
        owner->updateCollisionBounds();
    }
}

} // namespace

void CollisionBase::setShape(const Shape& shape) {
    _current = static_cast<std::uint8_t>(1 - _current);
    _shapes[_current] = shape;
    refreshOwnerBounds(this);
}

void CollisionBase::setLocalPosition(const Vector4& position) {
    ComponentBase::setLocalPosition(position);
    refreshOwnerBounds(this);
}

void CollisionBase::setLocalRotation(const Vector4& rotation) {
    ComponentBase::setLocalRotation(rotation);
    refreshOwnerBounds(this);
}

void CollisionBase::setLocalScale(const Vector4& scale) {
    ComponentBase::setLocalScale(scale);
    refreshOwnerBounds(this);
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
