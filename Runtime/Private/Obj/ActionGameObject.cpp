#include "Runtime/Private/Obj/ActionGameObject.h"

namespace XelEngine {

void ActionGameObject::registerClassNames() {
    GameObject::registerClassNames();
    registerClassName("ActionGameObject");
}

const char* ActionGameObject::getClassName() const {
    return "ActionGameObject";
}

} // namespace XelEngine
