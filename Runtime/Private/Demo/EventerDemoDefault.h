#pragma once

#include "Runtime/Private/Demo/EventerDemoBase.h"
#include "Xellib/Source/System/VectorMath.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace XelEngine {
class EffectObject;
struct EffectPlayParam;
} // namespace XelEngine

namespace XelEngine::Component {

class LerpTransrate;
struct LerpRequest;

// One key of a camera or cast move, queued on the target's LerpTransrate. An empty curve name leaves
// that channel alone.
struct CameraKey {
    Xellib::Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 rotation{0.0f, 0.0f, 0.0f, 1.0f}; // Euler radians
    Xellib::Vector4 scale{1.0f, 1.0f, 1.0f, 1.0f};
    std::string positionCurve;
    std::string rotationCurve;
    std::string scaleCurve;
    std::uint8_t continues = 0;
    float duration = 1.0f; // frames
};

// The default cutscene event handlers: camera and cast keys, camera motions and shakes, cast motions,
// joint turns and binds, effects, sounds and voices bound to casts or joints. Whatever runs over an
// event's length is handed at its start to a component that runs on its own; loops and key chains are
// tracked in the active-event list and finished by the end handlers.
// Threads: handlers on the object-move worker during frame steps and on the Update thread at play,
// stop and skip (never both at once); onDemoStart and onDemoEnd on the Update thread.
class EventerDemoDefault : public EventerDemoBase {
public:
    static constexpr const char* kClassName = "EventerDemoDefault";
    static constexpr std::size_t kHandledCount = 12;

    struct LerpPair {
        ComponentBase* target = nullptr;
        LerpTransrate* lerp = nullptr;
        WeakComponentRef lerpRef;
    };

    EventerDemoDefault();
    ~EventerDemoDefault() override;

    void registerClassNames() override;
    const char* getClassName() const override { return "EventerDemoDefault"; }
    void onEventStart(sEvent* event) override;
    void onEventEnd(sEvent* event) override;
    void onDemoStart() override;
    void onDemoEnd() override;

    // The twelve handled event names' hashes, in handler order; built once for the process. Any thread.
    static const std::array<std::uint32_t, kHandledCount>& handledNameHashes();
    // Writes a finished key's channels to the LerpTransrate's parent.
    static void applyLerpKeyCallback(LerpTransrate* lerp, std::uint32_t id, LerpRequest& entry);

    // A sound or voice player for the event's cue, bound to its cast, component and joint or to the
    // cutscene object; none without an audio root or when the generator made none.
    ComponentBase* createSoundPlayer(const sEvent& event, const char* cueKey, bool isVoice);

    const std::vector<LerpPair>& lerpPairs() const { return _lerpPairs; }

protected:
    virtual void _startCameraUpdate(const sEvent& event);
    virtual void _startCameraMotion(const sEvent& event);
    virtual void _startCameraShake(const sEvent& event);
    virtual void _startCastUpdate(const sEvent& event);
    virtual void _startCastMotion(const sEvent& event);
    virtual void _startCastJointRotate(const sEvent& event);
    virtual void _startCastBind(const sEvent& event);
    virtual void _startEffect_OneShot(const sEvent& event);
    virtual void _startEffect_Loop(const sEvent& event);
    virtual void _startSE_OneShot(const sEvent& event);
    virtual void _startSE_Loop(const sEvent& event);
    virtual void _startVoice(const sEvent& event);
    virtual void _endCameraUpdate(const sEvent& event);
    virtual void _endCameraMotion(const sEvent& event);
    virtual void _endCastUpdate(const sEvent& event);
    virtual void _endCastBind(const sEvent& event);
    virtual void _endEffect_Loop(const sEvent& event);
    virtual void _endSE_Loop(const sEvent& event);

    using EffectFactory = EffectObject* (*)(const EffectPlayParam& param);
    // The effect start shared by the one-shot and loop handlers; the factory makes the effect object.
    void startEffect(const sEvent& event, bool loop, EffectFactory factory);
    // The object of the named cast while it lives, null for none.
    ComponentBase* castObject(const std::string& name);

private:
    LerpTransrate* lerpOf(const ComponentBase* target) const;
    void queueKey(ComponentBase* target, const CameraKey& key);
    // Queues the keys of the chain of update events of one target that begins with the started event
    // and marks each queued event active, so that its own start does nothing.
    void queueChain(const std::vector<const sEvent*>& events, const sEvent& started, ComponentBase* target,
                    bool withScale);

    std::vector<LerpPair> _lerpPairs;
};

} // namespace XelEngine::Component
