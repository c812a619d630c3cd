#pragma once

#include <cstdint>

namespace XelEngine {
struct sEvent;
}

// Which groups a pawn attacks and belongs to, and which kinds of pawns it may aim at or hit: the
// first fields of both the group report and the focus answer, so one group rule reads them all.
struct GroupeFilter {
    std::uint32_t attackGroupeMask = 0;
    std::uint32_t groupeMask = 0;
    // Two pawns with the same owner are "self" to each other.
    const void* groupOwner = nullptr;
    std::uint8_t enemyFire = 1;
    std::uint8_t friendlyFire = 0;
    std::uint8_t selfFire = 0;
    std::uint8_t coolFinishFire = 0;
};

// A pawn's groups as "UpdateGroupe" reports them.
struct GroupeInfo : GroupeFilter {
    std::uint8_t coolFinishDamage = 0;

    // The masks, owner and four fire flags of another block; the cool-finish damage byte stays.
    void CopyGroupsFrom(const GroupeFilter& other) { static_cast<GroupeFilter&>(*this) = other; }
};

// The attack's fire flags from an action event: "enemy_fire", "friendly_fire", "self_fire",
// "cool_finish_fire".
void ResolveFireKinds(GroupeFilter& filter, const XelEngine::sEvent& event);
// The same for a bullet's bomb ("bomb_enemy_fire" and the rest).
void ResolveBombFireKinds(GroupeFilter& filter, const XelEngine::sEvent& event);
