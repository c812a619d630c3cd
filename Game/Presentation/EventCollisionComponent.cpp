#include "Game/Presentation/EventCollisionComponent.h"

#include "Xellib/Source/System/IEvent.h"

CEventCollisionComopnent::CEventCollisionComopnent() {
    addHitCallback(&CEventCollisionComopnent::onContact, this);
}

void CEventCollisionComopnent::registerClassNames() {
    CollisionBase::registerClassNames();
    registerClassName(kClassName);
}

void CEventCollisionComopnent::onContact(void* self, XelEngine::Component::HitList hits,
                                         XelEngine::Component::CollisionBase*) {
    auto* volume = static_cast<CEventCollisionComopnent*>(self);
    if (volume->eventHub == nullptr) {
        return;
    }
    volume->eventHub->Send(volume->contactEvent, &hits);
    volume->eventHub->Send(volume->plainEvent, nullptr);
}
