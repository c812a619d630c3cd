#include "Xellib/Source/System/IEvent.h"

#include "Xellib/Source/System/EventHandle.h"
#include "Xellib/Source/System/EventSendCache.h"

#include <algorithm>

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
    if (const EventHandlerTable::Entry* entries = _handlers.find(hash, count)) {
        Walk(hash, count, entries, nullptr, data);
    }
}

void IEvent::Send(CEventSendCache& cache, void* data) {
    const std::uint32_t hash = cache._hash;
    if (hash == 0) {
        return;
    }
    if (!_requests.empty()) {
        ApplyRequests();
    }
    const EventHandlerTable::Entry* entries = nullptr;
    if (cache._hub != this || cache._stamp != _handlers.stamp()) {
        std::uint32_t count = 0;
        entries = _handlers.find(hash, count);
        cache._hub = this;
        cache._stamp = _handlers.stamp();
        cache._count = count;
        cache._copied = count <= CEventSendCache::kCalls &&
                        std::all_of(entries, entries + count, [](const EventHandlerTable::Entry& entry) {
                            return entry.call.invoke != nullptr && !entry.removed;
                        });
        if (cache._copied) {
            for (std::uint32_t i = 0; i < count; ++i) {
                cache._calls[i] = entries[i].call;
            }
        }
    }
    if (cache._count != 0) {
        Walk(hash, cache._count, entries, cache._copied ? &cache : nullptr, data);
    }
}

void IEvent::Walk(std::uint32_t hash, std::uint32_t count, const EventHandlerTable::Entry* entries,
                  const CEventSendCache* cache, void* data) {
    // Nothing is unlinked while walking and additions go to the end, so the first `count` entries stay
    // this name's, in order; only their storage and flags change when a handler changes the table.
    const std::uint64_t start = _handlers.stamp();
    std::uint64_t stamp = start;
    const auto current = [&](std::uint32_t i) -> const EventHandlerTable::Entry& {
        if (entries == nullptr || _handlers.stamp() != stamp) {
            std::uint32_t now = 0;
            entries = _handlers.find(hash, now);
            stamp = _handlers.stamp();
        }
        return entries[i];
    };
    // The copies serve until the table changes; a nested send may also fill the cache anew, for this
    // table (the same copies) or another.
    const auto copied = [&] {
        return cache != nullptr && _handlers.stamp() == start && cache->_hub == this &&
               cache->_stamp == start;
    };
    ++_walkDepth;
    for (std::uint32_t i = 0; i < count; ++i) {
        bool remove = false;
        if (copied()) {
            remove = cache->_calls[i].invoke(cache->_calls[i].callable, data);
        } else {
            const EventHandlerTable::Entry& entry = current(i);
            if (entry.removed) {
                _purgePending = true;
                continue;
            }
            remove = entry.call.invoke != nullptr ? entry.call.invoke(entry.call.callable, data)
                                                  : entry.handle->Call(data);
        }
        // A handler may have destroyed its own event object, which already marked the entry.
        if (remove && !current(i).removed) {
            CEventHandle* handle = current(i).handle;
            handle->GetTarget()->RemoveHandler(handle, handle->GetName());
        }
    }
    --_walkDepth;
    if (_walkDepth == 0 && _purgePending) {
        _purgePending = false;
        _handlers.purgeAll();
    }
}
