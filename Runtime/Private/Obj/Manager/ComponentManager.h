#pragma once

#include <mutex>
#include <utility>
#include <vector>

namespace XelEngine {

namespace Component {
class ComponentBase;
}

// The engine's single component manager. Least form: the registry of live components and the
// deferred deletion; the frame phases and worker threads belong to the full engine.
class ComponentManager {
public:
    ComponentManager();
    ComponentManager(const ComponentManager&) = delete;
    ComponentManager& operator=(const ComponentManager&) = delete;
    virtual ~ComponentManager();

    virtual void setDeleteWithParent(Component::ComponentBase* component, bool flag);

    void registerComponent(Component::ComponentBase* component);
    // Also takes the component out of the deletion queue, so it may be destroyed directly.
    void unregisterComponent(Component::ComponentBase* component);
    // Deactivates and queues the component for deletion at the end of the frame. Any thread.
    bool deleteComponent(Component::ComponentBase* component);
    bool isDeleted(Component::ComponentBase* component) const;
    // Deletes the queued components (the frame's deletion point).
    void deleteQueued();
    bool isRegistered(Component::ComponentBase* component) const;

private:
    mutable std::recursive_mutex _lock;
    std::vector<Component::ComponentBase*> _components;
    std::vector<Component::ComponentBase*> _deletionQueue;
};

// The global manager; throws std::logic_error("useManager") while there is none.
ComponentManager* getComponentManager();
void setComponentManager(ComponentManager* manager);

// The creation shape every engine component follows: construct, set up once, delete-with-parent.
template <typename T, typename... Args> T* createComponent(bool deleteWithParent, Args&&... args) {
    ComponentManager* manager = getComponentManager();
    T* component = new T(std::forward<Args>(args)...);
    component->initializeOnce();
    manager->setDeleteWithParent(component, deleteWithParent);
    return component;
}

} // namespace XelEngine
