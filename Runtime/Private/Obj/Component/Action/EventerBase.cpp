/*
 * Connects a component to the first event player of its tree and keeps track of what running
 * events have spawned. setup registers two static callbacks with the player, which forward each
 * start and end to the virtual handlers, empty here. A derived handler adds a link when it spawns
 * an object; at the end it looks the link up by event, reads the object through a weak reference
 * and removes the link. The remaining helpers place, bind and stop such objects.
 */
#include "Runtime/Private/Obj/Component/Action/EventerBase.h"

#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Runtime/Private/Effect/EffectObject.h"
#include "Runtime/Private/Obj/Component/Action/EventPlayerBase.h"
#include "Xellib/Source/System/HashName.h"

#include <cstring>

namespace XelEngine::Component {

using Xellib::Vector4;

// An empty name is stored as hash 0, the same rule findActiveEvent uses, so unnamed events still
// match each other. A null object leaves the weak reference empty.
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

// By now virtual calls reach only the empty handlers of this class, so a derived class that must
// act on the ends has to stop the player's events in its own destructor.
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
    // Tree changes call this repeatedly; while the linked player exists the link is kept, even if
    // another player now comes first in the tree.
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
    // Removing before adding keeps each callback registered once, so an event is not handled
    // twice.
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

// Links are tested in order, and each may match by address or by content. If two running events of
// one name hold identical data, ending either returns the earlier link, and the second end then
// returns the one that is left. The data a link points at must still be readable here.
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
        // The size is asked for once, at the first link that needs a content comparison; -1 marks
        // it as not yet known.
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
    // Later links move down by one, so indexes found earlier are no longer valid.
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
    // The raw pointer is handed out only after the weak reference confirms that the player still
    // lives.
    return liveComponent(_playerRef) != nullptr ? _player : nullptr;
}

void EventerBase::stopPlayerEvents() {
    if (EventPlayerBase* player = getEventPlayer()) {
        player->stopActiveEvents(nullptr);
    }
}

void EventerBase::leaveInPlace(ComponentBase* object) {
    // The world values must be read before the detach. Without a parent, local and world placement
    // coincide, so writing them back as local values keeps the object still.
    Vector4 position;
    Vector4 rotation;
    Vector4 scale;
    object->getWorldPosition(position);
    object->getWorldRotation(rotation);
    object->getWorldScale(scale);
    if (ComponentBase* parent = object->getParent()) {
        parent->detachChild(object);
    }
    object->setLocalPosition(position);
    object->setLocalRotation(rotation);
    object->setLocalScale(scale);
}

void EventerBase::attachAtJoint(ComponentBase* object, ComponentBase* model, const std::string& joint,
                                const std::string& mirror) {
    model->attachChild(object);
    if (mirror.empty()) {
        object->setParentJoint(joint);
        return;
    }
    object->setParentJoint(mirror);
    // Works on the local placement already set, so callers must place the object first. A position
    // of (1, 2, 3) becomes (-1, 2, 3), and a rotation of (10, 20, 30) degrees becomes (10, -20,
    // -30).
    const Vector4 p = object->getLocalPosition();
    const Vector4 r = object->getLocalRotation();
    object->setLocalPosition({-p.x, p.y, p.z, p.w});
    object->setLocalRotation({r.x, -r.y, -r.z, r.w});
}

void EventerBase::stopLoopEffect(EffectObject* effect, std::int32_t deleteMethod) {
    switch (deleteMethod) {
    case 1:
        // Detached before the stop, so that the effect runs out where it stands instead of moving
        // on with its parent.
        leaveInPlace(effect);
        effect->stop(0, 1);
        break;
    case 2:
        effect->stop(1, 1);
        break;
    default:
        effect->stop(0, 1);
        break;
    }
}

} // namespace XelEngine::Component
