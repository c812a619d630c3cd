#pragma once

#include "Game/Pawn/GroupeInfo.h"
#include "Game/Pawn/PawnChild.h"

#include <cstdint>

// Keeps which groups a pawn belongs to and which it attacks, and reports them with "UpdateGroupe"
// after every change, so aiming and target selection see the pawn's side. Group names become bits
// through the start settings' "Root" entry. Threads: Update thread.
class TGroupe : public TPawnChild {
public:
    TGroupe(CEvent* pawnHub, const CStringHash& name);

    // Idles: the part only answers events.
    std::int32_t first() override { return 3; }

    const GroupeInfo& GetInfo() const { return _info; }

    // The bit of a group name; a name the start settings do not list throws
    // "invalid unordered_map<K, T> key".
    static std::uint32_t GroupBit(const CHashWrap& group);

private:
    void bindEvents();

    GroupeInfo _info;
};

void BuildGroupe(TPawn* pawn, CStringHash name);
