/*
 * Keeps a pawn's weapons and their sharpness, driven by events on the pawn's hub. "AddWeapon"
 * fills the list and Select changes the selected weapon, while hits and reloads work on the acting
 * weapon, which catches up at "UpdateAction". Both announce a change with "UpdateWeaponSharpness",
 * which this part also listens to: updateBands compares the new degradation with the last one and
 * sends the start and end events.
 */
#include "Game/Pawn/WeaponGroupe.h"

#include "Game/Character/AttackInfo.h"
#include "Game/Pawn/Pawn.h"
#include "Runtime/Private/DataBase/EventDataBase.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

// The two bands meet without overlapping: 0 is in neither, 0.5 is low and 0.51 is high.
bool inLowBand(float degradation) {
    return degradation > 0.0f && degradation <= 0.5f;
}
bool inHighBand(float degradation) {
    return degradation > 0.5f && degradation <= 1.0f;
}

} // namespace

WeaponEntry::WeaponEntry(const CWeaponSetting& setting, IEvent* hub)
    : name(setting.name), sharpnessDownOffset(setting.sharpnessDownOffset), reloadShare(setting.reloadShare),
      isMain(setting.isMain), powerUp(setting.powerUp), pawnHub(hub) {
    sharpness.owner = hub;
    sharpness.min = 0.0f;
    // Sharpness runs from 0 to 1 and starts full, so the amounts given to Reload are fractions of
    // a full gauge.
    sharpness.SetMax(1.0f);
    sharpness.Set(1.0f, true, true);
}

TWeaponGroupe::TWeaponGroupe(CEvent* pawnHub, const CStringHash& name, const CWeaponGroupeSetting& setting)
    : TPawnChild(pawnHub, name), _coolSharpnessScale(setting.coolSharpnessScale) {
    // Room for two, not a limit. The entries are held by pointer, so _selected and _acting stay
    // valid if the list grows.
    _weapons.reserve(2);
    if (_pawnHub != nullptr) {
        bindEvents();
    }
}

void TWeaponGroupe::send(const char* name, void* data) {
    if (_pawnHub != nullptr) {
        _pawnHub->Send(name, data);
    }
}

void TWeaponGroupe::Select(std::int32_t index) {
    // The negative test must come before the cast, which would turn -1 into a huge index. Only
    // "EquipWeaponDirect" passes an index from outside; the other callers stay in range.
    if (index < 0 || static_cast<std::size_t>(index) >= _weapons.size()) {
        throw std::out_of_range("invalid vector<T> subscript");
    }
    _selectedIndex = index;
    _selected = _weapons[static_cast<std::size_t>(index)].get();
    send(_selected->isMain != 0 ? "StartMainWeapon" : "StartSubWeapon", _selected);
}

void TWeaponGroupe::hit(float sharpnessDown) {
    if (_acting == nullptr) {
        return;
    }
    CFloatAmount& sharpness = _acting->sharpness;
    // The change is added, so wear is a negative number. With both factors at 1, a sharpness_down
    // of -0.02 and an offset of 0.005 take 1.0 to 0.985.
    const float change = _coolFactor * _baseDownRate * (sharpnessDown + _acting->sharpnessDownOffset);
    if (sharpness.Set(sharpness.value + change, false, true)) {
        send("UpdateWeaponSharpness", _acting);
    }
}

void TWeaponGroupe::Reload(float amount) {
    if (_acting == nullptr) {
        return;
    }
    const float before = _acting->sharpness.Rate();
    if (!_acting->sharpness.Set(_acting->sharpness.value + amount, false, true)) {
        return;
    }
    // Measures what the acting weapon really gained. From 0.8, a reload of 0.3333 that stops at 1
    // gains 0.2, and another weapon with a reloadShare of 0.5 loses 0.1. The lower bound of 0
    // keeps a negative amount from sharpening the others.
    const float gain = std::max(0.0f, _acting->sharpness.Rate() - before);
    for (const auto& weapon : _weapons) {
        if (weapon.get() != _acting) {
            weapon->sharpness.Set(weapon->sharpness.value - gain * weapon->reloadShare, false, true);
        }
        send("UpdateWeaponSharpness", weapon.get());
    }
}

void TWeaponGroupe::updateBands(const WeaponEntry& weapon) {
    const float degradation = weapon.Degradation();
    const bool main = weapon.isMain != 0;
    float& last = main ? _lastMainDegradation : _lastSubDegradation;
    const float previous = last;
    // Stored before anything is sent, so a handler that leads back here compares with the new
    // value.
    last = degradation;
    const std::string kind = main ? "Main" : "Sub";
    auto crossing = [&](bool (*inBand)(float), const char* band) {
        if (inBand(degradation) && !inBand(previous)) {
            send(("StartDegrade" + kind + band + "Rate").c_str());
        } else if (inBand(previous) && !inBand(degradation)) {
            send(("EndDegrade" + kind + band + "Rate").c_str());
        }
    };
    // Going from 0.4 to 0.6 ends Low and then starts High; going back starts Low before it ends
    // High. An unchanged value sends nothing, so repeated updates are harmless.
    crossing(&inLowBand, "Low");
    crossing(&inHighBand, "High");
    if (main || weapon.powerUp == 0) {
        return;
    }
    // The power-up starts at full degradation and ends only at 0; anything between keeps the
    // present state, so 0.3 does not end it.
    if (_subPowerUp == 1 && degradation <= 0.0f) {
        _subPowerUp = 0;
        send("EndPowerUpSubWeapon");
    } else if (_subPowerUp == 0 && degradation >= 1.0f) {
        _subPowerUp = 1;
        send("StartPowerUpSubWeapon");
    }
}

void TWeaponGroupe::bindEvents() {
    _event.Bind("AddWeapon", [this](void* data) {
        auto weapon = std::make_unique<WeaponEntry>(*static_cast<const CWeaponSetting*>(data), _pawnHub);
        // The first weapon becomes selected and acting directly, without the start event that
        // Select sends.
        if (_selected == nullptr) {
            _selected = weapon.get();
            _acting = weapon.get();
        }
        _weapons.push_back(std::move(weapon));
        return false;
    });
    _event.Bind("ShiftWeapon", [this](void*) {
        // Guards the remainder below against a division by zero. With two weapons, index 1 leads
        // back to 0.
        if (!_weapons.empty()) {
            Select((_selectedIndex + 1) % static_cast<std::int32_t>(_weapons.size()));
        }
        return false;
    });
    _event.Bind("HitAttack", [this](void* data) {
        const auto* info = static_cast<const AttackInfo*>(data);
        // A hit without attack data counts as 0, but hit() still adds the weapon's own offset.
        hit(info != nullptr && info->attackEvent != nullptr ? info->attackEvent->getFloat("sharpness_down")
                                                            : 0.0f);
        return false;
    });
    _event.Bind("ReloadSelectWeapon", [this](void* data) {
        Reload(*static_cast<const float*>(data));
        return false;
    });
    _event.Bind("Reload", [this](void*) {
        Reload(1.0f);
        return false;
    });
    _event.Bind("QuickReload", [this](void*) {
        Reload(0.3333f);
        return false;
    });
    _event.Bind("UpdateWeaponSharpness", [this](void* data) {
        updateBands(*static_cast<const WeaponEntry*>(data));
        return false;
    });
    _event.Bind("EquipWeapon", [this](void* data) {
        const CHashWrap name = *static_cast<const CHashWrap*>(data);
        for (std::size_t i = 0; i < _weapons.size(); ++i) {
            // The first match wins, and an unknown name leaves the selection as it is.
            if (_weapons[i]->name == name) {
                Select(static_cast<std::int32_t>(i));
                break;
            }
        }
        return false;
    });
    _event.Bind("EquipWeaponDirect", [this](void* data) {
        Select(*static_cast<const std::int32_t*>(data));
        return false;
    });
    _event.Bind("SendPlayerUI", [this](void*) {
        for (const auto& weapon : _weapons) {
            send("UpdateWeaponSharpness", weapon.get());
        }
        return true;
    });
    _event.Bind("StartCool", [this](void*) {
        // Scales the change made by hits only; reloads do not use this factor.
        _coolFactor = _coolSharpnessScale;
        return false;
    });
    _event.Bind("EndCool", [this](void*) {
        _coolFactor = 1.0f;
        return false;
    });
    _event.Bind("SetBaseDownSharpnessRate", [this](void* data) {
        _baseDownRate = *static_cast<const float*>(data);
        return false;
    });
    // The acting weapon follows a switch only when the next action starts.
    _event.Bind("UpdateAction", [this](void*) {
        _acting = _selected;
        return false;
    });
    _event.Bind("GetWeaponSharpnessRate", [this](void* data) {
        // Without a weapon the caller's float is left alone, so it should hold a default
        // beforehand.
        if (_acting != nullptr) {
            *static_cast<float*>(data) = _acting->sharpness.Rate();
        }
        return false;
    });
    for (const bool lock : {true, false}) {
        // The lock value is captured by copy, so the two handlers keep their own true and false.
        _event.Bind(lock ? "StartPlayerFriend" : "EndPlayerFriend", [this, lock](void*) {
            for (const auto& weapon : _weapons) {
                weapon->sharpness.locked = lock;
            }
            return false;
        });
    }
    _event.Bind("Dead", [this](void*) {
        for (const auto& weapon : _weapons) {
            if (weapon->powerUp != 0) {
                weapon->sharpness.Set(weapon->sharpness.max, true, true);
            }
        }
        // This handler sends no "UpdateWeaponSharpness" after the refill, so it ends the power-up
        // itself and does not leave that to updateBands.
        if (_subPowerUp == 1) {
            _subPowerUp = 0;
            send("EndPowerUpSubWeapon");
        }
        return false;
    });
    _event.Bind("SyncAppearance", [this](void* data) {
        auto* pawn = static_cast<TPawn*>(data);
        for (const auto& weapon : _weapons) {
            float rate = weapon->Degradation();
            // Goes to the pawn in the payload, not to this part's hub. The value is the
            // degradation, despite the event name, and lives on the stack, so a receiver must read
            // it during the call.
            pawn->Send(weapon->isMain != 0 ? "SetMainWeaponSharpnessRate" : "SetSubWeaponSharpnessRate",
                       &rate);
        }
        return false;
    });
}
