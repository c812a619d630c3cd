#include "Runtime/Private/Obj/Component/Action/EventerBase.h"

#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Runtime/Private/Obj/Component/Action/EventPlayerBase.h"
#include "Xellib/Source/System/HashName.h"

#include <cstring>

namespace XelEngine::Component {

EventerBase::ActiveEvent::ActiveEvent(const sEvent& event, ComponentBase* spawned)
    : nameHash(event.name.empty() ? 0 : Xellib::hashName(event.name)), data(event.data) {
    if (spawned != nullptr) {
        object = makeWeakComponent(spawned);
    }
}

EventerBase::EventerBase() : _eventer(std::make_unique<Impl>()) {
    // An eventer draws nothing.
    setRender(false, true);
}

EventerBase::~EventerBase() {
    stopPlayerEvents();
    clearActiveEvents();
    _eventer.reset();
    _playerRef = {};
    _player = nullptr;
}

void EventerBase::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("EventerBase");
}

void EventerBase::onEventStart(sEvent*) {}

void EventerBase::onEventEnd(sEvent*) {}

void EventerBase::setup() {
    if (getWeakComponent(_playerRef) != nullptr) {
        return;
    }
    ComponentBase* root = getRoot() != nullptr ? getRoot() : this;
    const std::vector<EventPlayerBase*> players = root->collectComponents<EventPlayerBase>("EventPlayerBase");
    if (players.empty()) {
        return;
    }
    _player = players.front();
    _playerRef = makeWeakComponent(_player);
    _player->removeStartCallback(this, &EventerBase::startCallback);
    _player->removeEndCallback(this, &EventerBase::endCallback);
    _player->addStartCallback(this, &EventerBase::startCallback);
    _player->addEndCallback(this, &EventerBase::endCallback);
}

void EventerBase::startCallback(ComponentBase* eventer, sEvent* event) {
    if (auto* typed = dynamic_cast<EventerBase*>(eventer)) {
        typed->onEventStart(event);
    }
}

void EventerBase::endCallback(ComponentBase* eventer, sEvent* event) {
    if (auto* typed = dynamic_cast<EventerBase*>(eventer)) {
        typed->onEventEnd(event);
    }
}

void EventerBase::addActiveEvent(const sEvent& event, ComponentBase* spawned) {
    _eventer->activeEvents.emplace_back(event, spawned);
}

int EventerBase::findActiveEvent(const sEvent& event) const {
    const std::uint32_t hash = event.name.empty() ? 0 : Xellib::hashName(event.name);
    std::int32_t size = -1;
    const std::vector<ActiveEvent>& links = _eventer->activeEvents;
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (links[i].nameHash != hash) {
            continue;
        }
        if (links[i].data == event.data) {
            return static_cast<int>(i);
        }
        if (links[i].data == nullptr || event.data == nullptr || event.eventDataBase == nullptr) {
            continue;
        }
        if (size < 0) {
            size = event.eventDataBase->getDataSize(event.typeIndex);
        }
        if (size > 0 && std::memcmp(links[i].data, event.data, static_cast<std::size_t>(size)) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool EventerBase::removeActiveEvent(int index) {
    std::vector<ActiveEvent>& links = _eventer->activeEvents;
    if (index < 0 || static_cast<std::size_t>(index) >= links.size()) {
        return false;
    }
    links.erase(links.begin() + index);
    return true;
}

void EventerBase::clearActiveEvents() {
    if (_eventer != nullptr) {
        _eventer->activeEvents.clear();
    }
}

ComponentBase* EventerBase::activeEventObject(int index) const {
    const std::vector<ActiveEvent>& links = _eventer->activeEvents;
    if (index < 0 || static_cast<std::size_t>(index) >= links.size()) {
        return nullptr;
    }
    return getWeakComponent(links[static_cast<std::size_t>(index)].object);
}

ComponentBase* EventerBase::liveComponent(const WeakComponentRef& reference) {
    ComponentBase* live = getWeakComponent(reference);
    return live != nullptr && !live->impl().dying ? live : nullptr;
}

EventPlayerBase* EventerBase::getEventPlayer() const {
    return liveComponent(_playerRef) != nullptr ? _player : nullptr;
}

void EventerBase::stopPlayerEvents() {
    if (EventPlayerBase* player = getEventPlayer()) {
        player->stopActiveEvents(nullptr);
    }
}

} // namespace XelEngine::Component
