#include "Runtime/Private/Obj/CollisionSizeLimit.h"

#include "Runtime/Private/Obj/CollisionOverlap.h"

#include <cmath>

namespace XelEngine {

// The limit is the collision grid's cell size; its quotient the grid's size limit for fans and boxes.
float collisionSizeLimit() {
    return Component::collisionGridCellSize;
}

float collisionSizeLimitQuotient() {
    return Component::collisionGridLimit;
}

void setCollisionSizeLimit(float limit) {
    Component::collisionGridCellSize = limit;
    Component::collisionGridLimit = limit / std::sqrt(2.0f);
}

} // namespace XelEngine
