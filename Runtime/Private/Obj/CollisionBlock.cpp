#include "Runtime/Private/Obj/CollisionBlock.h"

namespace XelEngine::Component {

void CollisionBlock::registerClassNames() {
    CollisionBase::registerClassNames();
    registerClassName("CollisionBlock");
}

const char* CollisionBlock::getClassName() const {
    return "CollisionBlock";
}

} // namespace XelEngine::Component
