#pragma once

#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/Component/Action/AttackParam.h"

#include <utility>
#include <vector>

namespace XelEngine {
class GameObject;
}

namespace XelEngine::Component::Action {

// The hit records a receiver hands on, by value.
using AttackHits = std::vector<HitEntry>;

// The attack receiver: a hit volume that tells registered callbacks of every attack it takes.
// Least form: the callback lists and their calls on a hit; the reactions (push, turn, hit stop,
// damage action, effects and sounds) come with the attack system.
// Threads: as CollisionBase; the callbacks run where the hit is recorded (Update thread).
class CollisionAttackRecv : public CollisionBase {
public:
    // (data, the receiver's owner object, hit records, attack parameters, the receiving component).
    using HitCallback = void (*)(void* data, GameObject* owner, const AttackHits& hits,
                                 const AttackParam& param, ComponentBase* receiver);

    void registerClassNames() override;
    const char* getClassName() const override;

    void addHitCallback(HitCallback callback, void* data);
    // Erases every pair of the action-object hit callback with this data; true when any went.
    bool removeHitCallback(void* data);
    // A hit taken: every registered callback hears of it.
    void receiveAttack(const AttackHits& hits, const AttackParam& param);

    const std::vector<std::pair<HitCallback, void*>>& hitCallbacks() const { return _callbacks; }

private:
    std::vector<std::pair<HitCallback, void*>> _callbacks;
};

} // namespace XelEngine::Component::Action
