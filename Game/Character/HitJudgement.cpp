/*
 * Turns an attack that reached a character into a completed hit record and announces it on the
 * character's hub. onAttackHit copies the record the attack carries, settles the balance scale,
 * the guard and the power scale, and only then sends the one record through the damage, result and
 * guard events, so a later handler sees what an earlier one wrote. HitReaction and ReportNextKill
 * work from a finished record and report back to the attacker's parent.
 */
#include "Game/Character/HitJudgement.h"

#include "Game/Character/CharacterComponent.h"
#include "Game/Pawn/FieldComponent.h"
#include "Game/Presentation/BodyParts.h"
#include "Game/Presentation/DecalComponents.h"
#include "Game/Presentation/EffectNameVariants.h"
#include "Game/Presentation/EffectTextures.h"
#include "Platform/Rand.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"

namespace {

using XelEngine::Component::ComponentBase;
using XelEngine::Component::Action::AttackParam;
using Xellib::Vector4;

constexpr std::int32_t kBloodChance = 5;
constexpr float kBloodReach = 4.0f;
constexpr float kBloodLifeTime = 20.0f;

const CHashWrap kNone("None");
const CHashWrap kAll("All");

// A draw in [0, 1) in steps of 1/1000.
float thousandth() {
    return static_cast<float>(Crt::rand() % 1000) * 0.001f;
}

} // namespace

std::optional<HitRecord> HitRecordOfAttack(const AttackParam& attack, ComponentBase* hitting) {
    const HitRecord* carried = HitRecord::FromAttack(attack);
    if (carried == nullptr) {
        return std::nullopt;
    }
    // A copy, so that the receiver's scales and guard result written into it later leave the
    // attack's own record as it was.
    HitRecord hit = *carried;
    if (hitting != nullptr) {
        Vector4 position;
        hitting->getWorldPosition(position);
        hit.hitPosition[0] = position.x;
        hit.hitPosition[1] = position.y;
        hit.hitPosition[2] = position.z;
        hit.hitPosition[3] = position.w;
    }
    // Borrowed pointers: the record refers to the caller's attack and its event, so it must not be
    // used after they are gone.
    hit.attackRecord = &attack;
    hit.attackEvent = attack.event;
    return hit;
}

float WeakBalanceScale(const HitRecord& hit, std::uint32_t weakType, float unweakBalanceScale) {
    const std::uint32_t kind = hit.weakKind;
    // "None" is tested before "All" and wins on either side: a hit of kind "All" on a character of
    // type "None" still takes the unweak scale.
    if (kind == kNone.GetHash() || weakType == kNone.GetHash()) {
        return unweakBalanceScale;
    }
    if (kind != kAll.GetHash() && weakType != kAll.GetHash() && kind != weakType) {
        return unweakBalanceScale;
    }
    return hit.balanceMeleeScale;
}

float HitPowerScale(const HitRecord& hit, float defense, bool auraBlue, bool onlyBerserkDamage) {
    // A scale of 3 against a defense of 2 leaves 1.5. A defense of 0 or less divides by 1, so a
    // query nobody answered leaves the power whole.
    const float power = hit.masterMeleeScale / (defense > 0.0f ? defense : 1.0f);
    if (hit.ecstasy != 0 || hit.coolFinishAttack != 0) {
        return power;
    }
    // Aura blue decides alone when both restrictions are on: a berserk hit that is not cool gives
    // 0 here and the berserk test is not reached.
    if (auraBlue) {
        return hit.cool != 0 ? power : 0.0f;
    }
    if (onlyBerserkDamage) {
        return hit.berserk != 0 ? power : 0.0f;
    }
    return power;
}

void SpawnHitBlood(const HitRecord& hit) {
    // Drawn first, so four calls in five end before the field lookup and the ray cast.
    if (Crt::rand() % kBloodChance != 0) {
        return;
    }
    XelEngine::ComponentManager* manager = XelEngine::getComponentManager();
    if (manager == nullptr || manager->getFieldObject() == nullptr) {
        return;
    }
    const Vector4 direction = Xellib::normalized3(RandomPointInBox(1.0f, 1.0f, 1.0f));
    // The box's centre: no direction to cast along.
    if (Xellib::dot3(direction, direction) == 0.0f) {
        return;
    }
    // The direction has length 1, so the end lies exactly kBloodReach from the hit. The record's
    // own w is dropped for 1, which marks a point.
    const Vector4 origin{hit.hitPosition[0], hit.hitPosition[1], hit.hitPosition[2], 1.0f};
    const Vector4 end{origin.x + kBloodReach * direction.x, origin.y + kBloodReach * direction.y,
                      origin.z + kBloodReach * direction.z, 1.0f};
    RayResult ray;
    if (!CastRayPassThrough(ray, origin, end, 0)) {
        return;
    }
    const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    const Vector4 side = Xellib::normalized3(Xellib::cross3(direction, up));
    // Width and height fall between 0.8 and just under 1.2, the depth along the ray between 3 and
    // just under 4.
    const float scaleX = 0.8f + 0.4f * thousandth();
    const float scaleY = 0.8f + 0.4f * thousandth();
    const float scaleZ = 3.0f + thousandth();
    const Xellib::Texture* texture = BloodDecalTexture(Crt::rand() & 3);
    CFieldDecalComponent* decal = SpawnFieldDecal(BloodDecalRenderer(), texture);
    if (decal == nullptr) {
        return;
    }
    decal->SetLifeTime(kBloodLifeTime);
    decal->fade = true;
    decal->SetColor(DecalBloodColor());
    // Columns: the decal's x, y and z axes scaled, then the point the ray met.
    Xellib::Matrix44 frame = Xellib::Matrix44::identity();
    const Vector4 axes[3] = {side, up, direction};
    const float scales[3] = {scaleX, scaleY, scaleZ};
    const float at[3] = {ray.position.x, ray.position.y, ray.position.z};
    for (int column = 0; column < 3; ++column) {
        frame.m[0][column] = axes[column].x * scales[column];
        frame.m[1][column] = axes[column].y * scales[column];
        frame.m[2][column] = axes[column].z * scales[column];
        frame.m[column][3] = at[column];
    }
    decal->setWorldMatrix(frame);
}

void CCharacterComponent::onAttackReceived(const AttackParam& param,
                                           const XelEngine::Component::Action::AttackHits& hits,
                                           ComponentBase*) {
    onAttackHit(param, hits);
}

void CCharacterComponent::onAttackHit(const AttackParam& attack, const XelEngine::Component::HitList& hits) {
    // The list's recorder is the hitting component (its partner is this character's receiver).
    std::optional<HitRecord> hit = HitRecordOfAttack(attack, hits.recorder);
    if (!hit) {
        return;
    }
    hit->balanceMeleeScale = WeakBalanceScale(*hit, weakType.GetHash(), unweakBalanceScale);
    hit->receiver = this;
    // GuardHolds reads the ecstasy and cool-finish marks copied from the attack. An owner that no
    // longer resolves gives a null attacker, and the guard fails.
    hit->guarded = GuardHolds(XelEngine::getWeakComponent(attack.owner), *hit) ? 1 : 0;
    // Handlers answer through the pointer during Send. Zero stands for no answer, and
    // HitPowerScale then divides by 1.
    float defense = 0.0f;
    Hub()->Send("BlendMasterDefenseScale", &defense);
    hit->masterMeleeScale = HitPowerScale(*hit, defense, auraBlue, onlyBerserkDamage);
    for (const char* name : {"UpdateDamage", "HitDamage", "HitResult"}) {
        Hub()->Send(name, &*hit);
    }
    // The guard mark is read again after the three events, so a handler that changed it also
    // decides which event goes out here.
    Hub()->Send(hit->guarded != 0 ? "SuccessGuard" : "FailedGuard", &*hit);
}

// Holds against an attacker in the half-space in front of the character, whatever the distance.
bool CCharacterComponent::GuardHolds(ComponentBase* attacker, const HitRecord& hit) {
    if (!guardActive || attacker == nullptr || hit.ecstasy != 0 || hit.coolFinishAttack != 0) {
        return false;
    }
    Xellib::Matrix44 world;
    getWorldMatrix(world);
    // The third column of the world matrix is the character's forward axis.
    const Vector4 forward = Xellib::normalized3(Vector4{world.m[0][2], world.m[1][2], world.m[2][2], 0.0f});
    Vector4 own;
    Vector4 other;
    getWorldPosition(own);
    attacker->getWorldPosition(other);
    const Vector4 towards{other.x - own.x, other.y - own.y, other.z - own.z, 0.0f};
    // Only the sign counts, so the offset needs no normalizing. With forward (0, 0, 1), an
    // attacker at offset (3, 0, 0) gives 0 and is still guarded, while one at (0, 0, -1) is not.
    return Xellib::dot3(forward, towards) >= 0.0f;
}

void CCharacterComponent::HitReaction(const HitRecord& hit) {
    SpawnHitBlood(hit);
    // A guarded hit may still bleed, but the attacker is not told of it and there is no hit stop.
    if (hit.guarded != 0) {
        return;
    }
    if (hit.attacker != nullptr) {
        hit.attacker->GetParent()->Send("HitAttack", const_cast<HitRecord*>(&hit));
    }
    if (hit.attackRecord != nullptr && hit.attackEvent != nullptr) {
        hit.ApplyHitStop();
    }
}

// At most one report waits: the flag makes further calls before the next HitResult do nothing. The
// handler clears it before looking at the hit, so a hit without an attacker sends nothing and yet
// lets a later call bind again.
void CCharacterComponent::ReportNextKill() {
    if (_killReportBound) {
        return;
    }
    _killReportBound = true;
    Bind("HitResult", [this](void* data) {
        _killReportBound = false;
        const auto* hit = static_cast<const HitRecord*>(data);
        if (hit != nullptr && hit->attacker != nullptr) {
            hit->attacker->GetParent()->Send("DefeatEnemy", nullptr);
        }
        return true;
    });
}
