/*
 * Gives a pawn an aim spot, keeps a result block current from the pawn's events and copies that
 * block to whoever asks. The handlers write the slowly changing part, such as group masks, rates
 * and flags, while the transform is read from the component at the moment of asking. Death and the
 * cool-finish state hold back the answer until their opposite events arrive.
 */
#include "Game/Pawn/FocusPoint.h"

#include "Game/Presentation/FloatAmount.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"

#include <algorithm>
#include <cmath>

using XelEngine::Component::ComponentBase;

// Returns null when the manager yields no component. A null parent or joint skips its step;
// userData and startFlags are not read here.
ComponentBase* CreateBoundComponent(const ComponentPlacement& placement) {
    ComponentBase* component = nullptr;
    XelEngine::createComponentBase(XelEngine::getComponentManager(), component,
                                   placement.deleteWithParent != 0);
    if (component == nullptr) {
        return nullptr;
    }
    if (placement.parent != nullptr) {
        placement.parent->attachChild(component);
    }
    if (placement.parentJoint != nullptr) {
        component->setParentJoint(placement.parentJoint);
    }
    return component;
}

TFocusPoint::TFocusPoint(CEvent* pawnHub, const CStringHash& name, const CFocusPointSetting& setting)
    : TPawnComponent(pawnHub, name), _size(setting.size) {
    _result.position.w = 1.0f;
    _result.rotation.w = 1.0f;
    _result.forward.w = 1.0f;
    SetComponent(CreateBoundComponent(ComponentPlacement{}));
    if (pawnHub != nullptr) {
        BindTransformSetters();
        RegisterBindChildTarget(this);
    }
    _result.valid = 1;
    _result.pawnHub = pawnHub;
    // Size 5 gives a base score of 0.5, and sizes from 10 upwards are capped at 1.
    _result.baseScore = std::min(_size / 10.0f, 1.0f);
    if (pawnHub != nullptr) {
        bindEvents();
    }
}

bool TFocusPoint::Answer(FocusPointResult& asker) {
    ComponentBase* component = GetComponent();
    const ComponentBase* root = component != nullptr ? component->getRoot() : nullptr;
    // A null component also leaves root null, so the order of these tests dereferences nothing.
    // The group mask starts at 0, so a new spot stays silent until "UpdateGroupe" brings a group.
    if ((root != nullptr && !root->isActive()) || component == nullptr || _result.groupeMask == 0 ||
        _dead != 0 || _coolFinishDamage != 0) {
        return false;
    }
    // This replaces the asker's whole block, so the live values below must be written after it or
    // the stored ones would overwrite them.
    asker = _result;
    asker.serial = static_cast<std::uint32_t>(component->getSerial());
    asker.component = component;
    component->getWorldPosition(asker.position);
    component->getWorldRotation(asker.rotation);
    component->updateWorldMatrix(true);
    Xellib::Matrix44 world;
    component->getWorldMatrix(world);
    // Row 2 is the forward axis. Dropping its y and rescaling turns (3, 9, 4), with ground length
    // 5, into (0.6, 0, 0.8).
    const float x = world.m[2][0];
    const float z = world.m[2][2];
    const float length = std::sqrt(x * x + z * z);
    // A vertical forward axis has no ground direction.
    asker.forward = length > 0.0f ? Xellib::Vector4{x / length, 0.0f, z / length, world.m[2][3]}
                                  : Xellib::Vector4{0.0f, 0.0f, 0.0f, world.m[2][3]};
    return true;
}

void TFocusPoint::bindEvents() {
    _event.Bind("GetFocusPointResult", [this](void* data) {
        // The return value is dropped: the asker learns of an answer through valid, which the
        // copied block carries as 1.
        Answer(*static_cast<FocusPointResult*>(data));
        return false;
    });
    _event.Bind("UpdateGroupe", [this](void* data) {
        // Copies just the filter base of the report; its cool-finish byte is left out because this
        // class tracks that state through its own events.
        static_cast<GroupeFilter&>(_result) = *static_cast<const GroupeInfo*>(data);
        return false;
    });
    auto bindFlag = [this](const char* name, std::uint8_t* flag, std::uint8_t value) {
        // The flag's address and the value are captured by copy, since the parameters are gone
        // when the event comes. The address points into this object, so the handler must not
        // outlive it.
        _event.Bind(name, [flag, value](void*) {
            *flag = value;
            return false;
        });
    };
    bindFlag("Dead", &_dead, 1);
    bindFlag("Revive", &_dead, 0);
    bindFlag("StartCoolFinishDamage", &_coolFinishDamage, 1);
    bindFlag("EndCoolFinishDamage", &_coolFinishDamage, 0);
    _event.Bind("UpdateStun", [this](void* data) {
        const auto* amount = static_cast<const CFloatAmount*>(data);
        // The amount counts up while the result holds what is left: a rate of 0.25 is stored as
        // 0.75.
        _result.stunLeft = 1.0f - amount->Rate();
        return false;
    });
    bindFlag("StartStun", &_result.stunned, 1);
    bindFlag("EndStun", &_result.stunned, 0);
    _event.Bind("UpdateStunRepair", [this](void* data) {
        const auto* amount = static_cast<const CFloatAmount*>(data);
        _result.stunRepairLeft = 1.0f - amount->Rate();
        return false;
    });
    bindFlag("StartGround", &_result.onGround, 1);
    bindFlag("StartAir", &_result.onGround, 0);
    _event.Bind("UpdateHealth", [this](void* data) {
        const auto* amount = static_cast<const CFloatAmount*>(data);
        _result.healthRate = amount->Rate();
        return false;
    });
    bindFlag("StartBeingTargeted", &_result.beingTargeted, 1);
    bindFlag("EndBeingTargeted", &_result.beingTargeted, 0);
}
