#pragma once

#include <memory>
#include <utility>

namespace XelEngine {

namespace Component {
class ComponentBase;
}

// A weak reference to a component: resolves to none once the component's destructor has freed its
// self cell, even when a new component later lives at the same address. Any thread.
struct WeakComponentRef {
    std::weak_ptr<Component::ComponentBase*> cell;
    Component::ComponentBase* raw = nullptr;

    WeakComponentRef() = default;
    WeakComponentRef(std::weak_ptr<Component::ComponentBase*> c, Component::ComponentBase* r)
        : cell(std::move(c)), raw(r) {}
    WeakComponentRef(const WeakComponentRef&) = default;
    WeakComponentRef& operator=(const WeakComponentRef&) = default;
    // Moving leaves the source empty.
    WeakComponentRef(WeakComponentRef&& other) noexcept
        : cell(std::move(other.cell)), raw(std::exchange(other.raw, nullptr)) {}
    WeakComponentRef& operator=(WeakComponentRef&& other) noexcept {
        cell = std::move(other.cell);
        raw = std::exchange(other.raw, nullptr);
        return *this;
    }
};

WeakComponentRef makeWeakComponent(Component::ComponentBase* component);
Component::ComponentBase* getWeakComponent(const WeakComponentRef& reference);

} // namespace XelEngine
