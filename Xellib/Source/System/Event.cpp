#include "Xellib/Source/System/Event.h"

CEvent::~CEvent() {
    RemoveAllHandlers();
    _owned.clear();
}

void CEvent::RemoveHandler(CEventHandle* handle, const CHashWrap& name) {
    _owned.erase(handle);
    GetParent()->QueueRequest(name, handle, false);
}

void CEvent::AddChild(IEvent* child) {
    GetParent()->IEvent::AddChild(child);
}

void CEvent::RemoveChild(IEvent* child) {
    GetParent()->IEvent::RemoveChild(child);
}

void CEvent::RemoveAllHandlers() {
    if (GetParent() != this) {
        for (const auto& [handle, name] : _owned) {
            GetParent()->QueueRequest(name, handle, false);
        }
        _owned.clear();
        return;
    }
    ApplyRequests();
    _handlers.markAllRemoved();
}
