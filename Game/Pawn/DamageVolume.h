#pragma once

#include "Common/ComponentExtension.h"
#include "Game/Pawn/GroupeInfo.h"
#include "Game/Pawn/PawnChild.h"
#include "Game/Pawn/PawnScriptShape.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackRecv.h"
#include "Xellib/Source/System/HashWrap.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>
#include <string>
#include <vector>

class CEvent;

// Whether an attack of the given groups and fire flags may hit a volume of the given groups.
bool AcceptsAttack(const GroupeInfo& volume, const GroupeFilter& attack);

// The pawn's hittable volume. It follows the pawn's state through the hub's events (which switch it
// off while dead, invincible, asleep or parrying, and make hits shake only under super armour), filters
// attacks by groups and fire flags, reacts to a hit and plays the pawn's hit effects where the blow
// landed. Update thread (where the collision pass tests pairs).
class CDamageVolumeComponent : public CComponentExtension<XelEngine::Component::Action::CollisionAttackRecv> {
public:
    static constexpr const char* kClassName = "CDamageVolumeComponent";

    // Shaped by the setting; the handlers stay on the pawn's hub for the pawn's life.
    CDamageVolumeComponent(CEvent* pawnHub, const CDamageVolumeSetting& setting);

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
    // The attack's hit effects (or the override), its event's second effect and the critical and cool
    // marks, at the hit point turned and scaled by the event; each runs under the hit-effect hit stop.
    std::vector<XelEngine::EffectObject*>
    spawnHitEffects(const XelEngine::Component::Action::AttackHitInfo& info) override;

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
    // "ChangeHitEffect" (a CStringHash, null for none): played in place of the attack's own hit effects
    // while its hash is not 0.
    CStringHash hitEffectOverride;
    // Frames, and the time scale the hit effects run at meanwhile.
    float hitEffectHitStopTime = 0.0f;
    float hitEffectTimeScale = 1.0f;

private:
    void bindEvents(bool reactsToTension);
    void recomputeActive();
    void recomputeShakeOnly();
    void sendToPawn(const char* name, void* data);
    // Where the blow landed on this volume's shape.
    Xellib::Vector4 hitPosition(const XelEngine::Component::Action::AttackHitInfo& info);

    CEvent* _pawnHub = nullptr;
};

// Plays one hit effect with the world matrix M unless the name is empty or the effect grid refuses the
// place; the effect played is appended to the list. Update thread.
void PlayHitEffect(const std::string& name, const Xellib::Matrix44& transform,
                   std::vector<XelEngine::EffectObject*>& list);

// The damage volume part: owns the volume component, placed by the part's transform setters and bound
// under another part on request. Update thread.
class TDamageVolume : public TPawnComponent {
public:
    TDamageVolume(CEvent* pawnHub, const CStringHash& name, const CDamageVolumeSetting& setting);

    CDamageVolumeComponent* GetVolume() const;
};
