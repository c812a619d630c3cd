#pragma once

#include "Xellib/Source/System/EventHandle.h"
#include "Xellib/Source/System/IEvent.h"

#include <unordered_map>
#include <utility>

// An event object that remembers the handlers it registered on its parent, so they all go when it does.
class CEvent : public IEvent {
public:
    CEvent() = default;
    ~CEvent() override;

    void RemoveHandler(CEventHandle* handle, const CHashWrap& name) override;
    void AddChild(IEvent* child) override;
    void RemoveChild(IEvent* child) override;

    void RemoveAllHandlers();

    // Registers f(data) -> bool under name on the parent's table, owned by this object.
    template <typename F> CEventHandle* Bind(const CHashWrap& name, F function) {
        CEventHandle* handle = CBindEventHandle<F>::Create(GetParent(), name, std::move(function));
        handle->SetTarget(this);
        handle->SetName(name);
        if (GetParent() != this) {
            _owned[handle] = name;
        }
        return handle;
    }

    std::size_t OwnedHandleCount() const { return _owned.size(); }

private:
    std::unordered_map<CEventHandle*, CHashWrap> _owned;
};

// Embedded by some tasks in place of a plain CEvent; it behaves the same.
class CEventDeleter : public CEvent {};
