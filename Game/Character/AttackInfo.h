#pragma once

#include "Game/Pawn/GroupeInfo.h"
#include "Runtime/Private/Obj/Component/Action/AttackParam.h"

#include <cstdint>
#include <type_traits>

class CEvent;
class IEvent;
namespace XelEngine {
struct sEvent;
}

// The payload of "StartHitStop" and "StartHitEffectHitStop".
struct HitStopRequest {
    float speed = 0.0f;
    // Frames.
    float time = 0.0f;
};

// The game data every attack and bullet carries: a plain block copied bytewise into the attack's free
// data, so it owns nothing and keeps its name hashes as plain words.
// Threads: Update thread.
struct AttackInfo {
    const XelEngine::Component::Action::AttackParam* attackRecord = nullptr;
    const XelEngine::sEvent* attackEvent = nullptr;
    float hitPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::uint32_t weakKind = 0;
    std::uint32_t bossName = 0;
    GroupeInfo groups;
    // The attacker's event object; its parent is the character's hub.
    IEvent* attacker = nullptr;
    IEvent* receiver = nullptr;
    float selfParryStun = 0.0f;
    float breakMeleeScale = 1.0f;
    float stunMeleeScale = 1.0f;
    float yellowOrbScoreScale = 1.0f;
    float itemDropScale = 1.0f;
    // 1 sharp, 0 fully degraded.
    float weaponSharpnessRate = 1.0f;
    float masterMeleeScale = 1.0f;
    float balanceMeleeScale = 1.0f;
    float berserkScale = 1.0f;
    std::uint8_t berserk = 0;
    std::uint8_t cool = 0;
    std::uint8_t ecstasy = 0;
    std::uint8_t guarded = 0;
    std::uint8_t coolFinishAttack = 0;

    // Stores the attacker and keeps the live block up to date from its hub's events for as long as the
    // event object lives.
    void BindEvents(CEvent* attackerEvent);
    // Fire flags, the attacker's scale answers and the weak kind from an attack event; a "weak" outside
    // 0..4 throws "invalid array<T, N> subscript".
    void PrepareFromEvent(const XelEngine::sEvent& event);
    // On the receiver's copy after a failed guard; needs the attack record and event.
    void ApplyHitStop() const;
    float StunValue(float balanceFactor) const;
    float MeleeDamage(const char* damageKey, float breakBlend, float guardFactor) const;
    // The camera whoosh of a completed break; nothing without an attacker.
    void PlayBreakWhoosh() const;

    // The attack record's copy of this block.
    void AttachTo(XelEngine::Component::Action::AttackParam& record) const;
    // The block an attack record carries; null when it carries none.
    static const AttackInfo* FromAttack(const XelEngine::Component::Action::AttackParam& record);
};

static_assert(std::is_trivially_copyable_v<AttackInfo>, "AttackInfo is copied bytewise into attacks");
static_assert(sizeof(AttackInfo) <= XelEngine::Component::Action::kAttackFreeDataSize,
              "AttackInfo must fit the attack's free-data block");

// The names the hit handling uses for these blocks (the engine's own HitRecord is another thing).
using HitRecord = AttackInfo;
using GroupeRecord = GroupeInfo;
