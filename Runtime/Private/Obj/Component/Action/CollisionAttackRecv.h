#pragma once

#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/Component/Action/AttackParam.h"

#include <vector>

namespace XelEngine {
class EffectObject;
}

namespace XelEngine::Component {
class Movement;
class TimeDelete;
} // namespace XelEngine::Component

namespace XelEngine::Component::Action {

class ActManager;

// The hit records a receiver hands on, by value.
using AttackHits = HitList;

// What each reaction step of a hit receives.
struct AttackHitInfo {
    const AttackParam* param = nullptr;
    HitList* hits = nullptr; // its partner is the receiver itself
    std::uint8_t grounded = 1;
    CollisionBase* sender = nullptr;
};

// The collision component that takes hits: pushes its object away, turns it against the blow, plays a
// damage action, spawns hit effects and sounds and applies hit stop to victim and attacker. Game damage
// volumes derive from it and may override each step.
// Threads: the reaction runs where the pair is tested (Update thread's pair pass); the components it
// makes and the time scales it changes go through the manager's deferred requests.
class CollisionAttackRecv : public CollisionBase {
public:
    CollisionAttackRecv();
    ~CollisionAttackRecv() override;

    void registerClassNames() override;
    const char* getClassName() const override;
    void receiveUserData(const CollisionUserData& data, HitList hits, CollisionBase* sender) override;

    // The reaction steps, in the order they run.
    virtual Vector4 applyBlow(Movement* movement, const AttackHitInfo& info);
    virtual void turnToBlow(ComponentBase* target, const AttackHitInfo& info, const Vector4& blow);
    virtual void playDamageAction(ActManager* actManager, const AttackHitInfo& info);
    virtual void applyHitStop(const AttackHitInfo& info);
    virtual std::vector<EffectObject*> spawnHitEffects(const AttackHitInfo& info);
    virtual std::vector<ComponentBase*> playHitSounds(const AttackHitInfo& info);

    std::uint32_t teamId = 0;
    // Null: the first of the root's subtree, looked up at each hit.
    Movement* movement = nullptr;
    // Null: the root.
    ComponentBase* target = nullptr;
    // Null: the first of the root's subtree, looked up at each hit.
    ActManager* actManager = nullptr;
};

// A new game object at the place holding the sound and a watcher that deletes the object once the
// sound has ended; no sound (a refused one) makes nothing. Update thread (or where the manager's deferred
// requests allow).
void placeSoundObject(ComponentBase* sound, const Vector4& position, const Vector4& rotation);

// The attack frame of a blow (a rotation applied as a direction). A type outside 0 to 4 is the
// identity. Where the pair is tested.
Matrix44 blowFrame(const AttackParam& param, CollisionBase* sender, CollisionBase* receiver);

// Lowers a movement's fall speed for a time and gives the old value back when it goes, unless someone
// else changed it meanwhile. Update thread (created from the pair pass).
class FallSpeedChanger : public ComponentBase {
public:
    ~FallSpeedChanger() override;
    void registerClassNames() override;
    const char* getClassName() const override;

    void start(float fallSpeed, float time);
    // The movement while it exists.
    Movement* getMovement() const;

    float fallSpeed = -1.0f;
    // 239.0: the world's fall speed.
    float prevFallSpeed = 1.0f;
    TimeDelete* timer = nullptr;
    WeakComponentRef movement;
};

// Sets its parent's time scale for a time (hit stop) and gives the old one back when it goes, unless
// someone else changed it meanwhile. Update thread (created from the pair pass).
class UpdateSpeedChanger : public ComponentBase {
public:
    ~UpdateSpeedChanger() override;
    void registerClassNames() override;
    const char* getClassName() const override;

    void start(float speed, float time);
    // Keeps the time scale from before the first start.
    void restart(float speed, float time);

    float speed = 1.0f;
    float prevSpeed = 1.0f;
    TimeDelete* timer = nullptr;
};

} // namespace XelEngine::Component::Action
