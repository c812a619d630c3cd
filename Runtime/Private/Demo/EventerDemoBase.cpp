/*
 * Ties a set of cutscene event handlers to the cutscene player of its object tree. setup finds the
 * player and enters the eventer in its start and end listener lists, and the static callbacks turn
 * a plain component pointer back into the virtual onDemoStart and onDemoEnd.
 */
#include "Runtime/Private/Demo/EventerDemoBase.h"

#include "Runtime/Private/Demo/DemoPlayer.h"

#include <vector>

namespace XelEngine::Component {

EventerDemoBase::~EventerDemoBase() {
    // The player's lists hold raw pointers, which would dangle after this; null means that the
    // player went first.
    if (DemoPlayer* player = getDemoPlayer()) {
        player->removeStartListener(this);
        player->removeEndListener(this);
    }
}

void EventerDemoBase::registerClassNames() {
    EventerBase::registerClassNames();
    registerClassName("EventerDemoBase");
}

void EventerDemoBase::onDemoStart() {}

void EventerDemoBase::onDemoEnd() {
    clearActiveEvents();
}

void EventerDemoBase::setup() {
    EventerBase::setup();
    if (getDemoPlayer() != nullptr) {
        return;
    }
    ComponentBase* root = getRoot() != nullptr ? getRoot() : this;
    const std::vector<DemoPlayer*> players = root->collectComponents<DemoPlayer>(DemoPlayer::kClassName);
    if (players.empty()) {
        return;
    }
    _player = players.front();
    _playerRef = makeWeakComponent(_player);
    // Removing before adding keeps the eventer from standing twice in a list.
    _player->removeStartListener(this);
    _player->removeEndListener(this);
    _player->addStartListener(this);
    _player->addEndListener(this);
}

void EventerDemoBase::demoStartCallback(ComponentBase* eventer) {
    if (auto* typed = dynamic_cast<EventerDemoBase*>(eventer)) {
        typed->onDemoStart();
    }
}

void EventerDemoBase::demoEndCallback(ComponentBase* eventer) {
    if (auto* typed = dynamic_cast<EventerDemoBase*>(eventer)) {
        typed->onDemoEnd();
    }
}

DemoPlayer* EventerDemoBase::getDemoPlayer() const {
    return liveComponent(_playerRef) != nullptr ? _player : nullptr;
}

} // namespace XelEngine::Component
