#include "Xellib/Source/System/IEvent.h"

#include "Xellib/Source/System/EventHandle.h"

IEvent::IEvent() : _parent(this) {}

// The table deletes the handles still listed after the body.
IEvent::~IEvent() {
    ApplyRequests();
    if (_parent != this) {
        _parent->RemoveChild(this);
    }
    for (IEvent* child : _children) {
        child->_parent = child;
    }
    _children.clear();
}

void IEvent::QueueRequest(const CHashWrap& name, CEventHandle* handle, bool add) {
    _requests.push_back(Request{name, handle, add});
}

void IEvent::RemoveHandler(CEventHandle* handle, const CHashWrap& name) {
    QueueRequest(name, handle, false);
}

void IEvent::AddChild(IEvent* child) {
    if (child == nullptr || _children.count(child) != 0) {
        return;
    }
    child->_parent = this;
    _children.insert(child);
}

void IEvent::RemoveChild(IEvent* child) {
    auto it = _children.find(child);
    if (it == _children.end()) {
        return;
    }
    child->_parent = child;
    _children.erase(it);
    ApplyRequests();
}

void IEvent::ApplyRequests() {
    if (_requests.empty()) {
        return;
    }
    const std::size_t count = _requests.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Request request = _requests[i];
        const std::uint32_t hash = request.name.GetHash();
        if (request.add) {
            _handlers.append(hash, request.handle);
            continue;
        }
        if (!_handlers.markRemoved(hash, request.handle)) {
            continue;
        }
        if (_walkDepth > 0) {
            _purgePending = true;
            continue;
        }
        _handlers.purge(hash);
    }
    _requests.erase(_requests.begin(), _requests.begin() + static_cast<std::ptrdiff_t>(count));
}

void IEvent::Send(const CHashWrap& name, void* data) {
    const std::uint32_t hash = name.GetHash();
    if (hash == 0) {
        return;
    }
    if (!_requests.empty()) {
        ApplyRequests();
    }
    std::uint32_t count = 0;
    EventHandlerTable::Entry* entries = _handlers.find(hash, count);
    if (entries == nullptr) {
        return;
    }
    // Nothing is unlinked while walking and additions go to the end, so the first `count` entries stay
    // this name's, in order; only their storage may move when a nested send grows the table.
    std::uint32_t shape = _handlers.shape();
    const auto current = [&](std::uint32_t i) -> EventHandlerTable::Entry& {
        if (_handlers.shape() != shape) {
            std::uint32_t now = 0;
            entries = _handlers.find(hash, now);
            shape = _handlers.shape();
        }
        return entries[i];
    };
    ++_walkDepth;
    for (std::uint32_t i = 0; i < count; ++i) {
        const EventHandlerTable::Entry& entry = current(i);
        if (entry.removed) {
            _purgePending = true;
            continue;
        }
        CEventHandle* handle = entry.handle;
        const bool remove =
            entry.call.invoke != nullptr ? entry.call.invoke(entry.call.callable, data) : handle->Call(data);
        // A handler may have destroyed its own event object, which already marked the entry.
        if (remove && !current(i).removed) {
            handle->GetTarget()->RemoveHandler(handle, handle->GetName());
        }
    }
    --_walkDepth;
    if (_walkDepth == 0 && _purgePending) {
        _purgePending = false;
        _handlers.purgeAll();
    }
}
