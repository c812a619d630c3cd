#pragma once

#include "Runtime/Private/Demo/DemoPlayer.h"
#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"

#include <string>
#include <unordered_map>

class IEvent;

namespace Xellib {
class Task;
}

namespace XelEngine {
class DemoObject;
}

// The game's cutscene player: its camera also serves the game's world layers, with a near clip close
// enough for faces, and it keeps the actor tasks the game handed over by cast name for the game's
// handlers. Threads: as DemoPlayer; beginDemoCamera runs where the camera event that asks for it fires.
class AppDemoPlayer : public XelEngine::Component::DemoPlayer {
public:
    static constexpr const char* kClassName = "AppDemoPlayer";

    void registerClassNames() override;
    const char* getClassName() const override { return "AppDemoPlayer"; }
    void beginDemoCamera() override;

    // Replaces the table with the request's cast names and the actor at the same index (none where the
    // request has no actor); the first of two equal names is kept. Update thread.
    void setNamedObjects(const XelEngine::Component::DemoPlayParam& request);
    // The actor handed over under the cast name, null for none.
    Xellib::Task* findNamedObject(const std::string& name) const;

    // Not owned.
    std::unordered_map<std::string, Xellib::Task*> objectsByName;
};

// Counts the subtitle line of a cutscene voice down on the common screen when the voice ends; always
// lets the sound go.
// Threads: called from AudioPlay::update on the Update thread, where the common screen lives, so the
// count-down runs at once and nothing is deferred.
class DemoAel : public XelEngine::Component::IAudioEndListener {
public:
    bool onAudioEnd(XelEngine::Component::AudioPlay* component) override;
};

// The one listener the cutscene voices share. Any thread.
DemoAel* GetDemoAel();

// Gives the cutscene object the game's player and an eventer bound to the hub (may be null). Update
// thread.
void attachDemoPlayerAndEventer(XelEngine::DemoObject* demoObject, IEvent* hub);
// Starts the named cutscene on the object with the request's casts and actors; false when the
// object's player refused it. Update thread.
bool playDemoOnObject(XelEngine::DemoObject* demoObject, const std::string& name,
                      const XelEngine::Component::DemoPlayParam* request);
// The cutscene last started through playDemoOnObject; empty before the first. Update thread, and the
// eventers' handlers while the Update thread waits for them.
const std::string& CurrentDemoName();
