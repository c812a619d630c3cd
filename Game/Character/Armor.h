#pragma once

#include "Game/Pawn/PawnChild.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "Game/Presentation/FloatAmount.h"

#include <cstdint>

class TPawn;

// Super armour: while it is on, every hit wears the armour gauge down by the hit's "armor_melee" (faster
// with a broken balance); an emptied gauge sends "BreakArmor". The gauge's size follows the level.
// Threads: Update thread.
class TArmor : public TPawnChild {
public:
    TArmor(CEvent* pawnHub, const CStringHash& name, float breakScale);

    const CFloatAmount& GetGauge() const { return armorGauge; }

    float breakScale;
    CFloatAmount armorGauge;
    float damageScale = 1.0f;
    std::uint8_t superArmor = 0;

private:
    void bindEvents();
};

// Made when the pawn receives "Build" with its armour element; the last child of the pawn.
TArmor* BuildArmor(TPawn* pawn, CStringHash name, CArmorSetting setting);
