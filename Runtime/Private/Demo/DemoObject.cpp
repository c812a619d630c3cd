/*
 * Finds or creates the player and the eventer a cutscene needs in the object's tree, then passes
 * the start on to the player. The player is held as a raw pointer beside a weak reference, and
 * getPlayer returns the pointer only while the reference still resolves. onTreeChanged adopts a
 * player somebody else attached, while play fills in whatever is still missing.
 */
#include "Runtime/Private/Demo/DemoObject.h"

#include "Runtime/Private/Demo/DemoPlayer.h"
#include "Runtime/Private/Demo/EventerDemoDefault.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"

namespace XelEngine {

using Component::DemoPlayer;
using Component::EventerDemoDefault;

DemoObject::DemoObject() : _eventerCell(std::make_unique<EventerDemoDefault*>(nullptr)) {
    GameObject::setActive(false);
}

DemoObject::~DemoObject() {
    _eventerCell.reset();
}

void DemoObject::setActive(bool active) {
    GameObject::setActive(active);
}

void DemoObject::registerClassNames() {
    GameObject::registerClassNames();
    registerClassName("DemoObject");
}

void DemoObject::onTreeChanged() {
    GameObject::onTreeChanged();
    // A player that still lives is kept even when the tree holds others; the search runs again
    // once it has gone.
    if (getPlayer() != nullptr) {
        return;
    }
    std::vector<DemoPlayer*> players;
    if (findPlayers(players)) {
        _player = players.front();
        _playerRef = makeWeakComponent(_player);
    }
}

bool DemoObject::findEventers(std::vector<EventerDemoDefault*>& out) {
    return findComponents(out);
}

bool DemoObject::findPlayers(std::vector<DemoPlayer*>& out) {
    return findComponents(out);
}

DemoPlayer* DemoObject::getPlayer() const {
    return getWeakComponent(_playerRef) != nullptr ? _player : nullptr;
}

bool DemoObject::play(const std::string& name, const Component::DemoPlayParam* param) {
    if (getPlayer() == nullptr) {
        auto* player = createComponent<DemoPlayer>(true);
        _player = player;
        _playerRef = makeWeakComponent(player);
        attachChild(player);
    }
    std::vector<EventerDemoDefault*> eventers;
    if (!findEventers(eventers)) {
        auto* eventer = createComponent<EventerDemoDefault>(true);
        *_eventerCell = eventer;
        attachChild(eventer);
    }
    // By now the player exists, whether adopted or created above.
    if (!getPlayer()->play(name, param)) {
        return false;
    }
    GameObject::setActive(true);
    return true;
}

} // namespace XelEngine
