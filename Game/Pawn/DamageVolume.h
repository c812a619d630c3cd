#pragma once

#include "Common/ComponentExtension.h"
#include "Game/Pawn/GroupeInfo.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackRecv.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>

class CEvent;

// Whether an attack of the given groups and fire flags may hit a volume of the given groups.
bool AcceptsAttack(const GroupeInfo& volume, const GroupeFilter& attack);

// Least form: the pawn's hittable volume. It follows the pawn's state through the hub's events (which
// switch it off while dead, invincible, asleep or parrying, and make hits shake only under super
// armour), filters attacks by groups and fire flags and reacts to a hit; the game's own hit effects
// (position, overrides, critical and cool marks, their hit stop) come later: the receiver's play
// for now. Update thread (where the collision pass tests pairs).
class CDamageVolumeComponent : public CComponentExtension<XelEngine::Component::Action::CollisionAttackRecv> {
public:
    static constexpr const char* kClassName = "CDamageVolumeComponent";

    CDamageVolumeComponent(CEvent* pawnHub, bool reactsToTension);

    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }
    bool acceptPartner(XelEngine::Component::CollisionBase* partner) override;
    // The hit sequence: nothing while guarding; a shake, or knock-back, turn and a damage action.
    void receiveUserData(const XelEngine::Component::CollisionUserData& data,
                         XelEngine::Component::HitList hits,
                         XelEngine::Component::CollisionBase* sender) override;
    // Sends "StartDamageAction" with a reaction of the attack's damage row; false without one.
    bool ChooseDamageAction(const XelEngine::Component::Action::AttackHitInfo& info);
    // A pawn's volume never runs the receiver's own hit stop.
    void applyHitStop(const XelEngine::Component::Action::AttackHitInfo&) override {}

    // The active switch: off while dead, gadget off, invincible, asleep, parrying or cool-finishing.
    bool IsAllowed() const;
    bool IsShakeOnly() const { return shakeOnly != 0; }

    CHashWrap weakType;
    GroupeInfo groupe;
    std::uint8_t dead = 0;
    std::uint8_t gadgetOff = 0;
    std::uint8_t superArmorOff = 1;
    std::uint8_t balanceBroken = 1;
    std::uint8_t stunned = 0;
    std::uint8_t coolFinishAttacking = 0;
    std::uint8_t parrying = 0;
    std::uint8_t overBerserk = 0;
    std::uint8_t invincible = 0;
    std::uint8_t itemInvincible = 0;
    std::uint8_t sleeping = 0;
    std::uint8_t practiceInvincible = 0;
    std::uint8_t guarding = 0;
    std::uint8_t shakeOnly = 0;

private:
    void bindEvents(bool reactsToTension);
    void recomputeActive();
    void recomputeShakeOnly();

    CEvent* _pawnHub = nullptr;
};
