#pragma once

#include "Runtime/Private/Obj/Component/Action/EventPlayerBase.h"
#include "Runtime/Private/Obj/Component/Base/WeakComponentRef.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Xellib {
class Camera;
class Task;
} // namespace Xellib

namespace XelEngine {
struct DemoData;
}

namespace XelEngine::Component {

class Camera;
class EventerDemoBase;
namespace Action {
class ActManager;
}

// One cast of the playing cutscene and the object that plays it.
struct DemoCastBinding {
    std::string name;
    std::uint8_t handedOver = 0;
    ComponentBase* object = nullptr;
    // The object while it lives: the game may delete a handed-over object during the cutscene.
    WeakComponentRef objectRef;
};

// What a handed-over object had before the cutscene took it over.
struct DemoSwapRecord {
    Action::ActManager* demoActManager = nullptr;
    WeakComponentRef demoActManagerRef;
    std::vector<Action::ActManager*> savedActManagers;
    std::vector<std::pair<WeakComponentRef, std::uint8_t>> savedCollisions;
    std::vector<std::pair<WeakComponentRef, std::int32_t>> savedAnimModes;
};

// A play request. The player reads the first five fields; actorObjects is the game's: the actor tasks
// of the casts, at the indices of their names in namedObjects.
struct DemoPlayParam {
    std::vector<std::pair<std::string, ComponentBase*>> namedObjects;
    std::vector<std::int32_t> drawLayers;
    std::uint8_t loop = 0;
    float startFrame = 0.0f;
    // Below 0: not set (the cutscene's length).
    float loopEnd = -1.0f;
    std::vector<Xellib::Task*> actorObjects;
};

// Told of a cutscene's start or stop: (the registered eventer).
using DemoListenerCallback = void (*)(ComponentBase* eventer);

struct DemoPlayState {
    float prevFrame = 0.0f;
    float curFrame = 0.0f;
    float loopEnd = -1.0f;
    std::uint8_t loop = 0;
    std::uint8_t cameraOn = 0;
    // The cutscene camera, a child of the player deleted with it.
    Camera* camera = nullptr;
    // Layer 1's camera when the cutscene started, and the camera component it belongs to (when it
    // belongs to one), so a camera gone meanwhile is not handed layer 1 again.
    Xellib::Camera* savedCamera = nullptr;
    WeakComponentRef savedCameraOwner;
    WeakComponentRef savedListener;
    std::vector<DemoSwapRecord> swapRecords;
    std::vector<DemoListenerCallback> startCallbacks;
    std::vector<ComponentBase*> startListeners;
    std::vector<DemoListenerCallback> endCallbacks;
    std::vector<ComponentBase*> endListeners;
};

// Plays one registered cutscene: counts its frames, fires its timeline into the linked eventers, runs
// its own camera "demoCamera", sets up the casts (handed-over objects or objects built from the cast
// data) and gives them back when it stops; a stop before the end runs the skip events.
// Threads: play, stop, the listener lists and update on the Update thread; applyMove (the timeline's
// frame steps and so the eventers' handlers) on the component manager's object-move worker, which
// the Update thread waits for.
class DemoPlayer : public EventPlayerBase {
public:
    static constexpr const char* kClassName = "DemoPlayer";

    DemoPlayer();
    // A player destroyed while it plays stops first, so casts, camera and listener are given back.
    ~DemoPlayer() override;

    void update(float step) override;
    void applyMove() override;
    void registerClassNames() override;
    const char* getClassName() const override { return "DemoPlayer"; }

    // False while playing or for a name that is not registered; nothing changes then.
    virtual bool play(const std::string& name, const DemoPlayParam* param);
    virtual bool stop();
    virtual bool isPlaying() const { return _current != nullptr; }
    virtual void beginDemoCamera();
    virtual void endDemoCamera();
    virtual void setupCasts(const DemoPlayParam* param);
    virtual void releaseCasts();
    virtual void skip();

    DemoCastBinding* findCast(std::string_view name);
    std::vector<DemoCastBinding*> getCasts();

    void addStartListener(EventerDemoBase* eventer);
    void addEndListener(EventerDemoBase* eventer);
    bool removeStartListener(ComponentBase* eventer);
    bool removeEndListener(ComponentBase* eventer);

    const DemoData* current() const { return _current; }
    DemoPlayState& state() { return *_state; }
    const DemoPlayState& state() const { return *_state; }
    const std::vector<std::int32_t>& drawLayers() const { return _drawLayers; }

private:
    // A cast object built from the cast data, or a handed-over object taken over.
    ComponentBase* buildCast(const std::string& castName);
    void takeOver(ComponentBase* object, const std::string& castName);
    void callListeners(bool start);

    std::unique_ptr<DemoPlayState> _state;
    DemoData* _current = nullptr;
    bool _stopping = false;
    std::vector<DemoCastBinding> _casts;
    std::vector<std::int32_t> _drawLayers;
};

// Whether the skip runs the event: its "skip_call" is 2 (yes) or 1 (no), otherwise the oddness of the
// "v_group" number of that variable's definition.
bool isSkipCallEvent(const sEvent& event);

} // namespace XelEngine::Component
