/*
 * Keeps direct pointers to four kinds of child component and passes action and motion requests on
 * to them. Set-up creates only what is missing and attaches it, and the add and remove
 * notifications are what fill and clear the pointers. Requests therefore do nothing while the
 * component they need is absent. Tree changes also hook the attack-parameter receiver onto the
 * collision components found in the tree.
 */
#include "Runtime/Private/Obj/ActionGameObject.h"

#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Runtime/Private/Obj/Component/Action/ActManager.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Runtime/Private/Obj/Component/Move/Movement.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/System/HashName.h"

namespace XelEngine {

namespace {

using Component::ComponentBase;

// Takes the child into the slot when the slot is empty and the child's class chain holds the name.
template <typename T> void takeChild(T*& slot, ComponentBase* child, std::uint32_t hash) {
    // The first matching child keeps the slot; a second of the same class is ignored. The hash
    // test is the cheap filter and the cast the final word: if it fails, the slot stays null.
    if (slot == nullptr && child->hasClassHash(hash)) {
        slot = dynamic_cast<T*>(child);
    }
}

} // namespace

ActionGameObject::ActionGameObject() = default;

ActionGameObject::~ActionGameObject() = default;

void ActionGameObject::registerClassNames() {
    GameObject::registerClassNames();
    registerClassName("ActionGameObject");
}

const char* ActionGameObject::getClassName() const {
    return "ActionGameObject";
}

void ActionGameObject::onInitialize() {
    GameObject::onInitialize();
    Component::ModelAnim* modelAnim = nullptr;
    Component::Movement* movement = nullptr;
    Component::CollisionBlock* collisionBlock = nullptr;
    Component::Action::ActManager* actManager = nullptr;
    // A null argument tells createComponents to leave that kind alone. Components already attached
    // before this point, for example by a derived class, are thus kept and not doubled. New ones
    // go into locals, since the fields are filled when the child is attached.
    createComponents(_modelAnim == nullptr ? &modelAnim : nullptr, _movement == nullptr ? &movement : nullptr,
                     _collisionBlock == nullptr ? &collisionBlock : nullptr,
                     _actManager == nullptr ? &actManager : nullptr);
    // Attaching reports each one back through onAddChild.
    for (ComponentBase* created :
         {static_cast<ComponentBase*>(modelAnim), static_cast<ComponentBase*>(movement),
          static_cast<ComponentBase*>(collisionBlock), static_cast<ComponentBase*>(actManager)}) {
        // Skips the kinds that were already present and those an override of createComponents
        // chose not to make.
        if (created != nullptr) {
            attachChild(created);
        }
    }
}

void ActionGameObject::createComponents(Component::ModelAnim** modelAnim, Component::Movement** movement,
                                        Component::CollisionBlock** collisionBlock,
                                        Component::Action::ActManager** actManager) {
    if (modelAnim != nullptr && *modelAnim == nullptr) {
        *modelAnim = createComponent<Component::ModelAnim>(true);
    }
    if (movement != nullptr && *movement == nullptr) {
        *movement = createComponent<Component::Movement>(true);
    }
    if (collisionBlock != nullptr && *collisionBlock == nullptr) {
        *collisionBlock = createComponent<Component::CollisionBlock>(true);
    }
    if (actManager != nullptr && *actManager == nullptr) {
        *actManager = createComponent<Component::Action::ActManager>(true);
    }
}

void ActionGameObject::onAddChild(ComponentBase* child) {
    GameObject::onAddChild(child);
    if (child == nullptr) {
        return;
    }
    // The hashes are computed on the first call that gets this far and reused for every later
    // child.
    static const std::uint32_t kModelAnim = Xellib::hashName("ModelAnim");
    static const std::uint32_t kMovement = Xellib::hashName("Movement");
    static const std::uint32_t kCollisionBlock = Xellib::hashName("CollisionBlock");
    static const std::uint32_t kActManager = Xellib::hashName("ActManager");
    takeChild(_modelAnim, child, kModelAnim);
    takeChild(_movement, child, kMovement);
    takeChild(_collisionBlock, child, kCollisionBlock);
    takeChild(_actManager, child, kActManager);
}

// Clears the slot before the pointer can go stale. Another child of the same class is not moved up
// into the freed slot; only a later onAddChild fills it.
void ActionGameObject::onRemoveChild(ComponentBase* child) {
    GameObject::onRemoveChild(child);
    if (_modelAnim == child) {
        _modelAnim = nullptr;
    }
    if (_movement == child) {
        _movement = nullptr;
    }
    if (_collisionBlock == child) {
        _collisionBlock = nullptr;
    }
    if (_actManager == child) {
        _actManager = nullptr;
    }
}

void ActionGameObject::onTreeChanged() {
    GameObject::onTreeChanged();
    // Each collision component reports to this object exactly once.
    void* context = static_cast<ComponentBase*>(this);
    for (auto* collision : collectComponents<CollisionBase>("CollisionBase")) {
        // Removing before adding matters because this runs again on every tree change, and a
        // collision that stayed in the tree would otherwise be registered twice.
        collision->removeUserDataReceiver(&Component::Action::receiveAttackParam, context);
        collision->addUserDataReceiver(&Component::Action::receiveAttackParam, context);
    }
}

void ActionGameObject::playAction(const char* name, const Component::MotionParam& params) {
    if (_actManager != nullptr) {
        _actManager->playAction(name, &params);
    }
}

void ActionGameObject::playAction(const char* name) {
    if (_actManager != nullptr) {
        // A null parameter pointer tells the manager that the caller gave no motion parameters.
        _actManager->playAction(name, nullptr);
    }
}

void ActionGameObject::setMotion(Xellib::CQmo* motion, const char* modelName) {
    // Targets are gathered before anything is played, so the child list is not being walked while
    // the calls below run.
    std::vector<Component::ModelAnim*> targets;
    if (modelName == nullptr || modelName[0] == '\0') {
        // Without its own animation and manager (not set up, or removed) there is nothing to play on.
        if (_modelAnim == nullptr || _actManager == nullptr) {
            return;
        }
        targets.push_back(_modelAnim);
    } else {
        const std::uint32_t hash = Xellib::hashName(modelName);
        // Looks at this object's own child list and keeps every match, so several animations
        // sharing a user name all get the motion. With no match the call does nothing.
        for (ComponentBase* child : getChildren()) {
            auto* anim = dynamic_cast<Component::ModelAnim*>(child);
            if (anim != nullptr && anim->getUserNameHash() == hash) {
                targets.push_back(anim);
            }
        }
    }
    for (Component::ModelAnim* target : targets) {
        // The own animation can also be reached by its user name, and then the action is dropped
        // as well. Other animations are not driven through this check, so the action goes on for
        // them.
        if (target == _modelAnim && _actManager != nullptr) {
            // Drops the current action without stopping its motions.
            _actManager->stopAction(false);
        }
        target->setMotion(motion);
    }
}

void ActionGameObject::stopAction(bool stopMotions) {
    if (_actManager != nullptr) {
        _actManager->stopAction(stopMotions);
    }
}

void ActionGameObject::onAttackLanded(const Component::Action::AttackParam&,
                                      const Component::Action::AttackHits&, ComponentBase*) {}

void ActionGameObject::onAttackReceived(const Component::Action::AttackParam&,
                                        const Component::Action::AttackHits&, ComponentBase*) {}

void ActionGameObject::registActData(const std::uint8_t* block, std::uint64_t size) {
    // Data may arrive before the object was set up, when no manager exists yet. An object that is
    // initialised but has lost its manager is not set up again, and the block is then ignored.
    if (_actManager == nullptr && !impl().initialised) {
        initializeOnce();
    }
    if (_actManager != nullptr) {
        _actManager->registActData(block, size, 0);
    }
}

} // namespace XelEngine
