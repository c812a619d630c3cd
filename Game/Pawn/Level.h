#pragma once

#include "Game/Pawn/PawnChild.h"
#include "Xellib/Source/System/HashWrap.h"

#include <array>
#include <cstdint>
#include <map>

// A lower and upper bound of a named health gauge at one level.
struct LevelRange {
    float lower = 0.0f;
    float upper = 0.0f;
};

// One level of a pawn script's level table.
struct CLevelGroup {
    float meleeScale = 1.0f;
    float mainWeaponFactor = 1.0f;
    float subWeaponFactor = 1.0f;
    float defenseScale = 1.0f;
    float balanceMaximum = 0.0f;
    float stunMaximum = 0.0f;
    float armorMaximum = 0.0f;
    float ecstasyMaximum = 0.0f;
    std::int32_t index = 0;
    std::map<std::uint32_t, LevelRange> namedRanges;
};

// The argument of "SetLevel": the table indices of the level, health, melee and defence entries.
struct SetLevelRequest {
    std::int32_t level = 0;
    std::int32_t health = 0;
    std::int32_t melee = 0;
    std::int32_t defense = 0;
};

// The part that holds the level entries in force and answers the melee and defence scale queries.
// Before the first "SetLevel" the queries leave their blocks as they are. Threads: Update thread.
class TLevel : public TPawnChild {
public:
    static constexpr std::int32_t kLevelCount = 100;

    // table: the first of the pawn script's kLevelCount records; not owned.
    TLevel(CEvent* pawnHub, const CStringHash& name, const CLevelGroup* table);

    // Idles: the part only answers events.
    std::int32_t first() override { return 3; }

    // All four indices are checked before any entry changes: one outside 0..99 throws
    // "invalid array<T, N> subscript" and nothing changes.
    void SetLevel(const SetLevelRequest& request);

    const CLevelGroup* GetLevelEntry() const { return _level; }
    const CLevelGroup* GetHealthEntry() const { return _health; }
    const CLevelGroup* GetMeleeEntry() const { return _melee; }
    const CLevelGroup* GetDefenseEntry() const { return _defense; }
    float GetWeaponFactor() const { return _weaponFactor; }

private:
    void bindEvents();

    const CLevelGroup* _table;
    const CLevelGroup* _level = nullptr;
    const CLevelGroup* _health = nullptr;
    const CLevelGroup* _melee = nullptr;
    const CLevelGroup* _defense = nullptr;
    float _weaponFactor = 1.0f;
};
