#pragma once

#include "Runtime/Private/Obj/Component/Action/AttackParam.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackRecv.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"
#include "Runtime/Private/Obj/GameObject.h"

#include <cstdint>

namespace Xellib {
class CQmo;
}

namespace XelEngine {

namespace Component {
class ModelAnim;
class Movement;
class CollisionBlock;
struct MotionParam;
namespace Action {
class ActManager;
}
} // namespace Component

// The root of every acting character, enemy and gadget: keeps its model animation, movement, blocking
// collision and action manager at hand (creating the missing ones when first set up), forwards action
// requests to the action manager and hears of the attacks its hit volumes take and its own attacks land.
// Threads: Update thread; the attack notifications come from the hit callback where hits are recorded.
class ActionGameObject : public GameObject {
public:
    ActionGameObject();
    ~ActionGameObject() override;

    void onInitialize() override;
    void onAddChild(ComponentBase* child) override;
    void onRemoveChild(ComponentBase* child) override;
    void onTreeChanged() override;
    void registerClassNames() override;
    const char* getClassName() const override;

    // Slots 48 to 54.
    virtual void playAction(const char* name, const Component::MotionParam& params);
    virtual void playAction(const char* name);
    // An empty name plays on the object's own model animation (after dropping the current action),
    // otherwise on every model animation child of that user name.
    virtual void setMotion(Xellib::CQmo* motion, const char* modelName);
    virtual void stopAction(bool stopMotions);
    // onAttackLanded: one of this object's attacks hit; onAttackReceived: one of its receivers was hit.
    // The parameters and hit records are the caller's copies, valid for the call.
    virtual void onAttackLanded(const Component::Action::AttackParam& param,
                                const Component::Action::AttackHits& hits, ComponentBase* receiver);
    virtual void onAttackReceived(const Component::Action::AttackParam& param,
                                  const Component::Action::AttackHits& hits, ComponentBase* receiver);
    // Creates the component of every slot given that holds null.
    virtual void createComponents(Component::ModelAnim** modelAnim, Component::Movement** movement,
                                  Component::CollisionBlock** collisionBlock,
                                  Component::Action::ActManager** actManager);

    // Sets the object up first when it never was, then hands the block to the action manager.
    void registActData(const std::uint8_t* block, std::uint64_t size);

    Component::ModelAnim* getModelAnim() const { return _modelAnim; }
    Component::Movement* getMovement() const { return _movement; }
    Component::CollisionBlock* getCollisionBlock() const { return _collisionBlock; }
    Component::Action::ActManager* getActManager() const { return _actManager; }

private:
    Component::ModelAnim* _modelAnim = nullptr;
    Component::Movement* _movement = nullptr;
    Component::CollisionBlock* _collisionBlock = nullptr;
    Component::Action::ActManager* _actManager = nullptr;
};

// The attack-parameter receiver by the name the action object knows it.
inline constexpr auto& actionObjectHitCallback = Component::Action::receiveAttackParam;

} // namespace XelEngine
