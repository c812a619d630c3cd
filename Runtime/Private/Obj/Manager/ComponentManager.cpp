#include "Runtime/Private/Obj/Manager/ComponentManager.h"

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include <algorithm>
#include <stdexcept>

namespace XelEngine {

namespace {

ComponentManager* g_manager = nullptr;

template <typename T> bool contains(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

ComponentManager* getComponentManager() {
    if (g_manager == nullptr) {
        throw std::logic_error("useManager");
    }
    return g_manager;
}

void setComponentManager(ComponentManager* manager) {
    g_manager = manager;
}

ComponentManager::ComponentManager() = default;

ComponentManager::~ComponentManager() = default;

void ComponentManager::setDeleteWithParent(Component::ComponentBase* component, bool flag) {
    component->impl().deleteWithParent = flag;
}

void ComponentManager::registerComponent(Component::ComponentBase* component) {
    std::lock_guard lock(_lock);
    _components.push_back(component);
}

void ComponentManager::unregisterComponent(Component::ComponentBase* component) {
    std::lock_guard lock(_lock);
    std::erase(_components, component);
    std::erase(_deletionQueue, component);
}

bool ComponentManager::isRegistered(Component::ComponentBase* component) const {
    std::lock_guard lock(_lock);
    return contains(_components, component);
}

bool ComponentManager::isDeleted(Component::ComponentBase* component) const {
    std::lock_guard lock(_lock);
    return !contains(_components, component) || contains(_deletionQueue, component) ||
           component->impl().dying;
}

bool ComponentManager::deleteComponent(Component::ComponentBase* component) {
    std::lock_guard lock(_lock);
    if (isDeleted(component)) {
        return true;
    }
    component->setActive(false);
    component->impl().dying = true;
    _deletionQueue.push_back(component);
    return true;
}

void ComponentManager::deleteQueued() {
    std::lock_guard lock(_lock);
    while (!_deletionQueue.empty()) {
        Component::ComponentBase* component = _deletionQueue.front();
        _deletionQueue.erase(_deletionQueue.begin());
        delete component;
    }
}

} // namespace XelEngine
