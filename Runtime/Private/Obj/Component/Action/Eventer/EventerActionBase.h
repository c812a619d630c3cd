#pragma once

#include "Runtime/Private/Obj/Component/Action/EventerBase.h"

#include <string>
#include <vector>

namespace XelEngine::Component::Action {
struct ActRecord;
class ActManager;
} // namespace XelEngine::Component::Action

namespace XelEngine::Component::Action::Eventer {

// An eventer that also links itself to the first action manager of its tree and hears of its action
// changes. Holds the manager weakly and takes its registrations back when it goes first.
// Threads: Update thread only.
class EventerActionBase : public EventerBase {
public:
    EventerActionBase() = default;
    ~EventerActionBase() override;

    void onTreeChanged() override { setup(); }
    void registerClassNames() override;
    const char* getClassName() const override { return "EventerActionBase"; }
    // With the event list of the action just entered, or null.
    virtual void onActionChanged(const std::vector<sEvent>* events);
    // With the event list of the action about to be left, or null.
    virtual void onActionChangeQuery(const std::vector<sEvent>* events);

    void setup();

    static void actionChangeListener(void* eventer, const std::string& oldName, const std::string& newName,
                                     const ActRecord* record);
    static bool actionChangeQuery(ComponentBase* eventer, const std::string& oldName,
                                  const std::string& newName, const ActRecord* record);

    // The linked manager while it lives.
    ActManager* getActManager() const;

private:
    ActManager* _actManager = nullptr;
    WeakComponentRef _actManagerRef;
};

} // namespace XelEngine::Component::Action::Eventer
