#pragma once

#include "Game/Pawn/PawnScriptRecords.h"

#include <cstdint>

class TBuff;
class TPawn;

// The character part under the name, then the pawn-level character states and death sequence, then a
// buff task, which is returned (null without a pawn).
TBuff* CreateCharacterPart(TPawn* pawn, const CStringHash& name, const CCharacterSetting& setting);

// The pawn-level states of a character (auto-disappear, grounded, berserk, berserk hit, material) and,
// on "Dead", its tags and its timed fade-out, dead effect and disappearance, using the setting's death
// timing. Threads: Update thread.
void BindCharacterStateHandlers(TPawn* pawn, const CCharacterSetting& setting);
