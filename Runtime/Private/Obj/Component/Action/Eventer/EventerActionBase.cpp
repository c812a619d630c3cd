/*
 * Hands the action manager's plain callbacks on to virtual hooks of the eventer. setup() registers
 * the two static functions with the manager it finds, they turn the pointer they receive back into
 * an eventer and pass on the record's event list, and the destructor unregisters both if the
 * manager still lives.
 */
#include "Runtime/Private/Obj/Component/Action/Eventer/EventerActionBase.h"

#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/Obj/Component/Action/ActManager.h"

namespace XelEngine::Component::Action::Eventer {

EventerActionBase::~EventerActionBase() {
    // The manager keeps plain pointers to us.
    if (ActManager* manager = getActManager()) {
        manager->removeActionChangeListener(&actionChangeListener, static_cast<ComponentBase*>(this));
        manager->removeActionChangeQuery(this, &actionChangeQuery);
    }
}

void EventerActionBase::registerClassNames() {
    EventerBase::registerClassNames();
    registerClassName("EventerActionBase");
}

void EventerActionBase::onActionChanged(const std::vector<sEvent>*) {}

void EventerActionBase::onActionChangeQuery(const std::vector<sEvent>*) {}

// Runs again on tree changes but returns early while the linked manager lives, so a new search is
// made only once that one is gone.
void EventerActionBase::setup() {
    EventerBase::setup();
    if (getActManager() != nullptr) {
        return;
    }
    ComponentBase* root = getRoot() != nullptr ? getRoot() : this;
    const std::vector<ActManager*> managers = root->collectComponents<ActManager>("ActManager");
    if (managers.empty()) {
        return;
    }
    _actManager = managers.front();
    _actManagerRef = makeWeakComponent(_actManager);
    // The listener casts its void pointer back to ComponentBase, so the address must be taken as
    // one; the destructor passes the same form to match it.
    void* self = static_cast<ComponentBase*>(this);
    _actManager->removeActionChangeListener(&actionChangeListener, self);
    _actManager->removeActionChangeQuery(this, &actionChangeQuery);
    _actManager->addActionChangeListener(&actionChangeListener, self);
    _actManager->addActionChangeQuery(this, &actionChangeQuery);
}

void EventerActionBase::actionChangeListener(void* eventer, const std::string&, const std::string&,
                                             const ActRecord* record) {
    if (auto* typed = dynamic_cast<EventerActionBase*>(static_cast<ComponentBase*>(eventer))) {
        typed->onActionChanged(record != nullptr ? &record->events : nullptr);
    }
}

bool EventerActionBase::actionChangeQuery(ComponentBase* eventer, const std::string&, const std::string&,
                                          const ActRecord* record) {
    if (auto* typed = dynamic_cast<EventerActionBase*>(eventer)) {
        typed->onActionChangeQuery(record != nullptr ? &record->events : nullptr);
    }
    // The answer is true whatever the hook did.
    return true;
}

// The plain pointer can outlast the manager, so the weak reference decides whether it is handed
// out.
ActManager* EventerActionBase::getActManager() const {
    return liveComponent(_actManagerRef) != nullptr ? _actManager : nullptr;
}

} // namespace XelEngine::Component::Action::Eventer
