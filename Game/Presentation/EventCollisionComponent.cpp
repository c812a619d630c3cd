#include "Game/Presentation/EventCollisionComponent.h"

using XelEngine::Component::CollisionBase;
using XelEngine::Component::HitList;

void CMonitorComponent::update(float) {
    if (contactSeen != 0) {
        contactSeen = 0;
        return;
    }
    // Told first: the watched component forgets this monitor before it goes.
    OnContactsEnded();
    setActive(false);
    if (XelEngine::ComponentManager* manager = XelEngine::getComponentManager()) {
        manager->deleteComponent(this);
    }
}

CEventCollisionComopnent::CEventCollisionComopnent() {
    addHitCallback(&CEventCollisionComopnent::OnContacts, static_cast<CollisionBase*>(this));
}

CEventCollisionComopnent::~CEventCollisionComopnent() = default;

void CEventCollisionComopnent::registerClassNames() {
    CollisionBase::registerClassNames();
    registerClassName(kClassName);
}

void CEventCollisionComopnent::OnContacts(void* context, HitList contacts, CollisionBase*) {
    auto* volume = dynamic_cast<CEventCollisionComopnent*>(static_cast<CollisionBase*>(context));
    if (volume == nullptr) {
        return;
    }
    // Later batches of the same period only keep the monitor alive.
    if (volume->_monitor != nullptr || volume->OnContactBegin(contacts)) {
        EnsureMonitor<
            CAutoMonitorComponent<CEventCollisionComopnent, &CEventCollisionComopnent::ContactsEnded>>(
            volume, volume->_monitor);
    }
}

bool CEventCollisionComopnent::OnContactBegin(HitList& contacts) {
    sendEvent(contactEvent, &contacts);
    return true;
}

void CEventCollisionComopnent::OnContactEnd() {
    sendEvent(plainEvent, nullptr);
}

void CEventCollisionComopnent::sendEvent(const CHashWrap& event, void* data) {
    if (eventHub != nullptr && eventHub->GetParent() != nullptr) {
        eventHub->GetParent()->Send(event, data);
    }
}
