#pragma once

#include "Game/Pawn/PawnChild.h"
#include "Game/Pawn/PawnScriptRecords.h"

#include <array>
#include <cstdint>

class TPawnManager;

// What a pawn is worth in experience: bonuses collected while it is fought (broken body parts, auras,
// a cool finish, the last hit's orb scale), paid out as an orb dropped by its owner where it stands,
// after the killing hit or on "DropOrb". Threads: Update thread.
class TExp : public TPawnChild {
public:
    TExp(TPawn* pawn, const CStringHash& name, const CExpSetting& setting, TPawnManager* owner);

    // Idles: the part only answers events.
    std::int32_t first() override { return 3; }

    // Asks the owner for an orb worth the collected bonus plus the damage factor and places it at the
    // pawn; nothing without an owner or when the owner drops none.
    void Drop(bool red);
    float GetMultiplier() const { return _collected + _damageFactor; }

private:
    void bindEvents();

    // Orb values x, y, z and w (the bonus per broken part), then four more: the third is the cool-finish
    // bonus, the fourth the aura bonus.
    std::array<float, 8> _values;
    TPawnManager* _owner;
    TPawn* _pawn;
    float _damageFactor = 1.0f;
    float _collected = 0.0f;
    std::uint8_t _coolFinished = 0;
};

TExp* CreateExpPart(TPawn* pawn, const CStringHash& name, const CExpSetting& setting, TPawnManager* owner);
// The experience element's build: the part with the pawn's owner.
void BuildExp(TPawn* pawn, CStringHash name, CExpSetting setting);
