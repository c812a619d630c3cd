#pragma once

#include "Game/Pawn/PawnCache.h"
#include "Game/Pawn/PawnScriptRecords.h"

#include <cstdint>
#include <utility>

class TBuff;
class TPawn;
class TPawnChild;

// The character element's build: the character part named by the cache, the pawn-level character
// states and death sequence, a buff task, then the cache applied to the pawn. Returns the buff task.
// Least form: the character part itself is a bare part under the name until the character part task
// lands; the states, the death sequence and the buff task are the pawn's own.
TBuff* CreateCharacterPart(TPawn* pawn, const CStringHash& name, const CCharacterSetting& setting);
void BuildCharacter(TPawn* pawn, CStringHash name, std::pair<CPawnCache, CCharacterSetting> records);

// The pawn-level states of a character (auto-disappear, grounded, berserk, berserk hit, material) and,
// on "Dead", its tags and its timed fade-out, dead effect and disappearance, using the setting's death
// timing. Threads: Update thread.
void BindCharacterStateHandlers(TPawn* pawn, const CCharacterSetting& setting);
