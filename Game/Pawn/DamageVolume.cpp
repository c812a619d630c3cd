#include "Game/Pawn/DamageVolume.h"

#include "Game/Character/AttackInfo.h"
#include "Platform/Rand.h"
#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"
#include "Runtime/Private/Obj/Component/Move/Movement.h"
#include "Xellib/Source/System/Event.h"

namespace {

constexpr std::uint32_t kVolumeGroup = 4;

} // namespace

bool AcceptsAttack(const GroupeInfo& volume, const GroupeFilter& attack) {
    if (volume.coolFinishDamage != 0) {
        return attack.coolFinishFire != 0;
    }
    if (attack.enemyFire != 0 && (volume.groupeMask & attack.attackGroupeMask) != 0) {
        return true;
    }
    if (attack.groupOwner != nullptr && attack.groupOwner == volume.groupOwner) {
        return attack.selfFire != 0;
    }
    return attack.friendlyFire != 0 && (volume.groupeMask & attack.groupeMask) != 0;
}

CDamageVolumeComponent::CDamageVolumeComponent(CEvent* pawnHub, bool reactsToTension) : _pawnHub(pawnHub) {
    // Tested by attack senders whose mask holds the volume's group; it tests nothing itself.
    group = kVolumeGroup;
    mask = 0;
    movement = nullptr;
    target = nullptr;
    actManager = nullptr;
    if (_pawnHub != nullptr) {
        bindEvents(reactsToTension);
    }
}

void CDamageVolumeComponent::registerClassNames() {
    CollisionAttackRecv::registerClassNames();
    registerClassName(kClassName);
}

bool CDamageVolumeComponent::IsAllowed() const {
    return dead == 0 && gadgetOff == 0 && invincible == 0 && itemInvincible == 0 && sleeping == 0 &&
           parrying == 0 && coolFinishAttacking == 0 && practiceInvincible == 0;
}

void CDamageVolumeComponent::recomputeActive() {
    SetActiveAllowed(IsAllowed());
}

void CDamageVolumeComponent::recomputeShakeOnly() {
    shakeOnly = (overBerserk != 0 || superArmorOff == 0 || balanceBroken == 0 || stunned != 0) ? 1 : 0;
}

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
    hub.Bind("PracticeInvincible", [this](void*) {
        practiceInvincible = practiceInvincible == 0 ? 1 : 0;
        recomputeActive();
        return false;
    });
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
    if (data.kind != Action::kAttackUserDataKind || guarding != 0) {
        return;
    }
    const Action::AttackParam param = Action::readAttackParam(&data);
    ComponentBase* root = getRoot();
    Movement* mover = movement;
    if (mover == nullptr && root != nullptr) {
        const std::vector<Movement*> found = root->collectComponents<Movement>("Movement");
        if (!found.empty()) {
            mover = found.front();
        }
    }
    ComponentBase* turned = target != nullptr ? target : root;
    const Action::AttackHitInfo info{
        &param, &hits, static_cast<std::uint8_t>(mover != nullptr ? mover->state().onFloor : 1), sender};
    if (shakeOnly != 0) {
        _pawnHub->Send("StartShake", nullptr);
    } else {
        Xellib::Vector4 blow{};
        if (mover != nullptr) {
            blow = applyBlow(mover, info);
        }
        if (turned != nullptr) {
            turnToBlow(turned, info, blow);
        }
        _pawnHub->Send(ChooseDamageAction(info) ? "EndShake" : "StartShake", nullptr);
    }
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
    CStringHash action(list[static_cast<std::size_t>(Crt::rand()) % list.size()].c_str());
    _pawnHub->Send("StartDamageAction", &action);
    return true;
}
