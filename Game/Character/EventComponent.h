#pragma once

#include "Common/ComponentExtension.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/HashWrap.h"

// A game component that is also an event object: it joins the owner's event object, so every handler
// it registers lands on the owner's hub and goes when the component does. Update thread.
template <typename EngineClass>
class CEventComponent : public CComponentExtension<EngineClass>, public CEvent {
public:
    CEventComponent(IEvent* owner, const CStringHash& name) : _componentName(name) {
        if (owner != nullptr) {
            owner->AddChild(this);
        }
    }

    // The event object through which the component registers its handlers.
    CEvent* EventObject() { return this; }
    // The hub its events are sent on.
    IEvent* Hub() const { return GetParent(); }
    const CStringHash& GetComponentName() const { return _componentName; }

private:
    CStringHash _componentName;
};
