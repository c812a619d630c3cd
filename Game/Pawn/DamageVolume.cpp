/*
 * Decides whether an attack may hit a pawn's volume, and plays out the reaction when it does.
 * Events on the pawn's hub set state bytes, and from these the active switch and the shake-only
 * byte are recomputed after a change. acceptPartner filters attacks by their groups;
 * receiveUserData then turns a hit into a shake or into knock-back, turn and a damage action,
 * followed by effects and sounds. The reaction goes back to the pawn as events on the same hub, so
 * the volume needs no knowledge of who listens.
 */
#include "Game/Pawn/DamageVolume.h"

#include "Common/EffectGrid.h"
#include "Game/Character/AttackInfo.h"
#include "Game/Presentation/EffectComponent.h"
#include "Platform/Rand.h"
#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"
#include "Runtime/Private/Obj/Component/Move/Movement.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/Singleton.h"

#include <algorithm>
#include <stdexcept>

namespace {

using XelEngine::Component::Action::AttackHitInfo;
using Xellib::Matrix44;
using Xellib::Vector4;

constexpr std::uint32_t kVolumeGroup = 4;
// Every attack of the game carries team 0 (the eventers never change it) and a sender never hits a
// receiver of its own team: volumes stand apart so that the groups decide who is hit.
constexpr std::uint32_t kVolumeTeam = 1;
constexpr float kDegreesToRadians = 0.0174533f;
// Beyond this extent the hit point sits on the shape's surface towards the attack.
constexpr float kSurfaceExtent = 0.75f;

Vector4 worldPositionOf(XelEngine::Component::ComponentBase* component) {
    Vector4 position;
    component->getWorldPosition(position);
    return position;
}

// The size that decides how far from its centre a shape is hit; none for other kinds.
float shapeExtent(const XelEngine::Component::CollisionShape& shape) {
    using namespace XelEngine::Component;
    switch (shape.kind) {
    case CollSphere:
    case CollSweptSphere:
        return shape.size[0];
    case CollCapsule:
    case CollFan:
    case CollBox:
        // Takes the larger of the first and third sizes and ignores the second: sizes 0.5, 2 and 1
        // give 1.
        return std::max(shape.size[0], shape.size[2]);
    default:
        return 0.0f;
    }
}

// Shared by all volumes, so a missing grid group is reported once and not once per pawn or per
// effect.
bool g_gridMissingReported = false;

void resetDamageVolumeForTesting() {
    g_gridMissingReported = false;
}
const Xellib::SingletonResetRegistration g_resetDamageVolume(&resetDamageVolumeForTesting);

// Start settings without the grid's group would end the collision pass at the first hit: the effect
// plays ungated instead, and the fault is reported once.
bool gridAllows(const std::string& name, const Matrix44& m) {
    try {
        // The place asked about is the matrix's translation, held in the fourth column. Only
        // std::out_of_range is handled here; any other exception passes on to the caller.
        return TryMarkEffectGrid(CHashWrap(name.c_str()), m.m[0][3], m.m[1][3], m.m[2][3]);
    } catch (const std::out_of_range& error) {
        if (!g_gridMissingReported) {
            g_gridMissingReported = true;
            Xellib::DebugLog::getInstance().printError(tsd::string(
                (std::string("hit effects play without the effect grid: ") + error.what()).c_str()));
        }
        return true;
    }
}

// A volume whose weak type is "None" or "All" never takes a critical hit. Otherwise an attack of
// kind "All" matches whatever the weak type is, and any other kind must have the same hash.
bool isCritical(std::uint32_t attackKind, const CHashWrap& weakType) {
    static const CHashWrap kNone("None");
    static const CHashWrap kAll("All");
    return attackKind != kNone.GetHash() && weakType != kNone && weakType != kAll &&
           (attackKind == kAll.GetHash() || attackKind == weakType.GetHash());
}

} // namespace

// The order of the tests matters, as the first that applies decides. A volume with
// coolFinishDamage set looks at coolFinishFire alone. Enemy fire is tested before ownership, so an
// attack whose attackGroupeMask covers its owner's own group hits the owner even with selfFire at
// 0. For example, groupeMask 2 against attackGroupeMask 6 shares bit 2 and is accepted when
// enemyFire is set.
bool AcceptsAttack(const GroupeInfo& volume, const GroupeFilter& attack) {
    if (volume.coolFinishDamage != 0) {
        return attack.coolFinishFire != 0;
    }
    if (attack.enemyFire != 0 && (volume.groupeMask & attack.attackGroupeMask) != 0) {
        return true;
    }
    // For the attack's own owner selfFire is final, and friendlyFire is not consulted. A null
    // owner never counts as the same owner, so two ownerless sides go on to the friendly-fire
    // test.
    if (attack.groupOwner != nullptr && attack.groupOwner == volume.groupOwner) {
        return attack.selfFire != 0;
    }
    return attack.friendlyFire != 0 && (volume.groupeMask & attack.groupeMask) != 0;
}

CDamageVolumeComponent::CDamageVolumeComponent(CEvent* pawnHub, const CDamageVolumeSetting& setting)
    : _pawnHub(pawnHub) {
    // Tested by attack senders whose mask holds the volume's group; it tests nothing itself.
    group = kVolumeGroup;
    mask = 0;
    teamId = kVolumeTeam;
    // Left null, these make receiveUserData look up a movement under the root and turn the root
    // itself.
    movement = nullptr;
    target = nullptr;
    actManager = nullptr;
    // Runs after the defaults above, so any field it writes keeps the setting's value.
    setting.ApplyToCollision(this);
    if (_pawnHub != nullptr) {
        bindEvents(setting.reactsToTension != 0);
    }
}

void CDamageVolumeComponent::registerClassNames() {
    CollisionAttackRecv::registerClassNames();
    registerClassName(kClassName);
}

// Each reason has its own byte, so they may overlap: if "StartInvincible" and
// "StartInvincibleItem" both came, "EndInvincible" alone leaves the volume off until
// "EndInvincibleItem". A new reason needs its own byte here and a recomputeActive call wherever it
// changes.
bool CDamageVolumeComponent::IsAllowed() const {
    return dead == 0 && gadgetOff == 0 && invincible == 0 && itemInvincible == 0 && sleeping == 0 &&
           parrying == 0 && coolFinishAttacking == 0 && practiceInvincible == 0;
}

void CDamageVolumeComponent::sendToPawn(const char* name, void* data) {
    if (_pawnHub != nullptr) {
        _pawnHub->Send(name, data);
    }
}

void CDamageVolumeComponent::recomputeActive() {
    SetActiveAllowed(IsAllowed());
}

// Two of the bytes count in reverse: superArmorOff and balanceBroken start at 1, which together
// with the other defaults gives 0, a full reaction. "StartSuperArmor" clears superArmorOff and
// gives 1; "EndSuperArmor" returns to 0 only if no other condition holds. "RecoveryBalance"
// likewise leaves hits shaking only, until "BreakBalance".
void CDamageVolumeComponent::recomputeShakeOnly() {
    shakeOnly = (overBerserk != 0 || superArmorOff == 0 || balanceBroken == 0 || stunned != 0) ? 1 : 0;
}

// The group filter applies only to attack senders whose parameters carry an AttackInfo. Any other
// partner is accepted here.
bool CDamageVolumeComponent::acceptPartner(XelEngine::Component::CollisionBase* partner) {
    auto* sender = dynamic_cast<XelEngine::Component::Action::CollisionAttackSend*>(partner);
    if (sender == nullptr) {
        return true;
    }
    const AttackInfo* info = AttackInfo::FromAttack(sender->_atkParam);
    if (info == nullptr) {
        return true;
    }
    return AcceptsAttack(groupe, info->groups);
}

void CDamageVolumeComponent::bindEvents(bool reactsToTension) {
    CEvent& hub = *_pawnHub;
    using Byte = std::uint8_t CDamageVolumeComponent::*;
    struct Row {
        const char* event;
        Byte field;
        std::uint8_t value;
        bool active; // else the shake-only byte is recomputed
    };
    const Row rows[] = {
        {"StartSuperArmor", &CDamageVolumeComponent::superArmorOff, 0, false},
        {"EndSuperArmor", &CDamageVolumeComponent::superArmorOff, 1, false},
        {"BreakArmor", &CDamageVolumeComponent::superArmorOff, 1, false},
        {"BreakBalance", &CDamageVolumeComponent::balanceBroken, 1, false},
        {"RecoveryBalance", &CDamageVolumeComponent::balanceBroken, 0, false},
        {"StartStun", &CDamageVolumeComponent::stunned, 1, false},
        {"EndStun", &CDamageVolumeComponent::stunned, 0, false},
    };
    // Parrying and just-avoiding share one byte, so the end event of either, or "UpdateAction",
    // clears it whichever one set it. Both "OffGadget" and "StartGadget" switch the volume off,
    // and only "OnGadget" brings it back.
    const Row stateRows[] = {
        {"Dead", &CDamageVolumeComponent::dead, 1, true},
        {"Revive", &CDamageVolumeComponent::dead, 0, true},
        {"OnGadget", &CDamageVolumeComponent::gadgetOff, 0, true},
        {"OffGadget", &CDamageVolumeComponent::gadgetOff, 1, true},
        {"StartGadget", &CDamageVolumeComponent::gadgetOff, 1, true},
        {"StartInvincible", &CDamageVolumeComponent::invincible, 1, true},
        {"EndInvincible", &CDamageVolumeComponent::invincible, 0, true},
        {"StartCoolFinishAttack", &CDamageVolumeComponent::coolFinishAttacking, 1, true},
        {"EndCoolFinishAttack", &CDamageVolumeComponent::coolFinishAttacking, 0, true},
        {"StartInvincibleItem", &CDamageVolumeComponent::itemInvincible, 1, true},
        {"EndInvincibleItem", &CDamageVolumeComponent::itemInvincible, 0, true},
        {"StartSleep", &CDamageVolumeComponent::sleeping, 1, true},
        {"EndSleep", &CDamageVolumeComponent::sleeping, 0, true},
        {"StartParry", &CDamageVolumeComponent::parrying, 1, true},
        {"StartJustAvoid", &CDamageVolumeComponent::parrying, 1, true},
        {"UpdateAction", &CDamageVolumeComponent::parrying, 0, true},
        {"EndParry", &CDamageVolumeComponent::parrying, 0, true},
        {"EndJustAvoid", &CDamageVolumeComponent::parrying, 0, true},
    };
    const auto bindRow = [this, &hub](const Row& row) {
        // The row is captured by value because the tables are locals of bindEvents, while the
        // handlers run long after it has returned.
        hub.Bind(row.event, [this, row](void*) {
            this->*row.field = row.value;
            if (row.active) {
                recomputeActive();
            } else {
                recomputeShakeOnly();
            }
            return false;
        });
    };
    for (const Row& row : rows) {
        bindRow(row);
    }
    hub.Bind("UpdateGroupe", [this](void* data) {
        groupe = *static_cast<const GroupeInfo*>(data);
        return false;
    });
    for (const Row& row : stateRows) {
        bindRow(row);
    }
    hub.Bind("UpdateWeakType", [this](void* data) {
        weakType = *static_cast<const CHashWrap*>(data);
        return false;
    });
    hub.Bind("SuccessGuard", [this](void*) {
        guarding = 1;
        return false;
    });
    hub.Bind("FailedGuard", [this](void*) {
        guarding = 0;
        return false;
    });
    // The text comes as the pawn script's text events send theirs: a CStringHash.
    hub.Bind("ChangeHitEffect", [this](void* data) {
        hitEffectOverride = data != nullptr ? *static_cast<const CStringHash*>(data) : CStringHash();
        return false;
    });
    hub.Bind("StartHitEffectHitStop", [this](void* data) {
        const auto* request = static_cast<const HitStopRequest*>(data);
        // A null request or a time of zero or less cancels the hit stop: effects spawned
        // afterwards get scale 1 and time 0.
        if (request != nullptr && request->time > 0.0f) {
            hitEffectTimeScale = request->speed;
            hitEffectHitStopTime = request->time;
        } else {
            hitEffectTimeScale = 1.0f;
            hitEffectHitStopTime = 0.0f;
        }
        return false;
    });
    hub.Bind("PracticeInvincible", [this](void*) {
        // One event serves as a toggle, so sending it twice restores the earlier state.
        practiceInvincible = practiceInvincible == 0 ? 1 : 0;
        recomputeActive();
        return false;
    });
    // Without this binding overBerserk stays 0 and tension never limits hits to a shake. With it,
    // either of the two lower states ends what "StartOverBerserk" began.
    if (reactsToTension) {
        const Row tension[] = {{"StartHigh", &CDamageVolumeComponent::overBerserk, 0, false},
                               {"StartBerserk", &CDamageVolumeComponent::overBerserk, 0, false},
                               {"StartOverBerserk", &CDamageVolumeComponent::overBerserk, 1, false}};
        for (const Row& row : tension) {
            bindRow(row);
        }
    }
}

void CDamageVolumeComponent::receiveUserData(const XelEngine::Component::CollisionUserData& data,
                                             XelEngine::Component::HitList hits,
                                             XelEngine::Component::CollisionBase* sender) {
    using namespace XelEngine::Component;
    // The base's per-hit callbacks get their own copy; this list goes with the call on every path.
    CollisionBase::receiveUserData(data, hits, sender);
    // The base has already handled the hits by now, so guarding suppresses only the reaction
    // below, not the base's callbacks.
    if (data.kind != Action::kAttackUserDataKind || guarding != 0) {
        return;
    }
    // The copy must live to the end of this method, because param refers into it and info keeps a
    // pointer to param for the later steps.
    const Action::AttackParamCopy copy(&data);
    const Action::AttackParam& param = copy.get();
    ComponentBase* root = getRoot();
    Movement* mover = movement;
    if (mover == nullptr && root != nullptr) {
        // Without a movement set, the first one found under the root is used. If there is none,
        // the hit counts as grounded and no blow is applied, but the pawn is still turned, with a
        // zero blow.
        const std::vector<Movement*> found = root->collectComponents<Movement>("Movement");
        if (!found.empty()) {
            mover = found.front();
        }
    }
    ComponentBase* turned = target != nullptr ? target : root;
    const Action::AttackHitInfo info{
        &param, &hits, static_cast<std::uint8_t>(mover != nullptr ? mover->state().onFloor : 1), sender};
    if (shakeOnly != 0) {
        sendToPawn("StartShake", nullptr);
    } else {
        Xellib::Vector4 blow{};
        if (mover != nullptr) {
            blow = applyBlow(mover, info);
        }
        if (turned != nullptr) {
            turnToBlow(turned, info, blow);
        }
        // ChooseDamageAction sends its action first and returns whether it did. A missing row or
        // an empty list therefore ends as a plain shake.
        sendToPawn(ChooseDamageAction(info) ? "EndShake" : "StartShake", nullptr);
    }
    // Effects and sounds follow in both branches, so a shake-only hit still shows and sounds.
    spawnHitEffects(info);
    playHitSounds(info);
    applyHitStop(info);
}

bool CDamageVolumeComponent::ChooseDamageAction(const XelEngine::Component::Action::AttackHitInfo& info) {
    const XelEngine::Component::Action::ActDamageRecord* row =
        XelEngine::Component::Action::ActAdjustDamageDataBase::getInstance()->find(info.param->damageAction);
    if (row == nullptr) {
        return false;
    }
    const std::vector<std::string>& list = info.grounded != 0 ? row->groundActions : row->airActions;
    if (list.empty()) {
        return false;
    }
    // Picks one entry by remainder: with three actions, a random 7 gives index 1. The empty check
    // above also keeps the divisor from being zero.
    CStringHash action(list[static_cast<std::size_t>(Crt::rand()) % list.size()].c_str());
    // Passes the address of a local, so a handler that needs the text after the call must copy it.
    sendToPawn("StartDamageAction", &action);
    return true;
}

// Without hit data or a partner the result is simply the attack's position, or this volume's own
// position if there is no sender either. Otherwise the shape's extent chooses between a point on
// its surface and one on its vertical axis.
Vector4 CDamageVolumeComponent::hitPosition(const AttackHitInfo& info) {
    const Vector4 attack = worldPositionOf(info.sender != nullptr ? info.sender : this);
    if (info.hits == nullptr || info.hits->partner == nullptr) {
        return attack;
    }
    Vector4 centre = worldPositionOf(this);
    const float extent = shapeExtent(getWorldShape(false));
    if (extent > kSurfaceExtent) {
        // Steps from the centre towards the attack by the extent. With centre (0, 1, 0), extent 1
        // and attack (3, 1, 4), the direction is (0.6, 0, 0.8) and the hit point is (0.6, 1, 0.8).
        const Vector4 towards =
            Xellib::normalized3(Vector4{attack.x - centre.x, attack.y - centre.y, attack.z - centre.z, 0.0f});
        return Vector4{centre.x + extent * towards.x, centre.y + extent * towards.y,
                       centre.z + extent * towards.z, centre.w};
    }
    // A small or unsized shape keeps its own x and z and takes only the height of the attack, so
    // the point may lie above or below the shape.
    centre.y = attack.y;
    return centre;
}

std::vector<XelEngine::EffectObject*> CDamageVolumeComponent::spawnHitEffects(const AttackHitInfo& info) {
    const XelEngine::sEvent* event = info.param->event;
    Matrix44 base = Matrix44::identity();
    // The attack's owner is held weakly and may be gone; the effects then start from an unrotated
    // base.
    if (XelEngine::Component::ComponentBase* owner = XelEngine::getWeakComponent(info.param->owner)) {
        owner->getWorldMatrix(base);
    }
    const Vector4 at = hitPosition(info);
    // Only the translation is replaced, so the effects keep the owner's orientation but appear at
    // the hit point.
    base.m[0][3] = at.x;
    base.m[1][3] = at.y;
    base.m[2][3] = at.z;
    base.m[3][3] = at.w;

    Vector4 angles{};
    float scale = 0.0f;
    if (event != nullptr) {
        // The event holds degrees and the matrix call takes radians: 90 becomes about 1.5708.
        const auto degrees = event->getVector("hit_effect_rotate");
        angles = {degrees[0] * kDegreesToRadians, degrees[1] * kDegreesToRadians,
                  degrees[2] * kDegreesToRadians, degrees[3] * kDegreesToRadians};
        scale = event->getFloat("hit_effect_scale");
    }
    // Covers a missing event as well as one whose scale is zero or negative; a zero scale would
    // shrink the effect to nothing.
    if (scale <= 0.0f) {
        scale = 1.0f;
    }
    Matrix44 rotation;
    Xellib::eulerToMatrix(rotation, angles);
    Matrix44 scaling = Matrix44::identity();
    scaling.m[0][0] = scale;
    scaling.m[1][1] = scale;
    scaling.m[2][2] = scale;
    Matrix44 transform;
    Xellib::multiplyMatrix(transform, base, rotation);
    // The same matrix is input and output here, so multiplyMatrix has to keep accepting aliased
    // arguments.
    Xellib::multiplyMatrix(transform, transform, scaling);

    std::vector<XelEngine::EffectObject*> effects;
    // The override replaces only the attack's own list. The event's second effect and the marks
    // below still play.
    if (!hitEffectOverride.IsNone()) {
        PlayHitEffect(hitEffectOverride.GetString(), transform, effects);
    } else {
        for (const std::string& name : info.param->hitEffects) {
            PlayHitEffect(name, transform, effects);
        }
    }
    if (event != nullptr) {
        PlayHitEffect(event->getString("hit_effect2"), transform, effects);
    }
    if (const AttackInfo* attack = AttackInfo::FromAttack(*info.param)) {
        // The two marks are independent, so one hit can show both.
        if (isCritical(attack->weakKind, weakType)) {
            PlayHitEffect("ComHitCritical00", transform, effects);
        }
        if (attack->cool != 0) {
            PlayHitEffect("ComHitCool00", transform, effects);
        }
    }
    // The list holds only effects that were really created, since PlayHitEffect appends nothing
    // for an empty name, a refusal by the grid or a failed start.
    for (XelEngine::EffectObject* effect : effects) {
        auto* changer = XelEngine::createComponent<XelEngine::Component::Action::UpdateSpeedChanger>(true);
        effect->attachChild(changer);
        changer->start(hitEffectTimeScale, hitEffectHitStopTime);
    }
    return effects;
}

void PlayHitEffect(const std::string& name, const Matrix44& transform,
                   std::vector<XelEngine::EffectObject*>& list) {
    // The empty name is tested first so that it never reaches the grid. The grid is asked before
    // the effect is created, so a refused place costs no effect object.
    if (name.empty() || !gridAllows(name, transform)) {
        return;
    }
    XelEngine::EffectObject* effect = PlayEffectComponentKind7(name);
    if (effect == nullptr) {
        return;
    }
    effect->setRotateOrder(XelEngine::Component::ComponentBase::rotateXZY);
    effect->setWorldMatrix(transform);
    list.push_back(effect);
}

TDamageVolume::TDamageVolume(CEvent* pawnHub, const CStringHash& name, const CDamageVolumeSetting& setting)
    : TPawnComponent(pawnHub, name) {
    // The component is made even without a hub; it then binds no events and keeps its starting
    // state, and the part gets no transform setters.
    SetComponent(XelEngine::createComponent<CDamageVolumeComponent>(true, pawnHub, setting));
    if (pawnHub != nullptr) {
        BindTransformSetters();
        RegisterBindChildTarget(this);
    }
}

CDamageVolumeComponent* TDamageVolume::GetVolume() const {
    // The cast holds as long as the constructor's component stays in place; putting another type
    // there would break it.
    return static_cast<CDamageVolumeComponent*>(GetComponent());
}
