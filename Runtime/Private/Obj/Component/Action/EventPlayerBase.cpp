/*
 * Plays a timeline of events: each step turns the move from one frame to the next into start,
 * active and end flags per event, then calls the registered callbacks. stepFrame drives this, with
 * evaluateEventFlags deciding and fireEvents storing the new active state before it calls anyone.
 * The active bits of the last step and the remembered condition results link one step to the next.
 * stopActiveEvents sends the ends still owed when playback is cut short. A separate record of
 * named variables is written and read as text.
 */
#include "Runtime/Private/Obj/Component/Action/EventPlayerBase.h"

#include "Runtime/Private/DataBase/ListDataBase.h"
#include "Runtime/Private/DataBase/TextConvert.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/XelEngine.h"

#include <algorithm>
#include <utility>

namespace XelEngine::Component {
namespace {

bool bitAt(const std::vector<bool>& bits, std::size_t i) {
    return i < bits.size() && bits[i];
}

// The two lists run in parallel, entry i of one belonging to entry i of the other, so both must
// change together. Registering the same pair twice keeps both entries, and both are called.
void addRegistration(std::vector<EventCallback>& callbacks, std::vector<WeakComponentRef>& eventers,
                     ComponentBase* eventer, EventCallback callback) {
    callbacks.push_back(callback);
    eventers.push_back(makeWeakComponent(eventer));
}

// Removes duplicates too. A null eventer also matches entries whose component has gone, since
// those resolve to null as well.
bool removeRegistrations(std::vector<EventCallback>& callbacks, std::vector<WeakComponentRef>& eventers,
                         ComponentBase* eventer, EventCallback callback) {
    bool removed = false;
    for (std::size_t i = 0; i < callbacks.size();) {
        const ComponentBase* resolved = getWeakComponent(eventers[i]);
        if (callbacks[i] == callback && resolved == eventer) {
            callbacks.erase(callbacks.begin() + static_cast<std::ptrdiff_t>(i));
            eventers.erase(eventers.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        } else {
            ++i;
        }
    }
    return removed;
}

} // namespace

EventPlayerBase::EventPlayerBase() : _registry(std::make_unique<CallbackRegistry>()) {
    // A player draws nothing.
    setRender(false, true);
}

// Ends are sent before the variables are freed, so callbacks can still read them. The timeline
// that the active events point into must still exist at this point.
EventPlayerBase::~EventPlayerBase() {
    stopActiveEvents(nullptr);
    freeVariables();
}

void EventPlayerBase::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("EventPlayerBase");
}

void EventPlayerBase::freeVariables() {
    if (_variables.eventDataBase != nullptr && _variables.data != nullptr) {
        if (EngineMemory* memory = getEngineMemory()) {
            memory->free(_variables.data);
        }
    }
    // Resetting the record drops the freed pointer, so a second call finds nothing to free.
    _variables = sEvent();
}

// ---- registrations ----

void EventPlayerBase::addStartCallback(ComponentBase* eventer, EventCallback callback) {
    addRegistration(_registry->startCallbacks, _registry->startEventers, eventer, callback);
}

void EventPlayerBase::addEndCallback(ComponentBase* eventer, EventCallback callback) {
    addRegistration(_registry->endCallbacks, _registry->endEventers, eventer, callback);
}

bool EventPlayerBase::removeStartCallback(ComponentBase* eventer, EventCallback callback) {
    return removeRegistrations(_registry->startCallbacks, _registry->startEventers, eventer, callback);
}

bool EventPlayerBase::removeEndCallback(ComponentBase* eventer, EventCallback callback) {
    return removeRegistrations(_registry->endCallbacks, _registry->endEventers, eventer, callback);
}

// ---- stepping ----

void EventPlayerBase::setTimeline(std::vector<sEvent>* events, const EventDataBase* typeDataBase) {
    _events = events;
    _typeDataBase = typeDataBase;
}

// Without these bits the next step treats every event as not running before, and conditions
// remembered from earlier starts are forgotten.
void EventPlayerBase::clearEventBits() {
    _activeBits.clear();
    _registry->conditionBits.clear();
}

void EventPlayerBase::sizeActiveBits() {
    const std::size_t count = _events == nullptr ? 0 : _events->size();
    if (_activeBits.size() != count) {
        _activeBits.resize(count, false);
    }
}

std::int32_t EventPlayerBase::timingKind(const sEvent& event) const {
    if (_typeDataBase == nullptr || event.typeIndex < 0 ||
        static_cast<std::size_t>(event.typeIndex) >= _typeDataBase->events().size()) {
        // -1 matches no case in evaluateEventFlags, so an event without a known type gets no
        // flags.
        return -1;
    }
    return _typeDataBase->events()[static_cast<std::size_t>(event.typeIndex)].timing;
}

void EventPlayerBase::stepFrame(float prev, float cur, float length, bool loop, bool first) {
    _registry->currentFrame = cur;
    _activeEvents.clear();
    if (_events == nullptr || _typeDataBase == nullptr) {
        return;
    }
    sizeActiveBits();
    std::vector<EventFrameFlags> flags = takeFlagStorage();
    // Must come before fireEvents: conditions are compared with the active bits of the previous
    // step, which fireEvents overwrites.
    evaluateEventFlags(prev, cur, length, loop, first, flags);
    fireEvents(flags);
    returnFlagStorage(std::move(flags));
}

// Calls no callbacks and leaves the active bits alone, but still updates the remembered condition
// results.
std::vector<EventFrameFlags> EventPlayerBase::evaluateEventFlags(float prev, float cur, float length,
                                                                 bool loop, bool first) {
    std::vector<EventFrameFlags> flags;
    evaluateEventFlags(prev, cur, length, loop, first, flags);
    return flags;
}

void EventPlayerBase::evaluateEventFlags(float prev, float cur, float length, bool loop, bool first,
                                         std::vector<EventFrameFlags>& flags) {
    flags.clear();
    if (_events == nullptr || _typeDataBase == nullptr) {
        return;
    }
    const std::size_t count = _events->size();
    std::vector<bool>& conditionBits = _registry->conditionBits;
    if (first || conditionBits.size() < count) {
        conditionBits.resize(count, false);
    }
    const bool wrapped = prev > cur;
    // Frame tests use the range above lo up to and including cur. On a first step from 0 to 0, lo
    // is -1, so an event at frame 0 starts. A looping wrap from 58 to 2 also gives -1, so frames 0
    // to 2 are covered again. The same jump without loop gives 57, and no frame lies above 57 and
    // at or below 2.
    const float lo = (loop && wrapped) ? -1.0f : ((first || wrapped) ? prev - 1.0f : prev);
    flags.resize(count);
    // Read afresh each step: the timeline's owner may edit an event in place.
    for (std::size_t i = 0; i < count; ++i) {
        const sEvent& event = (*_events)[i];
        const float s = event.startFrame;
        const float e = event.endFrame;
        bool start = false;
        bool active = false;
        bool end = false;
        switch (timingKind(event)) {
        // No frame test ends this kind; its end comes from a failing condition or from
        // stopActiveEvents.
        case 0:
            start = first;
            active = true;
            break;
        case 1:
            // A single instant: active for just the step that passes s, with no end.
            start = active = (lo < s && s <= cur);
            break;
        case 2: {
            start = lo < s && s <= cur;
            // The end frame itself is excluded: with s 10 and e 20, the step reaching 20 is no
            // longer active and sets end instead.
            active = s <= cur && cur < e;
            end = lo < e && e <= cur;
            if (loop) {
                // An event spanning the whole looping motion keeps running across the wrap.
                const bool spans = s <= 0.0f && e >= length;
                // With length 60 and an event from 0 to 60, the wrap from 58 to 2 passes frame 0
                // again; dropping start avoids a second start call while active stays set.
                if (start && spans && !first) {
                    start = false;
                }
                // The same event at cur 60 would otherwise end on the last frame, just before the
                // loop carries on.
                if (!start && cur >= e && spans) {
                    active = true;
                    end = false;
                }
                // After a wrap from 58 to 2, an event from 50 to 60 never sees its end frame
                // passed, so its end is set here.
                if (!start && cur < e && wrapped && s > cur) {
                    end = true;
                }
            }
            break;
        }
        default:
            break;
        }
        if ((start || active || end) && !event.syntax.empty()) {
            const bool r = evaluateEventSyntax(event.syntax, *this);
            if (start) {
                // Remembered at the start frame for syntaxTiming 1, which decides once for the
                // whole event.
                conditionBits[i] = r;
            }
            const bool wasActive = bitAt(_activeBits, i);
            // Here the condition is followed step by step. If it is false at the start frame and
            // turns true two steps later, the event starts then; if it turns false while running,
            // the event ends at once.
            if (event.syntaxTiming == 0) {
                if (r && !wasActive) {
                    start = true;
                }
                if (!r) {
                    start = false;
                    active = false;
                    if (wasActive) {
                        end = true;
                    }
                }
            } else if (event.syntaxTiming == 1) {
                if (!conditionBits[i]) {
                    start = active = end = false;
                }
            }
        }
        flags[i] = EventFrameFlags{static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(active),
                                   static_cast<std::uint8_t>(end)};
    }
}

void EventPlayerBase::fireEvents(const std::vector<EventFrameFlags>& flags) {
    _activeEvents.clear();
    if (_events == nullptr) {
        return;
    }
    const std::size_t count = std::min(flags.size(), _events->size());
    if (_activeBits.size() < count) {
        _activeBits.resize(count, false);
    }
    // Taken out, so a callback that steps this player again gets lists of its own.
    std::vector<sEvent*> starting = std::exchange(_startStorage, {});
    std::vector<sEvent*> ending = std::exchange(_endStorage, {});
    starting.clear();
    ending.clear();
    for (std::size_t i = 0; i < count; ++i) {
        // These pointers lead into the timeline's vector, so callbacks must not add or remove
        // events there while the lists are being called.
        sEvent* event = &(*_events)[i];
        _activeBits[i] = flags[i].active != 0;
        if (flags[i].active != 0) {
            _activeEvents.push_back(event);
        }
        if (flags[i].start != 0) {
            starting.push_back(event);
        }
        if (flags[i].end != 0) {
            ending.push_back(event);
        }
    }
    // All bits and the active list are already updated, so a callback asking isEventActive sees
    // this step's state. Starts go out before ends.
    callEventers(true, starting, true);
    callEventers(false, ending, true);
    // Handed back to reuse their capacity in the next step.
    _startStorage = std::move(starting);
    _endStorage = std::move(ending);
}

void EventPlayerBase::callEventers(bool start, const std::vector<sEvent*>& events, bool dropGone) {
    std::vector<EventCallback>& callbacks = start ? _registry->startCallbacks : _registry->endCallbacks;
    std::vector<WeakComponentRef>& eventers = start ? _registry->startEventers : _registry->endEventers;
    for (sEvent* event : events) {
        // A callback may add or remove registrations: index, and copy before calling.
        for (std::size_t i = 0; i < callbacks.size() && i < eventers.size();) {
            const EventCallback callback = callbacks[i];
            const WeakComponentRef reference = eventers[i];
            ComponentBase* eventer = getWeakComponent(reference);
            // An entry registered with a null eventer is still called, with null. One whose
            // component has gone is erased if dropGone is set; otherwise its callback runs with a
            // null eventer. After an erase the index stays, as the next entry has moved into its
            // place.
            if (eventer != nullptr || reference.raw == nullptr || !dropGone) {
                callback(eventer, event);
                ++i;
            } else {
                callbacks.erase(callbacks.begin() + static_cast<std::ptrdiff_t>(i));
                eventers.erase(eventers.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
}

// The active list is emptied before any callback runs, so a nested or repeated call sends no
// second end. Events in keep are matched by address and get no end call, but they leave the list
// too, until the next step rebuilds it.
void EventPlayerBase::stopActiveEvents(const std::vector<sEvent*>* keep) {
    std::vector<sEvent*> active = std::exchange(_activeEvents, {});
    std::vector<sEvent*> ending;
    for (sEvent* event : active) {
        if (keep != nullptr && std::find(keep->begin(), keep->end(), event) != keep->end()) {
            continue;
        }
        // Instant events have no end to send.
        if (timingKind(*event) != 1) {
            ending.push_back(event);
        }
    }
    callEventers(false, ending, false);
}

// ---- queries ----

std::vector<sEvent*> EventPlayerBase::findEvents(std::string_view name) const {
    std::vector<sEvent*> found;
    if (_events == nullptr || _typeDataBase == nullptr) {
        return found;
    }
    for (sEvent& event : *_events) {
        if (event.name == name) {
            found.push_back(&event);
        }
    }
    return found;
}

// Answers from the last step, not from the current frame, and is false for all names once
// stopActiveEvents has run.
bool EventPlayerBase::isEventActive(std::string_view name) const {
    return std::any_of(_activeEvents.begin(), _activeEvents.end(),
                       [&](const sEvent* event) { return event->name == name; });
}

// ---- variables ----

void EventPlayerBase::setVariableDataBase(EventDataBase* dataBase) {
    if (dataBase != nullptr) {
        for (const sEventInfo& type : dataBase->events()) {
            // The first type of kind 2 shapes the variable record. If there is none, or the
            // database is null, the existing record stays as it is.
            if (type.kind == 2) {
                freeVariables();
                _variables = sEvent(dataBase, type.name, nullptr);
                break;
            }
        }
    }
    _variableDataBase = dataBase;
}

void EventPlayerBase::setVariableInt(std::string_view name, std::int32_t value) {
    setVariableText(name, intToString(value));
}

void EventPlayerBase::setVariableBool(std::string_view name, bool value) {
    setVariableText(name, boolToString(value));
}

void EventPlayerBase::setVariableFloat(std::string_view name, float value) {
    setVariableText(name, floatToString(value));
}

void EventPlayerBase::setVariableString(std::string_view name, const char* value) {
    setVariableText(name, value == nullptr ? std::string() : std::string(value));
}

void EventPlayerBase::setVariableText(std::string_view name, std::string value) {
    // Without a database the value is dropped silently. The typed setters all pass through here as
    // text.
    if (_variableDataBase != nullptr) {
        _variableDataBase->_changeEventVariable(_variables, std::string(name), 0, std::move(value));
    }
}

int EventPlayerBase::getVariableType(std::string_view name) const {
    const sVariableInfo builtin = findBuiltinVariableInfo(name);
    // Built-in names come first, here and in getVariableText, so they hide a variable of the same
    // name.
    if (builtin.type != -1) {
        return builtin.type;
    }
    return _variables.getVariableInfo(std::string(name)).type;
}

std::string EventPlayerBase::getVariableText(std::string_view name) const {
    if (findBuiltinVariableInfo(name).type != -1) {
        return getBuiltinVariableText(name, static_cast<const EventPlayerBase*>(this));
    }
    return _variables.getString(std::string(name), 0);
}

} // namespace XelEngine::Component
