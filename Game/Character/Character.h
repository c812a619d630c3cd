#pragma once

#include "Game/Pawn/PawnCache.h"
#include "Game/Pawn/PawnChild.h"

#include <cstdint>
#include <utility>

class CCharacterComponent;
class CCharacterSetting;

// The pawn part that owns a character's component: it creates the component from the pawn script's
// character setting, hooks it into the part machinery (transforms, shadow and outline, child binding,
// names) and releases it with the part. Update thread.
class TCharacter : public TPawnComponent {
public:
    TCharacter(CEvent* pawnHub, const CStringHash& name, const CCharacterSetting& setting);

    // Shadow and outline draw layers after the "System" settings; keeps running.
    std::int32_t update() override;

    CCharacterComponent* GetCharacter() const;
};

// The character element's build: the character part with the pawn's character states and buff task
// (CreateCharacterPart), then the cache applied to the pawn.
void BuildCharacter(TPawn* pawn, CStringHash name, std::pair<CPawnCache, CCharacterSetting> records);
