#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/System/HashName.h"

#include <algorithm>

namespace XelEngine::Component {

ComponentBase::ComponentBase() : _impl(std::make_unique<Impl>()) {
    getComponentManager()->registerComponent(this);
}

ComponentBase::~ComponentBase() {
    _impl->dying = true;
    if (!_impl->destroyedByParent && _parent != nullptr) {
        _parent->detachChild(this);
    }
    std::vector<ComponentBase*> children;
    children.swap(_children);
    for (ComponentBase* child : children) {
        child->onParentDestroy();
    }
    _active = false;
    getComponentManager()->unregisterComponent(this);
}

void ComponentBase::setActive(bool active) {
    _active = active;
    if (!active) {
        for (ComponentBase* child : _children) {
            child->setActive(false);
        }
    }
}

void ComponentBase::onInitialize() {}

void ComponentBase::update(float) {}

void ComponentBase::registerClassNames() {
    _impl->classNames.clear();
    _impl->classHashes.clear();
    registerClassName("ComponentBase");
}

void ComponentBase::registerClassName(const char* name) {
    _className = name;
    _classHash = Xellib::hashName(name);
    _impl->classNames.push_back(_className);
    _impl->classHashes.push_back(_classHash);
}

void ComponentBase::onParentDestroy() {
    _parent = nullptr;
    if (_impl->deleteWithParent) {
        _impl->destroyedByParent = true;
        delete this;
    }
}

const char* ComponentBase::getClassName() const {
    return "ComponentBase";
}

ComponentBase* ComponentBase::attachChild(ComponentBase* child) {
    // A component never goes under itself or its own descendants.
    for (ComponentBase* up = this; up != nullptr; up = up->_parent) {
        if (up == child) {
            return child;
        }
    }
    if (child->_parent != nullptr) {
        child->_parent->detachChild(child);
    }
    child->_parent = this;
    _children.push_back(child);
    if (!_active) {
        child->setActive(false);
    }
    return child;
}

bool ComponentBase::detachChild(ComponentBase* child) {
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it == _children.end()) {
        return false;
    }
    _children.erase(it);
    child->_parent = nullptr;
    return true;
}

void ComponentBase::initializeOnce() {
    if (_impl->initialised) {
        return;
    }
    _impl->initialised = true;
    registerClassNames();
    onInitialize();
}

} // namespace XelEngine::Component
