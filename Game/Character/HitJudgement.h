#pragma once

#include "Game/Character/AttackInfo.h"

#include <optional>

namespace XelEngine::Component {
class ComponentBase;
}

// The hit record an attack carries, completed with the attack itself, its timeline event and the world
// position of the hitting component (kept from the record without one); none when the attack carries no
// record. Update thread (the pair pass).
std::optional<HitRecord> HitRecordOfAttack(const XelEngine::Component::Action::AttackParam& attack,
                                           XelEngine::Component::ComponentBase* hitting);

// The balance scale of a hit on a character weak to weakType: the hit keeps its own when both name a
// type and either is "All" or they match, else it takes the character's unweak scale.
float WeakBalanceScale(const HitRecord& hit, std::uint32_t weakType, float unweakBalanceScale);

// What a receiver's damage rules leave of the hit's power, defense being the receiver's answer to
// "BlendMasterDefenseScale" (none when not positive): ecstasy and cool-finish hits always hurt; under
// aura blue only cool hits, under berserk-only damage only berserk hits.
float HitPowerScale(const HitRecord& hit, float defense, bool auraBlue, bool onlyBerserkDamage);

// One hit in five leaves a blood decal where a random ray of 4 units from the hit meets the field: a
// field decal of one of the four blood textures in the decal blood colour, lasting 20 seconds and fading.
// Nothing without a field, a hit of the ray, the blood renderer or a free decal. Update thread (the
// platform's rand state is shared without a lock).
void SpawnHitBlood(const HitRecord& hit);
