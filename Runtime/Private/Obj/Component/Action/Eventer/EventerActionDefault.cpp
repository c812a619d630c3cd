/*
 * Routes the events of an action timeline to overridable start and end handlers. An event's name
 * is hashed and looked up in a table built at compile time; the position found there is the index
 * that the start and end switches branch on, and an unhandled name does nothing. Melee attacks,
 * looping effects and looping sounds are linked to their events in the base class, so that the end
 * handler, or the destructor when no end arrives, can find what was spawned. "ComboStart" is also
 * looked for in whole event lists when actions change.
 */
#include "Runtime/Private/Obj/Component/Action/Eventer/EventerActionDefault.h"

#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Runtime/Private/Effect/EffectObject.h"
#include "Runtime/Private/Obj/AttackGameObject.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/System/HashName.h"

namespace XelEngine::Component::Action::Eventer {

namespace {

// The order must match ActionEventIndex, because a name's position here becomes its event index:
// "RotateSpeed" stands at position 3, which is kRotateSpeed. Inserting a name in one place and not
// the other would send events to the wrong handlers.
constexpr std::array<const char*, kHandledEventCount> kHandledEventNames{
    "NonInput",       "NonComboInput", "ComboStart", "RotateSpeed", "Attack_Melee", "Attack_Bullet",
    "Effect_OneShot", "Effect_Loop",   "SE_OneShot", "SE_Loop",     "Voice",        "CollisionControl"};

constexpr std::array<std::uint32_t, kHandledEventCount> hashNames() {
    std::array<std::uint32_t, kHandledEventCount> hashes{};
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        hashes[i] = Xellib::hashName(kHandledEventNames[i]);
    }
    return hashes;
}

// Computed at compile time, so no thread ever sees it half built.
constexpr std::array<std::uint32_t, kHandledEventCount> kHandledEventHashes = hashNames();

// The first event of the list named "ComboStart".
const sEvent* findComboStart(const std::vector<sEvent>* events) {
    // A null list counts as one without the event, so the action-change callers need no check of
    // their own.
    if (events == nullptr) {
        return nullptr;
    }
    for (const sEvent& event : *events) {
        if (Xellib::hashName(event.name) == kHandledEventHashes[kComboStart]) {
            return &event;
        }
    }
    return nullptr;
}

} // namespace

// Allocated here because voicePriorities() and _startVoice dereference the pointer without a
// check.
EventerActionDefault::EventerActionDefault()
    : _voicePriorities(std::make_unique<std::vector<std::pair<std::int32_t, std::int32_t>>>()) {}

EventerActionDefault::~EventerActionDefault() {
    // The base destructor's stop would reach only the empty base ends: end the events here, while
    // our handlers still run, then dispose of what links a player gone first left behind.
    stopPlayerEvents();
    for (const ActiveEvent& link : activeEvents()) {
        disposeLinkedObject(link.nameHash, getWeakComponent(link.object));
    }
    clearActiveEvents();
}

// A link keeps no event, so a looping effect's "delete_method" can't be read here and the effect
// is stopped the default way, as stopLoopEffect does for values other than 1 and 2. The object is
// null when what was spawned has already gone. Names outside these three kinds are ignored.
void EventerActionDefault::disposeLinkedObject(std::uint32_t nameHash, ComponentBase* object) {
    if (object == nullptr) {
        return;
    }
    if (nameHash == kHandledEventHashes[kAttackMelee]) {
        endMeleeCarrier(object);
    } else if (nameHash == kHandledEventHashes[kEffectLoop]) {
        if (auto* effect = dynamic_cast<EffectObject*>(object)) {
            effect->stop(0, 1);
        }
    } else if (nameHash == kHandledEventHashes[kSeLoop]) {
        getComponentManager()->deleteComponent(object);
    }
}

void EventerActionDefault::registerClassNames() {
    EventerActionBase::registerClassNames();
    registerClassName("EventerActionDefault");
}

const std::array<std::uint32_t, kHandledEventCount>& EventerActionDefault::handledEventHashes() {
    return kHandledEventHashes;
}

// Compares hashes only, never the text. "SE_Loop" matches at position 9 and returns kSeLoop; a
// name without a match returns -1, which lands in the default branch of both switches.
int EventerActionDefault::findEventIndex(const std::string& name) {
    const std::uint32_t hash = Xellib::hashName(name);
    for (std::size_t i = 0; i < kHandledEventHashes.size(); ++i) {
        if (kHandledEventHashes[i] == hash) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void EventerActionDefault::onEventStart(sEvent* event) {
    if (event == nullptr) {
        return;
    }
    const sEvent& e = *event;
    switch (findEventIndex(e.name)) {
    case kNonInput:
        _startNonInput(e);
        break;
    case kNonComboInput:
        _startNonComboInput(e);
        break;
    case kComboStart:
        _startComboStart(e);
        break;
    case kRotateSpeed:
        _startRotateSpeed(e);
        break;
    case kAttackMelee:
        // The melee link is made here from the returned carrier, so an override need only return
        // what it spawned. Looping effects and sounds are linked inside their own start handlers,
        // so an override of those must add the link itself. A null carrier is linked too, with an
        // empty object reference.
        addActiveEvent(e, _startAttack_Melee(e));
        break;
    case kAttackBullet:
        _startAttack_Bullet(e);
        break;
    case kEffectOneShot:
        _startEffect_OneShot(e);
        break;
    case kEffectLoop:
        _startEffect_Loop(e);
        break;
    case kSeOneShot:
        _startSE_OneShot(e);
        break;
    case kSeLoop:
        _startSE_Loop(e);
        break;
    case kVoice:
        _startVoice(e);
        break;
    case kCollisionControl:
        _startCollisionControl(e);
        break;
    default:
        break;
    }
}

void EventerActionDefault::onEventEnd(sEvent* event) {
    if (event == nullptr) {
        return;
    }
    const sEvent& e = *event;
    switch (findEventIndex(e.name)) {
    case kNonInput:
        _endNonInput(e);
        break;
    case kNonComboInput:
        _endNonComboInput(e);
        break;
    case kRotateSpeed:
        _endRotateSpeed(e);
        break;
    case kAttackMelee:
        _endAttack_Melee(e);
        break;
    case kEffectLoop:
        _endEffect_Loop(e);
        break;
    case kSeLoop:
        _endSE_Loop(e);
        break;
    case kCollisionControl:
        _endCollisionControl(e);
        break;
    default:
        break; // "ComboStart" ends through the action-change listener; the rest have no end
    }
}

// The end handler runs at most once per call, for the first "ComboStart" in the list, however many
// the list holds.
void EventerActionDefault::onActionChanged(const std::vector<sEvent>* events) {
    if (const sEvent* event = findComboStart(events)) {
        _endComboStartOnChange(*event);
    }
}

void EventerActionDefault::onActionChangeQuery(const std::vector<sEvent>* events) {
    if (const sEvent* event = findComboStart(events)) {
        _startComboStartOnChange(*event);
    }
}

// The two OnChange handlers stand between the action-change listeners and the plain "ComboStart"
// handlers, so a derived set can alter what happens on a change without touching the start that
// the timeline dispatches.
void EventerActionDefault::_endComboStartOnChange(const sEvent& event) {
    _endComboStart(event);
}

void EventerActionDefault::_startComboStartOnChange(const sEvent& event) {
    _startComboStart(event);
}

std::string EventerActionDefault::convertDamageActionName(const std::string& value, const std::string&,
                                                          const std::string&) {
    return value;
}

// startEffect passes the "eff_name" text through here before it creates the effect, so an override
// can swap the effect by event or variable name.
std::string EventerActionDefault::convertEffectName(const std::string& value, const std::string&,
                                                    const std::string&) {
    return value;
}

// createEventSound uses the result both to generate the sound and as the component's user name, so
// an override changes both together.
std::string EventerActionDefault::convertSoundName(const std::string& value, const std::string&,
                                                   const std::string&) {
    return value;
}

} // namespace XelEngine::Component::Action::Eventer
