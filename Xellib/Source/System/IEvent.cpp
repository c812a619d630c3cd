#include "Xellib/Source/System/IEvent.h"

#include "Xellib/Source/System/EventHandle.h"

#include <algorithm>

IEvent::IEvent() : _parent(this) {}

IEvent::~IEvent() {
    ApplyRequests();
    if (_parent != this) {
        _parent->RemoveChild(this);
    }
    for (IEvent* child : _children) {
        child->_parent = child;
    }
    _children.clear();
    for (auto& [name, list] : _handlers) {
        for (CEventHandle* handle : list) {
            delete handle;
        }
    }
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

void IEvent::purgeRemoved(HandleList& list) {
    auto kept =
        std::stable_partition(list.begin(), list.end(), [](CEventHandle* h) { return !h->IsRemoved(); });
    std::vector<CEventHandle*> doomed(kept, list.end());
    list.erase(kept, list.end());
    for (CEventHandle* handle : doomed) {
        delete handle;
    }
}

void IEvent::purgeAll() {
    _purgePending = false;
    for (auto it = _handlers.begin(); it != _handlers.end();) {
        purgeRemoved(it->second);
        it = it->second.empty() ? _handlers.erase(it) : std::next(it);
    }
}

void IEvent::ApplyRequests() {
    if (_requests.empty()) {
        return;
    }
    const std::size_t count = _requests.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Request request = _requests[i];
        if (request.add) {
            _handlers[request.name].push_back(request.handle);
            continue;
        }
        auto entry = _handlers.find(request.name);
        if (entry == _handlers.end()) {
            continue;
        }
        HandleList& list = entry->second;
        auto listed = std::find(list.begin(), list.end(), request.handle);
        if (listed != list.end()) {
            (*listed)->SetRemoved(true);
        }
        if (_walkDepth > 0) {
            _purgePending = true;
            continue;
        }
        purgeRemoved(list);
        if (list.empty()) {
            _handlers.erase(entry);
        }
    }
    _requests.erase(_requests.begin(), _requests.begin() + static_cast<std::ptrdiff_t>(count));
}

void IEvent::Send(const CHashWrap& name, void* data) {
    if (name.IsNone()) {
        return;
    }
    ApplyRequests();
    auto entry = _handlers.find(name);
    if (entry == _handlers.end()) {
        return;
    }
    // Nothing is unlinked while walking, so the list and its handles stay put; handlers added by a
    // nested send wait for the next one.
    HandleList& list = entry->second;
    const std::size_t count = list.size();
    ++_walkDepth;
    for (std::size_t i = 0; i < count; ++i) {
        CEventHandle* handle = list[i];
        if (handle->IsRemoved()) {
            _purgePending = true;
            continue;
        }
        // A handler may have destroyed its own event object, which already marked the handle.
        if (handle->Call(data) && !handle->IsRemoved()) {
            handle->GetTarget()->RemoveHandler(handle, handle->GetName());
        }
    }
    --_walkDepth;
    if (_walkDepth == 0 && _purgePending) {
        purgeAll();
    }
}
