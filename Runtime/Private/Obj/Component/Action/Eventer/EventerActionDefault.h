#pragma once

#include "Runtime/Private/Obj/Component/Action/Eventer/EventerActionBase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Private/Obj/AttackBulletObject.h"

namespace XelEngine {
class AttackGameObject;
class EffectObject;
class GameObject;
struct AttackObjectParam;
} // namespace XelEngine

namespace XelEngine::Component {
class CollisionBlock;
class RotateMovement;
} // namespace XelEngine::Component

namespace XelEngine::Component::Action {
struct AttackParam;
}

namespace XelEngine::Component::Action::Eventer {

// What a projectile is launched with.
struct AttackBulletSetup {
    AttackBulletSetup();

    FireTransform fire;
    AttackBulletParam bullet;
    std::uint8_t useHoming = 0;
    std::uint8_t useBomb = 0;
    AttackBulletHoming homing;
    AttackBulletBomb bomb;
};

// Event indexes: positions in handledEventHashes().
enum ActionEventIndex : int {
    kNonInput,
    kNonComboInput,
    kComboStart,
    kRotateSpeed,
    kAttackMelee,
    kAttackBullet,
    kEffectOneShot,
    kEffectLoop,
    kSeOneShot,
    kSeLoop,
    kVoice,
    kCollisionControl,
    kHandledEventCount
};

// The engine's handler set for action timelines: dispatches the twelve handled events by name hash to
// their start and end handlers, which a derived handler set may override one by one.
// Threads: Update thread only.
class EventerActionDefault : public EventerActionBase {
public:
    EventerActionDefault();
    ~EventerActionDefault() override;

    void registerClassNames() override;
    const char* getClassName() const override { return "EventerActionDefault"; }
    void onEventStart(sEvent* event) override;
    void onEventEnd(sEvent* event) override;
    void onActionChanged(const std::vector<sEvent>* events) override;
    void onActionChangeQuery(const std::vector<sEvent>* events) override;

    virtual void _startNonInput(const sEvent& event);
    virtual void _startNonComboInput(const sEvent& event);
    virtual void _startComboStart(const sEvent& event);
    virtual void _startRotateSpeed(const sEvent& event);
    // Returns the spawned attack carrier, or null.
    virtual AttackGameObject* _startAttack_Melee(const sEvent& event);
    virtual void _startAttack_Bullet(const sEvent& event);
    virtual void _startEffect_OneShot(const sEvent& event);
    virtual void _startEffect_Loop(const sEvent& event);
    virtual void _startSE_OneShot(const sEvent& event);
    virtual void _startSE_Loop(const sEvent& event);
    virtual void _startVoice(const sEvent& event);
    virtual void _startCollisionControl(const sEvent& event);
    virtual void _endNonInput(const sEvent& event);
    virtual void _endNonComboInput(const sEvent& event);
    virtual void _endComboStart(const sEvent& event);
    virtual void _endRotateSpeed(const sEvent& event);
    virtual void _endAttack_Melee(const sEvent& event);
    virtual void _endEffect_Loop(const sEvent& event);
    virtual void _endSE_Loop(const sEvent& event);
    virtual void _endCollisionControl(const sEvent& event);
    virtual void _endComboStartOnChange(const sEvent& event);
    virtual void _startComboStartOnChange(const sEvent& event);
    // Hooks on texts read from event variables (value, event name, variable name); the base keeps them.
    virtual std::string convertDamageActionName(const std::string& value, const std::string& eventName,
                                                const std::string& variableName);
    virtual std::string convertEffectName(const std::string& value, const std::string& eventName,
                                          const std::string& variableName);
    virtual std::string convertSoundName(const std::string& value, const std::string& eventName,
                                         const std::string& variableName);

    // Picks one of the non-empty cue texts read from names at random, makes its sound in the category,
    // names it after the cue and binds it to "bind_comp"/"bind_joint" or the owner. Null when no audio
    // root exists, every text is empty or the generator makes none.
    ComponentBase* createEventSound(const sEvent& event, const std::vector<std::string>& names,
                                    const char* category);

    // A melee carrier's record from the event: attack parameters, placement or binding, shape; no
    // life time of its own.
    AttackObjectParam& makeAttackObjectParam(AttackObjectParam& record, const sEvent& event);
    // A projectile's launch: its firing frame, velocity, flight, homing and bomb from the event.
    AttackBulletSetup& makeAttackBulletSetup(AttackBulletSetup& record, const sEvent& event);
    // Resets the record and fills it from the event's damage variables under the name prefix.
    AttackParam& makeAttackParam(AttackParam& record, const sEvent& event, const std::string& prefix);

    // The name hashes of the handled events, by event index. Any thread.
    static const std::array<std::uint32_t, kHandledEventCount>& handledEventHashes();
    // The event index of a name, -1 when it is not handled. Any thread.
    static int findEventIndex(const std::string& name);

    const std::vector<std::pair<std::int32_t, std::int32_t>>& voicePriorities() const {
        return *_voicePriorities;
    }
    std::uint32_t attackTeam() const { return _attackTeam; }
    const std::vector<std::pair<RotateMovement*, float>>& rotateRates() const { return _rotateRates; }

protected:
    // Plays the event's effect, placed and bound as its variables say; null without an owner.
    EffectObject* startEffect(const sEvent& event, bool loop);
    // Starts a sound effect; null when none plays.
    ComponentBase* startSoundEffect(const sEvent& event);
    // Deletes a melee carrier at once, or after this frame's collisions when it was never updated.
    void endMeleeCarrier(ComponentBase* carrier);
    // Disposes of what a link still holds when its event can no longer end through us.
    void disposeLinkedObject(std::uint32_t nameHash, ComponentBase* object);
    // Whether the linked manager still runs another event of this one's name.
    bool isSameEventRunning(const sEvent& event) const;
    std::vector<CollisionBlock*> rootCollisionBlocks();

    std::unique_ptr<std::vector<std::pair<std::int32_t, std::int32_t>>> _voicePriorities;
    // Each "RotateSpeed" start appends (movement, rate it had); its end puts them back in order.
    std::vector<std::pair<RotateMovement*, float>> _rotateRates;
    std::uint32_t _attackTeam = 0;
};

} // namespace XelEngine::Component::Action::Eventer
