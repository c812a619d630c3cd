#pragma once

#include "Runtime/Private/Obj/CollisionShape.h"
#include "Runtime/Private/Obj/Component/Action/AttackParam.h"
#include "Runtime/Private/Obj/GameObject.h"

#include <cstdint>
#include <memory>
#include <string>

namespace XelEngine {

class ComponentManager;

namespace Component::Action {
class CollisionAttackSend;
}

// What a melee carrier is made from.
struct AttackObjectParam {
    AttackObjectParam();

    Component::Action::AttackParam atkParam;
    // Below 0: no limit (the creator deletes the carrier).
    float lifeTime = 0.0f;
    std::uint8_t bindToComponent = 0;
    Xellib::Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Component::ComponentBase* bindComponent = nullptr;
    std::string bindJoint;
    // Only kind, size and startPosition are used; (239, 239, 239, 1) starts a sweep where the carrier is.
    Component::CollisionShape shape;
};

// A hit volume that lives for a while, sits relative to the attacker or one of its joints and carries
// attack parameters; a swept sphere sweeps from last frame's position to this frame's.
// Threads: Update thread.
class AttackGameObject : public GameObject {
public:
    struct CarrierState {
        std::uint8_t useLifeTime = 1;
        float lifeTime = 0.0f;
        Xellib::Vector4 lastPosition{0.0f, 0.0f, 0.0f, 1.0f};
        std::uint8_t hasLastPosition = 0;
    };

    AttackGameObject();
    ~AttackGameObject() override;

    void update(float step) override;
    void registerClassNames() override;
    const char* getClassName() const override;
    virtual void setup(AttackObjectParam param);

    CarrierState& carrierState() { return *_carrier; }
    Component::Action::CollisionAttackSend* getSender() const { return _sender; }

private:
    std::unique_ptr<CarrierState> _carrier;
    Component::Action::CollisionAttackSend* _sender = nullptr;
};

// Set up, started, inactive until setup, not deleted with a parent. Update thread.
AttackGameObject* createAttackGameObject(ComponentManager* manager);
// A carrier set up from the record; the caller keeps it to end the attack. Update thread.
AttackGameObject* spawnAttackGameObject(AttackObjectParam param);

// A sender from the installed generator: std::bad_function_call without one, the "ret" report when it
// makes none. Update thread.
Component::Action::CollisionAttackSend* generateAttackSend();

// Hands a carrier to deferred deletion from its own update; one the manager does not know goes
// inactive instead of being deleted under its own feet. Update thread.
void retireFromUpdate(GameObject* object);

// The shape (a sweep from its start) becomes all three of the component's shapes. Update thread.
void setSweptShape(CollisionBase* collision, const Component::CollisionShape& shape);

} // namespace XelEngine
