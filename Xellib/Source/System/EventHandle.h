#pragma once

#include "Xellib/Source/System/HashWrap.h"
#include "Xellib/Source/System/IEvent.h"

#include <type_traits>
#include <utility>

// A handler bound under a name; the table that lists it owns it.
class CEventHandle {
public:
    CEventHandle(const CEventHandle&) = delete;
    CEventHandle& operator=(const CEventHandle&) = delete;
    virtual ~CEventHandle() = default;
    // True asks for the handler to be removed after this call.
    virtual bool Call(void* data) = 0;

    const CHashWrap& GetName() const { return _name; }
    void SetName(const CHashWrap& name) { _name = name; }
    IEvent* GetTarget() const { return _target; }
    void SetTarget(IEvent* target) { _target = target; }
    bool IsRemoved() const { return _removed; }
    void SetRemoved(bool removed) { _removed = removed; }

protected:
    CEventHandle() = default;

private:
    CHashWrap _name;
    IEvent* _target = nullptr;
    bool _removed = false;
};

// F is the handler bound to the sender's data pointer, with any values bound at registration.
template <typename F> class CBindEventHandle final : public CEventHandle {
public:
    explicit CBindEventHandle(F function) : _function(std::move(function)) {}

    bool Call(void* data) override { return static_cast<bool>(_function(data)); }

    // Queues the handler on the table that will hold it; it becomes active when that queue is applied.
    static CBindEventHandle* Create(IEvent* table, const CHashWrap& name, F function);

private:
    F _function;
};

template <typename F>
CBindEventHandle<F>* CBindEventHandle<F>::Create(IEvent* table, const CHashWrap& name, F function) {
    auto* handle = new CBindEventHandle<F>(std::move(function));
    handle->SetName(name);
    handle->SetTarget(table);
    table->QueueRequest(name, handle, true);
    return handle;
}
