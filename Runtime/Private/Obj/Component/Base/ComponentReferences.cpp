#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"

#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/XelEngine.h"

#include <limits>

namespace XelEngine {

WeakComponentRef makeWeakComponent(Component::ComponentBase* component) {
    if (component == nullptr) {
        return {};
    }
    return WeakComponentRef{component->impl().selfCell, component};
}

Component::ComponentBase* getWeakComponent(const WeakComponentRef& reference) {
    if (std::shared_ptr<Component::ComponentBase*> cell = reference.cell.lock()) {
        return *cell;
    }
    return nullptr;
}

void releaseOwnedComponent(Component::ComponentBase* held) {
    if (held == nullptr) {
        return;
    }
    held->setActive(false);
    if (ComponentManager* manager = getComponentManager()) {
        manager->deleteComponent(held);
    }
}

void createComponentBase(ComponentManager* manager, Component::ComponentBase*& out, bool deleteWithParent) {
    out = new Component::ComponentBase();
    out->initializeOnce();
    if (manager != nullptr) {
        manager->setDeleteWithParent(out, deleteWithParent ? 1 : 0);
    }
}

void createGameObject(ComponentManager* manager, GameObject*& out) {
    out = new GameObject();
    out->initializeOnce();
    out->state().resourceMarker = nullptr;
    out->requestStart(true);
    if (manager != nullptr) {
        manager->setDeleteWithParent(out, 0);
    }
}

namespace Component {

void ComponentBase::addReleaseCallback(ReleaseCallback callback, ComponentBase* registered) {
    // A pair is never registered twice.
    removeReleaseCallback(callback, registered);
    _impl->releaseCallbacks.push_back(callback);
    _impl->releaseTargets.push_back(makeWeakComponent(registered));
}

bool ComponentBase::removeReleaseCallback(ReleaseCallback callback, ComponentBase* registered) {
    std::vector<ReleaseCallback>& callbacks = _impl->releaseCallbacks;
    std::vector<WeakComponentRef>& targets = _impl->releaseTargets;
    const ComponentBase* wanted =
        registered != nullptr ? getWeakComponent(makeWeakComponent(registered)) : nullptr;
    bool removed = false;
    for (std::size_t i = 0; i < callbacks.size();) {
        const bool match =
            callbacks[i] == callback &&
            ((registered == nullptr && targets[i].raw == nullptr) || getWeakComponent(targets[i]) == wanted);
        if (match) {
            callbacks.erase(callbacks.begin() + static_cast<std::ptrdiff_t>(i));
            targets.erase(targets.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        } else {
            ++i;
        }
    }
    return removed;
}

void* ComponentBase::allocOwned(std::size_t size, std::size_t alignment) {
    EngineMemory* memory = getEngineMemory();
    if (memory == nullptr || size > std::numeric_limits<std::uint32_t>::max() ||
        alignment > std::numeric_limits<std::uint32_t>::max()) {
        return nullptr;
    }
    return memory->allocCpu(static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(alignment), this);
}

void ComponentBase::freeOwned(void* block) {
    EngineMemory* memory = getEngineMemory();
    if (memory != nullptr && block != nullptr) {
        memory->free(block);
    }
}

} // namespace Component
} // namespace XelEngine
