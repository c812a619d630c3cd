#pragma once

#include "Xellib/Source/System/EventCallCopy.h"
#include "Xellib/Source/System/HashWrap.h"
#include "Xellib/Source/System/IEvent.h"

#include <new>
#include <type_traits>
#include <utility>

// A handler bound under a name; the table that lists it owns it (and keeps its removed flag).
class CEventHandle {
public:
    CEventHandle(const CEventHandle&) = delete;
    CEventHandle& operator=(const CEventHandle&) = delete;
    virtual ~CEventHandle() = default;
    // True asks for the handler to be removed after this call.
    virtual bool Call(void* data) = 0;
    // Fills copy when the callable may be called through a copy; false leaves it alone.
    virtual bool CopyCall(CEventCallCopy& copy) const = 0;

    const CHashWrap& GetName() const { return _name; }
    void SetName(const CHashWrap& name) { _name = name; }
    IEvent* GetTarget() const { return _target; }
    void SetTarget(IEvent* target) { _target = target; }

protected:
    CEventHandle() = default;

private:
    CHashWrap _name;
    IEvent* _target = nullptr;
};

// F is the handler bound to the sender's data pointer, with any values bound at registration.
template <typename F> class CBindEventHandle final : public CEventHandle {
public:
    explicit CBindEventHandle(F function) : _function(std::move(function)) {}

    bool Call(void* data) override { return static_cast<bool>(_function(data)); }
    bool CopyCall(CEventCallCopy& copy) const override;

    // Queues the handler on the table that will hold it; it becomes active when that queue is applied.
    static CBindEventHandle* Create(IEvent* table, const CHashWrap& name, F function);

private:
    static constexpr bool kCopyable = std::is_trivially_copyable_v<F> && sizeof(F) <= CEventCallCopy::kSize &&
                                      alignof(F) <= 8 && std::is_invocable_v<const F&, void*>;

    // The copy runs from the stack: a nested send may move the table's copy while it runs.
    static bool invokeCopy(const void* callable, void* data) {
        const F function = *std::launder(static_cast<const F*>(callable));
        return static_cast<bool>(function(data));
    }

    F _function;
};

template <typename F> bool CBindEventHandle<F>::CopyCall(CEventCallCopy& copy) const {
    if constexpr (kCopyable) {
        ::new (static_cast<void*>(copy.callable)) F(_function);
        copy.invoke = &invokeCopy;
        return true;
    } else {
        return false;
    }
}

template <typename F>
CBindEventHandle<F>* CBindEventHandle<F>::Create(IEvent* table, const CHashWrap& name, F function) {
    auto* handle = new CBindEventHandle<F>(std::move(function));
    handle->SetName(name);
    handle->SetTarget(table);
    table->QueueRequest(name, handle, true);
    return handle;
}
