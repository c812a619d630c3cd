#pragma once

#include "Runtime/Private/Obj/CollisionBase.h"

namespace XelEngine::Component {

// The blocking body of an actor: pushes and is pushed by other bodies and stands on the field.
// Least form: a collision component with the body's class names; the pushing and field response come
// with the collision system.
class CollisionBlock : public CollisionBase {
public:
    void registerClassNames() override;
    const char* getClassName() const override;
};

} // namespace XelEngine::Component
