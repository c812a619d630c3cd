#pragma once
// Least form: the enemy AI's target selecter, scoring the pawns it visits the way the enemy selecter of
// the pawn iterators does (focus answer, group filter, range, nearness and whether another already
// aims at it); it serves until that selecter is shared with the AI.
//
// Threads: Update thread.

#include "Game/Pawn/FocusPoint.h"
#include "Game/Pawn/PawnIterator.h"

class AITargetSelecter : public CPawnIterator {
public:
    // Asks the own pawn for its focus point; a pawn that gives none selects nothing.
    void Begin() override;
    void Visit(TPawn* pawn) override;

    TPawn* owner = nullptr;
    TPawn* chosen = nullptr;
    FocusPointResult own;
    FocusPointResult best;
    float range = 20.0f;
    std::uint8_t skip = 0;
};

// Whether the candidate's groups let the own groups aim at it.
bool PassesGroupFilter(const GroupeFilter& own, const GroupeFilter& candidate);
