#pragma once

#include "Common/ComponentExtension.h"
#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>

// A watchdog below a component that receives contacts: the contacts of a frame set its seen flag and
// each update clears it, so an update that finds it clear knows a whole frame has passed without
// contacts. It then tells its watched component, deactivates and leaves through the component
// manager. Update thread.
class CMonitorComponent : public XelEngine::Component::ComponentBase {
public:
    void update(float step) override;
    const char* getClassName() const override { return "CMonitorComponent"; }

    std::uint8_t contactSeen = 1;

protected:
    // The watched component's end of contacts; it clears its own pointer to this monitor.
    virtual void OnContactsEnded() = 0;
};

// The monitor of one watched class: End runs on the watched component once its contacts have stopped,
// after the watched component's monitor pointer was cleared.
template <typename Watched, void (Watched::*End)()> class CAutoMonitorComponent : public CMonitorComponent {
public:
    CAutoMonitorComponent(Watched* watched, CMonitorComponent** field) : _watched(watched), _field(field) {}

    const char* getClassName() const override { return "CAutoMonitorComponent"; }

private:
    void OnContactsEnded() override {
        *_field = nullptr;
        (_watched->*End)();
    }

    Watched* _watched;
    CMonitorComponent** _field;
};

// Marks the monitor in field as seen again, or creates one below watched (deleted with it) when there is
// none. Update thread (the collision pair pass).
template <typename Monitor, typename Watched>
void EnsureMonitor(Watched* watched, CMonitorComponent*& field) {
    if (field != nullptr) {
        field->contactSeen = 1;
        return;
    }
    auto* monitor = XelEngine::createComponent<Monitor>(true, watched, &field);
    watched->attachChild(monitor);
    field = monitor;
}

// A volume that turns the engine's contact reports into two named events on its event object's hub:
// the begin event (contactEvent, with the contact list) once when contacts start, the end event
// (plainEvent, no argument) once a whole frame has passed without contacts. The pawn volume that
// creates it fills the group word, event object, event names and name. Update thread.
class CEventCollisionComopnent : public CComponentExtension<XelEngine::Component::CollisionBase> {
public:
    static constexpr const char* kClassName = "CEventCollisionComopnent";

    CEventCollisionComopnent();
    ~CEventCollisionComopnent() override;

    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }

    // Sends the begin event with the contacts; true starts a contact period (a subclass may filter).
    virtual bool OnContactBegin(XelEngine::Component::HitList& contacts);
    // Sends the end event with no argument.
    virtual void OnContactEnd();

    CMonitorComponent* Monitor() const { return _monitor; }

    CStringHash name;
    // The begin event.
    CHashWrap contactEvent;
    // The end event.
    CHashWrap plainEvent;
    // The event object whose hub the events go to; none sends nothing.
    IEvent* eventHub = nullptr;

private:
    static void OnContacts(void* context, XelEngine::Component::HitList contacts,
                           XelEngine::Component::CollisionBase* caller);
    void sendEvent(const CHashWrap& event, void* data);
    // The monitor's end of contacts: the end event.
    void ContactsEnded() { OnContactEnd(); }

    CMonitorComponent* _monitor = nullptr;
};
