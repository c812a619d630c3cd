#include "Game/Pawn/Exp.h"

#include "Game/Character/AttackInfo.h"
#include "Game/Pawn/PawnManager.h"

TExp::TExp(TPawn* pawn, const CStringHash& name, const CExpSetting& setting, TPawnManager* owner)
    : TPawnChild(pawn, name), _values(setting.values), _owner(owner), _pawn(pawn) {
    bindEvents();
}

void TExp::bindEvents() {
    if (_pawnHub == nullptr) {
        return;
    }
    const auto add = [this](const char* name, float amount) {
        _event.Bind(name, [this, amount](void*) {
            _collected += amount;
            return false;
        });
    };
    _event.Bind("UpdateDamage", [this](void* data) {
        const auto& info = *static_cast<const AttackInfo*>(data);
        _damageFactor = info.yellowOrbScoreScale;
        _coolFinished = info.coolFinishAttack;
        return false;
    });
    for (const char* name :
         {"BreakNeck", "BreakRArm", "BreakLArm", "BreakWidth", "BreakHeight", "BreakChest"}) {
        add(name, _values[3]);
    }
    _event.Bind("StartCoolFinishDamage", [this](void*) {
        _coolFinished = 1;
        _collected += _values[6];
        return false;
    });
    for (const char* name : {"StartAuraBlue", "StartAuraRedBlack", "StartAuraFire"}) {
        add(name, _values[7]);
    }
    _event.Bind("Dead", [this](void*) {
        _event.Bind("HitResult", [this](void*) {
            Drop(_coolFinished != 0);
            return true;
        });
        return true;
    });
    _event.Bind("DropOrb", [this](void*) {
        Drop(false);
        return true;
    });
}

void TExp::Drop(bool red) {
    if (_owner == nullptr || _pawn == nullptr) {
        return;
    }
    const Xellib::Vector4 values{_values[0], _values[1], _values[2], _values[3]};
    if (TPawn* orb = _owner->DropOrb(values, GetMultiplier(), red)) {
        orb->SetTrans(_pawn->GetTrans());
    }
}

TExp* CreateExpPart(TPawn* pawn, const CStringHash& name, const CExpSetting& setting, TPawnManager* owner) {
    if (pawn == nullptr) {
        return nullptr;
    }
    auto* part = new TExp(pawn, name, setting, owner);
    pawn->appendChild(part);
    return part;
}

void BuildExp(TPawn* pawn, CStringHash name, CExpSetting setting) {
    CreateExpPart(pawn, name, setting, pawn != nullptr ? pawn->GetOwner() : nullptr);
}
