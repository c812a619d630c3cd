/*
 * Holds pointers to the level table entries in force and answers the pawn's queries from them.
 * SetLevel chooses four entries, which may belong to different levels, and then sends the part
 * itself so that receivers can read them through the getters. The weapon events choose which
 * factor of the melee entry scales the melee answer.
 */
#include "Game/Pawn/Level.h"

#include <stdexcept>

TLevel::TLevel(CEvent* pawnHub, const CStringHash& name, const CLevelGroup* table)
    : TPawnChild(pawnHub, name), _table(table) {
    bindEvents();
}

void TLevel::SetLevel(const SetLevelRequest& request) {
    for (const std::int32_t index : {request.level, request.health, request.melee, request.defense}) {
        if (index < 0 || index >= kLevelCount) {
            throw std::out_of_range("invalid array<T, N> subscript");
        }
    }
    _level = &_table[request.level];
    _health = &_table[request.health];
    _melee = &_table[request.melee];
    _defense = &_table[request.defense];
    // Sent last, because receivers read the entries during the call. The weapon factor is not
    // renewed here; it holds until the next weapon event.
    if (_pawnHub != nullptr) {
        _pawnHub->Send("UpdateLevel", this);
    }
}

void TLevel::bindEvents() {
    if (_pawnHub == nullptr) {
        return;
    }
    _event.Bind("SetLevel", [this](void* data) {
        SetLevel(*static_cast<const SetLevelRequest*>(data));
        return false;
    });
    _event.Bind("GetLevel", [this](void* data) {
        if (_level != nullptr) {
            *static_cast<std::int32_t*>(data) = _level->index;
        }
        return false;
    });
    // Adds to the asker's value instead of replacing it: 1.0 with scale 1.5 and weapon factor 0.8
    // becomes 2.2.
    _event.Bind("BlendMasterMeleeScale", [this](void* data) {
        if (_melee != nullptr) {
            *static_cast<float*>(data) += _melee->meleeScale * _weaponFactor;
        }
        return false;
    });
    _event.Bind("BlendMasterDefenseScale", [this](void* data) {
        if (_defense != nullptr) {
            *static_cast<float*>(data) += _defense->defenseScale;
        }
        return false;
    });
    // Hands out a pointer into the table, so the asker must not use it after the table is gone.
    _event.Bind("GetLevelParam", [this](void* data) {
        if (_level != nullptr) {
            *static_cast<const CLevelGroup**>(data) = _level;
        }
        return false;
    });
    _event.Bind("GetLevelHealth", [this](void* data) {
        if (_health != nullptr) {
            *static_cast<const CLevelGroup**>(data) = _health;
        }
        return false;
    });
    _event.Bind("StartMainWeapon", [this](void*) {
        if (_melee != nullptr) {
            _weaponFactor = _melee->mainWeaponFactor;
        }
        return false;
    });
    _event.Bind("StartSubWeapon", [this](void*) {
        if (_melee != nullptr) {
            _weaponFactor = _melee->subWeaponFactor;
        }
        return false;
    });
}
