#pragma once

#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Runtime/Private/DataBase/EventSyntax.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace XelEngine::Component {

// Called with the registration's eventer (null when it was registered without one) and the event.
using EventCallback = void (*)(ComponentBase* eventer, sEvent* event);

// What one step decided for one event of the timeline.
struct EventFrameFlags {
    std::uint8_t start = 0;
    std::uint8_t active = 0;
    std::uint8_t end = 0;
};

// Steps a timeline of events frame by frame and calls the start and end callbacks eventers
// registered. Holds the player's variable record that event conditions read.
// Threads: Update thread only (the component manager's update walk and callbacks called from it).
class EventPlayerBase : public ComponentBase, public EventSyntaxVariables {
public:
    struct CallbackRegistry {
        std::vector<EventCallback> startCallbacks;
        std::vector<WeakComponentRef> startEventers;
        std::vector<EventCallback> endCallbacks;
        std::vector<WeakComponentRef> endEventers;
        float currentFrame = 0.0f;
        std::vector<bool> conditionBits;
    };

    EventPlayerBase();
    ~EventPlayerBase() override;

    void registerClassNames() override;
    const char* getClassName() const override { return "EventPlayerBase"; }
    virtual void stepFrame(float prev, float cur, float length, bool loop, bool first);

    // An eventer registers its own start and end callbacks; remove first, so a repeated set-up leaves
    // one registration each. A null eventer removes the registrations whose eventer is gone or was null.
    void addStartCallback(ComponentBase* eventer, EventCallback callback);
    void addEndCallback(ComponentBase* eventer, EventCallback callback);
    bool removeStartCallback(ComponentBase* eventer, EventCallback callback);
    bool removeEndCallback(ComponentBase* eventer, EventCallback callback);

    std::vector<EventFrameFlags> evaluateEventFlags(float prev, float cur, float length, bool loop,
                                                    bool first);
    void fireEvents(const std::vector<EventFrameFlags>& flags);
    // Ends the active events (not one-shot ones) that are not in keep; null keeps none.
    void stopActiveEvents(const std::vector<sEvent*>* keep = nullptr);

    std::vector<sEvent*> findEvents(std::string_view name) const;
    bool isEventActive(std::string_view name) const;
    const std::vector<sEvent*>& getActiveEvents() const { return _activeEvents; }
    float getCurrentFrame() const { return _registry->currentFrame; }

    void setVariableDataBase(EventDataBase* dataBase);
    void setVariableInt(std::string_view name, std::int32_t value);
    void setVariableBool(std::string_view name, bool value);
    void setVariableFloat(std::string_view name, float value);
    void setVariableString(std::string_view name, const char* value);
    void setVariableText(std::string_view name, std::string value);
    int getVariableType(std::string_view name) const override;
    std::string getVariableText(std::string_view name) const override;

    // The timeline in force (not owned) and the data base of its event types. Each step reads the
    // events as they are, so an event edited in place counts from the next step.
    void setTimeline(std::vector<sEvent>* events, const EventDataBase* typeDataBase);
    std::vector<sEvent>* getTimeline() const { return _events; }
    const CallbackRegistry& registry() const { return *_registry; }
    const sEvent& variables() const { return _variables; }

protected:
    // The same into a list whose storage is reused.
    void evaluateEventFlags(float prev, float cur, float length, bool loop, bool first,
                            std::vector<EventFrameFlags>& flags);
    // Storage kept between steps; a step nested in a callback finds it taken and makes its own.
    std::vector<EventFrameFlags> takeFlagStorage() { return std::exchange(_flagStorage, {}); }
    void returnFlagStorage(std::vector<EventFrameFlags>&& flags) { _flagStorage = std::move(flags); }
    // Empties the per-event bit lists; the next step sizes them again.
    void clearEventBits();
    void sizeActiveBits();
    // The timing kind of the event's type, -1 when it has none.
    std::int32_t timingKind(const sEvent& event) const;
    std::vector<sEvent*>& activeEventsList() { return _activeEvents; }

private:
    void callEventers(bool start, const std::vector<sEvent*>& events, bool dropGone);
    void freeVariables();

    std::unique_ptr<CallbackRegistry> _registry;
    const EventDataBase* _typeDataBase = nullptr;
    std::vector<sEvent>* _events = nullptr;
    std::vector<bool> _activeBits;
    EventDataBase* _variableDataBase = nullptr;
    sEvent _variables;
    std::vector<sEvent*> _activeEvents;
    std::vector<EventFrameFlags> _flagStorage;
    std::vector<sEvent*> _startStorage;
    std::vector<sEvent*> _endStorage;
};

} // namespace XelEngine::Component
