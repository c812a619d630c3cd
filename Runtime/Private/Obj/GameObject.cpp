#include "Runtime/Private/Obj/GameObject.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"

namespace XelEngine {

GameObject::GameObject() : _state(std::make_unique<Impl>()) {
    ComponentBase::setActive(false);
    if (ComponentManager* manager = getComponentManager()) {
        manager->registerObject(this);
    }
}

GameObject::~GameObject() {
    if (ComponentManager* manager = getComponentManager()) {
        manager->releaseObject(this);
    }
    _state.reset();
}

void GameObject::setActive(bool active) {
    if (!_state->started) {
        _state->wantedActive = active;
        return;
    }
    if (active != isActive()) {
        if (ComponentManager* manager = getComponentManager()) {
            manager->requestActive(this, active);
        }
    }
    ComponentBase::setActive(active);
}

void GameObject::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("GameObject");
}

const char* GameObject::getClassName() const {
    return "GameObject";
}

void GameObject::onStart() {}

bool GameObject::requestStart(bool autoStart) {
    _state->autoStart = autoStart;
    if (_state->resourceMarker != nullptr) {
        return true;
    }
    if (autoStart) {
        start();
    }
    return false;
}

bool GameObject::start() {
    if (_state->started) {
        return false;
    }
    initializeOnce();
    onStart();
    _state->started = true;
    setActive(_state->wantedActive);
    return true;
}

} // namespace XelEngine
