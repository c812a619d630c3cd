#pragma once

#include "Runtime/Private/Obj/Component/Action/EventerBase.h"
#include "Runtime/Private/Obj/Component/Base/WeakComponentRef.h"

namespace XelEngine::Component {

class DemoPlayer;

// The base of every set of cutscene event handlers: an eventer of the cutscene object's timeline that
// also links to the object's cutscene player and hears when a cutscene starts and stops. The link is
// weak and the eventer leaves the player's listener lists when destroyed, so neither may outlive the
// other unsafely.
// Threads: set-up, onDemoStart and onDemoEnd on the Update thread; the timeline's handlers on the
// object-move worker during frame steps (the Update thread waits for it) and on the Update thread at
// play, stop and skip.
class EventerDemoBase : public EventerBase {
public:
    static constexpr const char* kClassName = "EventerDemoBase";

    EventerDemoBase() = default;
    ~EventerDemoBase() override;

    void onTreeChanged() override { setup(); }
    void registerClassNames() override;
    const char* getClassName() const override { return "EventerDemoBase"; }
    // The player's cutscene starts (casts set up, no event run yet); nothing in the base.
    virtual void onDemoStart();
    // The player stopped; the base drops the active-event links without running end handlers.
    virtual void onDemoEnd();

    // Links to the timeline player, then once to the tree's first cutscene player.
    void setup();
    // The timeline's names for the start and end hooks.
    void startEvent(sEvent* event) { onEventStart(event); }
    void endEvent(sEvent* event) { onEventEnd(event); }

    static void demoStartCallback(ComponentBase* eventer);
    static void demoEndCallback(ComponentBase* eventer);

    // The linked cutscene player while it lives.
    DemoPlayer* getDemoPlayer() const;

private:
    DemoPlayer* _player = nullptr;
    WeakComponentRef _playerRef;
};

} // namespace XelEngine::Component
