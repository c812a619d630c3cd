#pragma once

#include <memory>

namespace XelEngine {

namespace Component {
class ComponentBase;
}

// A weak reference to a component: resolves to none once the component's destructor has freed its
// self cell, even when a new component later lives at the same address. Any thread.
struct WeakComponentRef {
    std::weak_ptr<Component::ComponentBase*> cell;
    Component::ComponentBase* raw = nullptr;
};

WeakComponentRef makeWeakComponent(Component::ComponentBase* component);
Component::ComponentBase* getWeakComponent(const WeakComponentRef& reference);

} // namespace XelEngine
