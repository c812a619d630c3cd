/*
 * Keeps the attacker's side of an attack up to date and turns it into stun, damage and hit stop.
 * Event handlers write into one live block, PrepareFromEvent adds what depends on the single
 * attack, and AttachTo copies the result into the attack record. The receiving side gets the block
 * back through FromAttack and calculates from it. Handlers only change the live block, so a copy
 * keeps the values it had when it was attached.
 */
#include "Game/Character/AttackInfo.h"

#include "Game/Pawn/PawnCache.h"
#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Xellib/Source/System/Event.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace {

using XelEngine::Component::Action::AttackParam;

// The position is the value of an attack's "weak" entry, so 2 selects "Kick"; reordering the names
// changes what existing attack data means.
const std::array<CHashWrap, 5> kWeakKinds{CHashWrap("None"), CHashWrap("All"), CHashWrap("Kick"),
                                          CHashWrap("LowerKick"), CHashWrap("Kickup")};

void sendTo(IEvent* object, const CHashWrap& name, void* data) {
    if (object != nullptr) {
        // The object is only a member of the hub, so the event goes to its parent to reach the
        // character's other listeners.
        object->GetParent()->Send(name, data);
    }
}

// Listeners answer by writing to the float behind the pointer while Send runs. Without an attacker
// or an answer the start value comes back.
float query(IEvent* object, const char* name, float start) {
    float value = start;
    sendTo(object, CHashWrap(name), &value);
    return value;
}

} // namespace

void AttackInfo::BindEvents(CEvent* attackerEvent) {
    attacker = attackerEvent;
    // The handlers capture this block's address, so it has to stay in place for as long as they
    // are bound.
    attackerEvent->Bind("UpdateGroupe", [this](void* data) {
        groups.CopyGroupsFrom(*static_cast<const GroupeInfo*>(data));
        return false;
    });
    attackerEvent->Bind("StartHigh", [this](void*) {
        berserk = 0;
        berserkScale = 1.0f;
        return false;
    });
    // Both modes set the same scale here; only "StartHigh" takes it back to 1.
    for (const char* name : {"StartBerserk", "StartOverBerserk"}) {
        attackerEvent->Bind(name, [this](void*) {
            berserk = 1;
            berserkScale = 2.5f;
            return false;
        });
    }
    auto bindFlag = [attackerEvent](const char* name, std::uint8_t* flag, std::uint8_t value) {
        attackerEvent->Bind(name, [flag, value](void*) {
            *flag = value;
            return false;
        });
    };
    bindFlag("StartCool", &cool, 1);
    bindFlag("EndCool", &cool, 0);
    bindFlag("OnEcstasy", &ecstasy, 1);
    bindFlag("OffEcstasy", &ecstasy, 0);
    bindFlag("StartCoolFinishAttack", &coolFinishAttack, 1);
    bindFlag("EndCoolFinishAttack", &coolFinishAttack, 0);
    attackerEvent->Bind("UpdateDamage", [this](void* data) {
        const auto* hit = static_cast<const AttackInfo*>(data);
        // Each update replaces the stored stun, and one without a hit or attack event resets it to
        // 0.
        selfParryStun = hit != nullptr && hit->attackEvent != nullptr
                            ? hit->attackEvent->getFloat("parry_self_stun_melee")
                            : 0.0f;
        return false;
    });
    attackerEvent->Bind("SetBreakMeleeScale", [this](void* data) {
        breakMeleeScale = *static_cast<const float*>(data);
        return false;
    });
    attackerEvent->Bind("SetStunMeleeScale", [this](void* data) {
        stunMeleeScale = *static_cast<const float*>(data);
        return false;
    });
}

void AttackInfo::PrepareFromEvent(const XelEngine::sEvent& event) {
    ResolveFireKinds(groups, event);
    // This query starts at 0, unlike the others, so without an answer MeleeDamage returns 0.
    masterMeleeScale = query(attacker, "BlendMasterMeleeScale", 0.0f);
    yellowOrbScoreScale = query(attacker, "BlendYellowOrbScoreScale", 1.0f);
    itemDropScale = query(attacker, "BlendItemDropScale", 1.0f);
    const std::int32_t weak = event.getInt("weak");
    if (weak < 0 || weak >= static_cast<std::int32_t>(kWeakKinds.size())) {
        throw std::out_of_range("invalid array<T, N> subscript");
    }
    weakKind = kWeakKinds[static_cast<std::size_t>(weak)].GetHash();
}

void AttackInfo::ApplyHitStop() const {
    // Sharpness from 1 down to 0.6 gives 0, 0.3 gives (0.7 - 0.4) / 0.6 = 0.5, and 0 gives 1. A
    // blunter weapon thus moves the hit stop towards the attack's maximum values.
    const float blend = std::clamp((1.0f - weaponSharpnessRate - 0.4f) / 0.6f, 0.0f, 1.0f);
    float time = attackRecord->hitStopTime;
    const float timeMax = attackEvent->getFloat("hitstop_time_max");
    if (timeMax > 0.0f) {
        // A time of 4 with a maximum of 10 and a blend of 0.5 becomes 7; a maximum of 0 leaves the
        // record's time alone.
        time += (timeMax - time) * blend;
    }
    if (time <= 0.0f) {
        // With no time to stop, neither side is halted, but the hit effect is still told, with
        // null instead of a request.
        sendTo(receiver, "StartHitEffectHitStop", nullptr);
        return;
    }
    float speed = attackRecord->hitStopSpeed;
    const float speedMax = attackEvent->getFloat("hitstop_speed_max");
    if (speedMax > 0.0f) {
        speed += (speedMax - speed) * blend;
    }
    // The requests live on this stack frame, so a listener that needs one after its handler
    // returns must copy it.
    HitStopRequest attackerStop{speed, time};
    sendTo(attacker, "StartHitStop", &attackerStop);
    const float receiverTime = time * attackEvent->getFloat("hitstop_scale");
    if (receiverTime > 0.0f) {
        HitStopRequest receiverStop{speed, receiverTime};
        sendTo(receiver, "StartHitStop", &receiverStop);
        HitStopRequest effectStop{speed, receiverTime};
        sendTo(receiver, "StartHitEffectHitStop", &effectStop);
    } else {
        sendTo(receiver, "StartHitEffectHitStop", nullptr);
    }
}

float AttackInfo::StunValue(float balanceFactor) const {
    // With stun 10, balance stun 20 at factor 0.5, and parry scale 2 on a stored stun of 3, the
    // sum is 26 before stunMeleeScale.
    return (attackEvent->getFloat("stun_melee") +
            attackEvent->getFloat("balance_stun_melee") * balanceFactor +
            attackEvent->getFloat("parry_stun_scale") * selfParryStun) *
           stunMeleeScale;
}

float AttackInfo::MeleeDamage(const char* damageKey, float breakBlend, float guardFactor) const {
    const float base = attackEvent->getFloat(damageKey) * masterMeleeScale;
    // A breakBlend of 0 gives the plain base and 1 the fully scaled one: base 100, scale 1.5 and
    // blend 0.5 give 125.
    float value = base + (base * breakMeleeScale - base) * breakBlend;
    if (guarded != 0) {
        value *= guardFactor;
    }
    return value;
}

void AttackInfo::PlayBreakWhoosh() const {
    if (attacker == nullptr) {
        return;
    }
    sendTo(attacker, "StartCameraZoom", nullptr);
    CSoundSetting sound;
    AssignUniqueModelName(sound);
    sound.cue = "cam_whoosh_1";
    sendTo(attacker, "PlaySound", &sound);
}

void AttackInfo::AttachTo(AttackParam& record) const {
    // The buffer has the full free-data size and starts zeroed, so the bytes behind the block are
    // defined when setFreeData takes it.
    std::array<std::uint8_t, XelEngine::Component::Action::kAttackFreeDataSize> block{};
    std::memcpy(block.data(), this, sizeof(AttackInfo));
    XelEngine::Component::Action::setFreeData(record, block.data());
}

const AttackInfo* AttackInfo::FromAttack(const AttackParam& record) {
    return static_cast<const AttackInfo*>(record.freeData.data);
}
