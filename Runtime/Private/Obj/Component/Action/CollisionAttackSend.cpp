#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"

namespace XelEngine::Component::Action {

void CollisionAttackSend::registerClassNames() {
    CollisionBase::registerClassNames();
    registerClassName("CollisionAttackSend");
}

const char* CollisionAttackSend::getClassName() const {
    return "CollisionAttackSend";
}

} // namespace XelEngine::Component::Action
