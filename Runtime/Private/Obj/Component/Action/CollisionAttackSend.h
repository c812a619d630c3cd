#pragma once

#include "Runtime/Private/Obj/CollisionBase.h"

namespace XelEngine::Component::Action {

// The attack sender: a collision component carrying attack parameters to what it touches.
// Least form: a collision component with the sender's class names; the attack parameters, hit timers
// and hand-over come with the attack system.
// Threads: as CollisionBase.
class CollisionAttackSend : public CollisionBase {
public:
    void registerClassNames() override;
    const char* getClassName() const override;
};

} // namespace XelEngine::Component::Action
