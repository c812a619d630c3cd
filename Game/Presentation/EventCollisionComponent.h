#pragma once

#include "Common/ComponentExtension.h"
#include "Runtime/Private/Obj/CollisionBase.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>

class IEvent;

// Least form: turns each contact of its shape into two events on the hub: the contact event with the
// hit list (whose partner is the touching component), then the plain event without argument; the
// begin and end batching comes with the collision events. Update thread (collision pass).
class CEventCollisionComopnent : public CComponentExtension<XelEngine::Component::CollisionBase> {
public:
    static constexpr const char* kClassName = "CEventCollisionComopnent";

    CEventCollisionComopnent();

    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }

    IEvent* eventHub = nullptr;
    CHashWrap contactEvent;
    CHashWrap plainEvent;
    CStringHash name;

private:
    static void onContact(void* self, XelEngine::Component::HitList hits,
                          XelEngine::Component::CollisionBase*);
};
