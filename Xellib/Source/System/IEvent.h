#pragma once

#include "Xellib/Source/System/EventHandlerTable.h"
#include "Xellib/Source/System/EventSendCache.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstddef>
#include <set>
#include <vector>

class CEventHandle;

// An event object: a hub whose table holds handlers per name, or attached to a parent whose table it
// uses. Adding and removing handlers is queued and applied before the next send.
// Not thread safe: everything touching one table runs on one thread at a time.
class IEvent {
public:
    IEvent();
    IEvent(const IEvent&) = delete;
    IEvent& operator=(const IEvent&) = delete;
    virtual ~IEvent();

    virtual void RemoveHandler(CEventHandle* handle, const CHashWrap& name);
    virtual void AddChild(IEvent* child);
    virtual void RemoveChild(IEvent* child);

    void Send(const CHashWrap& name, void* data);
    // The same send through the sender's copy of the name's handlers on this object.
    void Send(CEventSendCache& cache, void* data);
    void ApplyRequests();
    void QueueRequest(const CHashWrap& name, CEventHandle* handle, bool add);

    // Senders go through this: the object itself for a hub, else the object it is attached to.
    IEvent* GetParent() const { return _parent; }
    bool IsChild(IEvent* child) const { return _children.count(child) != 0; }

private:
    // Calls the name's first `count` handlers in order, through the cache's copies while it holds this
    // table's list as it is (cache may be null), else from the table.
    // entries: the name's list as find() gave it just now, or null to find it when first needed.
    void Walk(std::uint32_t hash, std::uint32_t count, const EventHandlerTable::Entry* entries,
              const CEventSendCache* cache, void* data);

    struct Request {
        CHashWrap name;
        CEventHandle* handle;
        bool add;
    };

    // A send reads the table, the walk state and the queue's bounds: they share the object's first line.
    EventHandlerTable _handlers;
    // While a send walks a list, removed handles are only marked so nested sends cannot free a handle
    // the outer walk has still to read.
    int _walkDepth = 0;
    bool _purgePending = false;
    std::vector<Request> _requests;
    std::set<IEvent*> _children;
    IEvent* _parent;

    friend class CEvent;
};
