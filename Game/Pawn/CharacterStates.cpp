/*
 * Keeps a pawn's state fields in step with the events on its own hub, and runs what follows its
 * death. CreateCharacterPart attaches the character part, binds the state handlers and returns the
 * buff part made last. On "Dead" the handlers tag the pawn and may start timers that send further
 * events back to the same pawn, relying on values that earlier events left in its fields.
 * BindDamageHandlers separately keeps a drop bonus from the latest "UpdateDamage" for the drop
 * test at death.
 */
#include "Game/Pawn/CharacterStates.h"

#include "Common/WorldFrameStep.h"
#include "Game/Character/AttackInfo.h"
#include "Game/Character/Buff.h"
#include "Game/Character/Character.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnChild.h"
#include "Game/Pawn/PawnManager.h"
#include "Game/Presentation/CharacterModelComponent.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include <array>

namespace {

const CHashWrap kDead("Dead");

// Sends its event, without data, on the pawn's hub.
struct SendLater {
    IEvent* hub;
    CHashWrap event;
    void operator()() const { hub->Send(event, nullptr); }
};

// A one-shot child timer of the pawn on world time (still while the world is stopped).
void sendAfter(TPawn* pawn, const CHashWrap& event, float seconds) {
    auto* timer = TTimerEvent<SendLater>::Create(SendLater{pawn, event}, seconds, false, nullptr, 0, false);
    timer->timeSource = &GetGameTimerDeltaTime;
    pawn->appendChild(timer);
}

// Each time is counted from the moment of death, not from the event before. If the rolled record
// holds delay 1, lead 0.5, length 2 and after-effect 1, the four events are due at 1, 1.5, 3.5 and
// 4.5.
void startDeathSequence(TPawn* pawn, const std::array<float, 6>& timing) {
    // Read once, at death: setting autoDisappear afterwards does not start the sequence for a pawn
    // that is already dead.
    if (pawn->autoDisappear == 0) {
        return;
    }
    // A fresh copy every time: the roll changes the record it works on.
    DeathTiming death{timing[0], timing[1], timing[2], timing[3], timing[4], timing[5]};
    // The roll must come before the sums below, since they read the record it changes.
    death.Roll(pawn->berserkHit != 0);
    const float fade = death.delay;
    const float effect = fade + death.effectLead;
    const float effectEnd = effect + death.effectLength;
    sendAfter(pawn, CHashWrap("StartDeadFadeOut"), fade);
    sendAfter(pawn, CHashWrap("StartDeadEffect"), effect);
    sendAfter(pawn, CHashWrap("EndDeadEffect"), effectEnd);
    sendAfter(pawn, CHashWrap("Disappear"), effectEnd + death.afterEffect);
    pawn->AddTag(CHashWrap("Corpse"));
}

} // namespace

void BindCharacterStateHandlers(TPawn* pawn, const CCharacterSetting& setting) {
    const auto flag = [pawn](const char* event, std::uint8_t TPawn::*field, std::uint8_t value) {
        pawn->Bind(CHashWrap(event), [pawn, field, value](void*) {
            pawn->*field = value;
            return false;
        });
    };
    flag("EnableAutoDisappear", &TPawn::autoDisappear, 1);
    flag("DisableAutoDisappear", &TPawn::autoDisappear, 0);
    // The timing is copied into the handler, so the setting reference need not outlive this call.
    pawn->Bind(kDead, [pawn, timing = setting.deathTiming](void*) {
        startDeathSequence(pawn, timing);
        return false;
    });
    pawn->Bind(kDead, [pawn](void*) {
        pawn->AddTag(kDead);
        return false;
    });
    pawn->Bind(CHashWrap("Revive"), [pawn](void*) {
        pawn->RemoveTag(kDead);
        return false;
    });
    flag("StartGround", &TPawn::grounded, 1);
    flag("StartAir", &TPawn::grounded, 0);
    pawn->Bind(CHashWrap("UpdateDamage"), [pawn](void* data) {
        pawn->berserkHit = static_cast<const AttackInfo*>(data)->berserk;
        return false;
    });
    flag("StartHigh", &TPawn::berserk, 0);
    flag("StartBerserk", &TPawn::berserk, 1);
    flag("StartCoolCondition", &TPawn::coolCondition, 1);
    flag("EndCoolCondition", &TPawn::coolCondition, 0);
    pawn->Bind(CHashWrap("UpdateMaterial"), [pawn](void* data) {
        pawn->materialId = *static_cast<const std::uint32_t*>(data);
        return false;
    });
}

TBuff* CreateCharacterPart(TPawn* pawn, const CStringHash& name, const CCharacterSetting& setting) {
    if (pawn == nullptr) {
        return nullptr;
    }
    AttachPart<TCharacter>(pawn, name, setting);
    BindCharacterStateHandlers(pawn, setting);
    return CreateBuffPart(pawn);
}

void TPawn::BindDamageHandlers(std::int32_t dropKind) {
    Bind(CHashWrap("UpdateDamage"), [this](void* data) {
        // Turns a scale into a bonus in percent: 1.5 gives 50 and 1.0 gives 0. A later hit
        // overwrites the value, so the death test sees the last one.
        dropBonus = (static_cast<const AttackInfo*>(data)->itemDropScale - 1.0f) * 100.0f;
        return false;
    });
    Bind(kDead, [this, dropKind](void*) {
        TPawnManager* owner = GetOwner();
        if (owner != nullptr && owner->TestDrop(dropBonus)) {
            // Bound only once the drop test has passed; the drop is spawned when "HitResult"
            // arrives and takes the pawn's transform at that moment.
            Bind(CHashWrap("HitResult"), [this, owner, dropKind](void*) {
                TPawn* drop = owner->SpawnDropPawn(dropKind, 1);
                drop->SetTrans(GetTrans());
                return true;
            });
        }
        return true;
    });
}
