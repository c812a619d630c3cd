#pragma once

#include "Runtime/Private/Obj/Component/Base/WeakComponentRef.h"
#include "Runtime/Private/Obj/GameObject.h"

#include <memory>
#include <string>
#include <vector>

namespace XelEngine {

namespace Component {
class DemoPlayer;
class EventerDemoDefault;
struct DemoPlayParam;
} // namespace Component

// The game object that hosts a cutscene: one cutscene player and at least one cutscene eventer in its
// tree, created here when the game attached none, and the casts and camera under the player while it
// plays. Created inactive; play activates it, the game deactivates it after stopping the player.
// Threads: the Update thread.
class DemoObject : public GameObject {
public:
    DemoObject();
    ~DemoObject() override;

    void setActive(bool active) override;
    void onTreeChanged() override;
    void registerClassNames() override;
    const char* getClassName() const override { return "DemoObject"; }

    // Completes the tree on first use and starts the cutscene; false (the object's state unchanged)
    // when the player is playing or the name is not registered.
    bool play(const std::string& name, const Component::DemoPlayParam* param);
    bool findEventers(std::vector<Component::EventerDemoDefault*>& out);
    bool findPlayers(std::vector<Component::DemoPlayer*>& out);
    // The object's player while it lives.
    Component::DemoPlayer* getPlayer() const;
    // The default eventer this object created, none when the game attached its own.
    Component::EventerDemoDefault* createdEventer() const { return *_eventerCell; }

private:
    std::unique_ptr<Component::EventerDemoDefault*> _eventerCell;
    Component::DemoPlayer* _player = nullptr;
    WeakComponentRef _playerRef;
};

} // namespace XelEngine
