/*
 * Builds a pawn's collision volumes and turns the overlap of a send and a receive volume into
 * paired enter and leave events. A send volume carries a record; onHit passes it to OnSendContact,
 * which opens a contact on the first touch and rewinds its timer on later ones. The contact closes
 * when the timer runs out or ClearContacts is called, and both send the leave event. The part
 * constructors create the component, hand it to SetComponent, then bind the transform setters and
 * the child target.
 */
#include "Game/Pawn/Volume.h"

#include "Common/NameHashConstants.h"
#include "Common/TimerEventComponent.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Presentation/EventCollisionComponent.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/Event.h"

#include <exception>
#include <string>

namespace {

using XelEngine::Component::CollisionBase;
using XelEngine::Component::ComponentBase;

// Process-wide; the first volume gets 1. Wrapping after 2^32 volumes only matters for two volumes that
// touch one receiver at the same time.
std::uint32_t g_sendVolumeSerial = 0;

// The engine's largest contact timer tick: one frame, however long the frame was.
constexpr float kLargestContactStep = 1.0f / 60.0f;

// Carries a number in the pointer-sized event argument. The result need not be an address, so a
// receiver must read it as the sender meant it.
void* asArgument(std::uint64_t value) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(value));
}

std::uint64_t asValue(const void* pointer) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// Made through the manager, started at once (it has no resources), deleted with its parent.
CVolumeComponent* createRoot(CollisionBase* child) {
    auto* root = XelEngine::createComponent<CVolumeComponent>(true, child);
    root->state().resourceMarker = nullptr;
    root->requestStart(true);
    root->start();
    return root;
}

void retire(ComponentBase* timer) {
    // A contact has no timer yet while its enter event is being sent, so a clear from that handler
    // arrives here with null.
    if (timer == nullptr) {
        return;
    }
    // Stops the timer even when there is no manager to delete it.
    timer->setActive(false);
    if (XelEngine::ComponentManager* manager = XelEngine::getComponentManager()) {
        manager->deleteComponent(timer);
    }
}

} // namespace

CSendVolumeComponent::CSendVolumeComponent(const CPawnScriptShape& shape, SendRecord record)
    : _record(std::move(record)) {
    // Contacts are keyed by this number, so it replaces whatever serial the record brought along.
    _record.serial = ++g_sendVolumeSerial;
    shape.ApplyToCollision(this);
    // Set after the shape is applied, so nothing the shape writes can replace it.
    mask = kSendVolumeMask;
}

void CSendVolumeComponent::registerClassNames() {
    CollisionBase::registerClassNames();
    registerClassName(kClassName);
}

CReceiveVolumeComponent::CReceiveVolumeComponent(IEvent* pawnHub, const CPawnScriptShape& shape)
    : _pawnHub(pawnHub) {
    shape.ApplyToCollision(this);
    group = kReceiveVolumeGroup;
    addHitCallback(&CReceiveVolumeComponent::onHit, this);
}

void CReceiveVolumeComponent::registerClassNames() {
    CollisionBase::registerClassNames();
    registerClassName(kClassName);
}

void CReceiveVolumeComponent::onHit(void* self, XelEngine::Component::HitList hits, CollisionBase*) {
    // A partner of another type, or none, gives null and is ignored.
    if (auto* sender = dynamic_cast<CSendVolumeComponent*>(hits.partner)) {
        static_cast<CReceiveVolumeComponent*>(self)->OnSendContact(sender->GetRecord());
    }
}

void CReceiveVolumeComponent::OnSendContact(const SendRecord& record) {
    const auto found = _contacts.find(record.serial);
    if (found != _contacts.end()) {
        // The timer counts in this same variable, so a lasting overlap keeps pushing the leave
        // event back.
        found->second.elapsed = 0.0f;
        return;
    }
    Contact& contact = _contacts[record.serial];
    contact.hub = _pawnHub;
    // The contact is stored complete before the enter event goes out, so a handler that clears the
    // contacts also sends this one's leave event. The reference must not be used after the Send,
    // since the entry may be gone.
    contact.record = record;
    if (_pawnHub != nullptr) {
        _pawnHub->Send(record.enterEvent, asArgument(record.enterValue));
    }
    // The enter handler may have cleared the contacts.
    const auto live = _contacts.find(record.serial);
    if (live == _contacts.end()) {
        return;
    }
    auto* timer = XelEngine::createComponent<CTimerEventComponent<Expire>>(true, Expire{this, record.serial});
    timer->interval = kLeaveDelay;
    timer->repeat = false;
    // Caps one tick at 1/60 second, so a single long frame cannot end a contact. The delay of 0.1
    // takes about six ticks without a touch.
    timer->maxStep = kLargestContactStep;
    // Points into the map entry. An unordered_map does not move its elements when it grows, so
    // other contacts may come and go; the pointer is good until this entry is erased.
    timer->elapsedPointer = &live->second.elapsed;
    live->second.timer = timer;
    attachChild(timer);
}

void CReceiveVolumeComponent::Expire::operator()() const {
    volume->expire(serial);
}

void CReceiveVolumeComponent::expire(std::uint32_t serial) {
    const auto found = _contacts.find(serial);
    if (found == _contacts.end()) {
        return;
    }
    // A copy, because the erase destroys the entry. It also keeps the payload alive through the
    // Send, and with the entry already gone the handler can open a new contact for the same
    // serial.
    const Contact contact = found->second;
    _contacts.erase(found);
    retire(contact.timer);
    if (contact.hub != nullptr) {
        contact.hub->Send(contact.record.leaveEvent, asArgument(contact.record.leaveValue));
    }
}

void CReceiveVolumeComponent::ClearContacts() {
    std::unordered_map<std::uint32_t, Contact> leaving;
    // Emptied before the events go out, so a handler that clears again or opens a contact works on
    // _contacts and does not disturb this loop.
    leaving.swap(_contacts);
    for (auto& [serial, contact] : leaving) {
        retire(contact.timer);
        if (contact.hub != nullptr) {
            contact.hub->Send(contact.record.leaveEvent, asArgument(contact.record.leaveValue));
        }
    }
}

CVolumeComponent::CVolumeComponent(CollisionBase* child) : _collision(child) {
    attachChild(child);
}

TSendVolume::TSendVolume(CEvent* pawnHub, const CStringHash& name, const CSendVolumeSetting& setting)
    : TPawnComponent(pawnHub, name) {
    SendRecord record;
    record.enterEvent = setting.sendName;
    record.leaveEvent = setting.sendKey;
    // The first value goes with sendName on entering, the second with sendKey on leaving.
    record.enterValue = setting.sendValue[0];
    record.leaveValue = setting.sendValue[1];
    SetComponent(
        createRoot(XelEngine::createComponent<CSendVolumeComponent>(true, setting, std::move(record))));
    BindTransformSetters();
    RegisterBindChildTarget(this);
}

CSendVolumeComponent* TSendVolume::GetSendVolume() const {
    // The casts are unchecked and rely on the constructor having set a CVolumeComponent root
    // around a CSendVolumeComponent.
    return static_cast<CSendVolumeComponent*>(static_cast<CVolumeComponent*>(GetComponent())->GetCollision());
}

TPostVolume::TPostVolume(CEvent* pawnHub, const CStringHash& name, const CPostVolumeSetting& setting)
    : TPawnComponent(pawnHub, name), _setting(std::make_shared<CPostVolumeSetting>(setting)) {
    // A failed load is only logged; construction goes on and the volume still announces itself.
    try {
        PostEffectSettings::Load(_setting->postEffect.settings, _setting->postEffect.name);
    } catch (const std::exception& error) {
        Xellib::DebugLog::getInstance().printError(
            tsd::string((std::string("post volume keeps the default look: ") + error.what()).c_str()));
    }
    SendRecord record;
    record.enterEvent = CHashWrap("StartPostVolume");
    record.leaveEvent = CHashWrap("EndPostVolume");
    // The argument is the address of the shared setting, the same for enter and leave. The payload
    // set below keeps that address valid for contacts that outlast this part.
    record.enterValue = asValue(_setting.get());
    record.leaveValue = record.enterValue;
    record.payload = _setting;
    SetComponent(
        createRoot(XelEngine::createComponent<CSendVolumeComponent>(true, *_setting, std::move(record))));
    BindTransformSetters();
    RegisterBindChildTarget(this);
}

CSendVolumeComponent* TPostVolume::GetSendVolume() const {
    return static_cast<CSendVolumeComponent*>(static_cast<CVolumeComponent*>(GetComponent())->GetCollision());
}

TVolume::TVolume(CEvent* pawnHub, const CStringHash& name, const CVolumeSetting& setting)
    : TPawnComponent(pawnHub, name) {
    auto* collision = XelEngine::createComponent<CEventCollisionComopnent>(true);
    setting.ApplyToCollision(collision);
    // Group and mask follow the shape here too, so the setting's own bits have the last word.
    collision->group = setting.cache.collisionBits;
    collision->mask = setting.mask;
    collision->eventHub = pawnHub;
    collision->contactEvent = setting.contactEvent;
    collision->plainEvent = setting.plainEvent;
    collision->name = name;
    SetComponent(createRoot(collision));
    BindTransformSetters();
    RegisterBindChildTarget(this);
}

TReceiveVolume::TReceiveVolume(CEvent* pawnHub, const CStringHash& name, const CPawnScriptShape& setting)
    : TPawnComponent(pawnHub, name) {
    // The receive volume is the part's component itself, without a root object around it, which is
    // why GetReceiveVolume needs a single cast.
    SetComponent(XelEngine::createComponent<CReceiveVolumeComponent>(true, pawnHub, setting));
    BindTransformSetters();
    RegisterBindChildTarget(this);
    _event.Bind(NameHashConstants::Finish, [this](void* data) {
        // The event may name another part, so the hashes are compared; a null name is ignored. A
        // match posts an event, and event() answers it by finishing the part.
        if (data != nullptr && static_cast<const CHashWrap*>(data)->GetHash() == _partName.GetHash()) {
            postEvent(0);
        }
        return false;
    });
    if (pawnHub != nullptr) {
        // On the pawn: it stays with the hub, and reaches the volume only while the part lives.
        _event.Bind(NameHashConstants::RemoveEventVolume, [this](void*) {
            if (CReceiveVolumeComponent* volume = GetReceiveVolume()) {
                volume->ClearContacts();
            }
            return false;
        });
    }
}

CReceiveVolumeComponent* TReceiveVolume::GetReceiveVolume() const {
    return static_cast<CReceiveVolumeComponent*>(GetComponent());
}

TVolume* CreateVolumePart(TPawn* pawn, const CStringHash& name, const CVolumeSetting& setting) {
    TVolume* part = AttachPart<TVolume>(pawn, name, setting);
    // If no part was attached, placement is skipped and the caller gets null.
    if (part != nullptr) {
        PlaceVolume(setting, pawn, name);
    }
    return part;
}
