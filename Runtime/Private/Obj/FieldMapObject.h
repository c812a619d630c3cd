#pragma once

#include "Runtime/Private/Obj/GameObject.h"

namespace XelEngine {

class FieldCollisionBlockTop;

// Least form: the field (map) object as a game object whose collision record holds no block; the
// field collision blocks come with the collision system.
class FieldMapObject : public GameObject {
public:
    // The first collision block of the field, or none when the field has no collision.
    FieldCollisionBlockTop* firstCollisionBlock() const { return _firstCollisionBlock; }

private:
    FieldCollisionBlockTop* _firstCollisionBlock = nullptr;
};

} // namespace XelEngine
