#include "Runtime/Private/Obj/GameObject.h"

namespace XelEngine {

GameObject::GameObject() {
    setActive(false);
}

GameObject::~GameObject() = default;

void GameObject::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("GameObject");
}

const char* GameObject::getClassName() const {
    return "GameObject";
}

} // namespace XelEngine
