#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Component/Base/WeakComponentRef.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace XelEngine {
class EffectObject;
struct sEvent;
} // namespace XelEngine

namespace XelEngine::Component {

class EventPlayerBase;

// Carries out the events of a timeline: links itself to the first event player of its tree and is
// called back when the player's events start and end. Keeps links from running events to what it
// spawned for them, so that their ends can dispose of it.
// Threads: Update thread only (the update walk and the player's steps called from it).
class EventerBase : public ComponentBase {
public:
    struct ActiveEvent {
        ActiveEvent(const sEvent& event, ComponentBase* spawned);

        std::uint32_t nameHash = 0;
        const std::uint8_t* data = nullptr; // the event's data block, not owned
        WeakComponentRef object;
    };
    struct Impl {
        std::vector<ActiveEvent> activeEvents;
    };

    EventerBase();
    ~EventerBase() override;

    void onTreeChanged() override { setup(); }
    void registerClassNames() override;
    const char* getClassName() const override { return "EventerBase"; }
    virtual void onEventStart(sEvent* event);
    virtual void onEventEnd(sEvent* event);

    // Links to the tree's first event player once; runs again at each tree change until it finds one.
    void setup();

    static void startCallback(ComponentBase* eventer, sEvent* event);
    static void endCallback(ComponentBase* eventer, sEvent* event);

    void addActiveEvent(const sEvent& event, ComponentBase* spawned);
    // The first link of the event's name whose data is the event's block, by address or by content.
    int findActiveEvent(const sEvent& event) const;
    bool removeActiveEvent(int index);
    void clearActiveEvents();
    // The object of link index, null for -1 or once the object is gone.
    ComponentBase* activeEventObject(int index) const;

    const std::vector<ActiveEvent>& activeEvents() const { return _eventer->activeEvents; }
    // The linked player while it lives.
    EventPlayerBase* getEventPlayer() const;

    // The referenced component while it lives and is not being destroyed: a player or manager whose
    // destruction takes this eventer with it (an eventer under it) is gone for the eventer.
    static ComponentBase* liveComponent(const WeakComponentRef& reference);

protected:
    // Hangs the object under the model at the joint, or at its mirror partner (when one is given) with
    // the local position's x and the local rotation's y and z negated.
    static void attachAtJoint(ComponentBase* object, ComponentBase* model, const std::string& joint,
                              const std::string& mirror);
    // Detaches the object and keeps it where it stands in the world.
    static void leaveInPlace(ComponentBase* object);
    // Ends a looping effect as its event's "delete_method" says: 1 left where it stands to run out, 2 at
    // once, otherwise run out where it is bound.
    static void stopLoopEffect(EffectObject* effect, std::int32_t deleteMethod);

    // Ends the linked player's active events while the caller's handlers can still take them.
    void stopPlayerEvents();

private:
    std::unique_ptr<Impl> _eventer;
    EventPlayerBase* _player = nullptr;
    WeakComponentRef _playerRef;
};

} // namespace XelEngine::Component
