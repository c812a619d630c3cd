#pragma once

#include "Game/Pawn/FocusPoint.h"
#include "Game/Pawn/PawnIterator.h"

#include <cstdint>

class TPawn;

// Least form: picks the nearest other pawn whose focus point answers "GetFocusPointResult" within the
// distance limit; the tag and group filters and the view scoring come with the pawn selecters.
// Threads: Update thread.
class CEnemyPawnSelecter : public CPawnIterator {
public:
    void Begin() override;
    void Visit(TPawn* pawn) override;

    void SetDistanceLimit(float limit) { distanceLimit = limit; }

    TPawn* ownerPawn = nullptr;
    float distanceLimit = 20.0f;
    FocusPointResult ownResult;
    // The chosen target: its focus answer, its pawn and whether there is one.
    FocusPointResult result;
    TPawn* target = nullptr;
    std::uint8_t found = 0;

protected:
    // Whether the candidate may be taken; the base takes every answered one.
    virtual bool Accepts(const FocusPointResult&) const { return true; }

    float _bestDistance = 0.0f;
    bool _stopped = false;
};

// Least form: an enemy selecter that keeps its current target while it is still offered, unless a
// switch is requested; the scoring by view direction comes with the pawn selecters.
class CLockonPawnSelecter : public CEnemyPawnSelecter {
public:
    void Begin() override;
    void Visit(TPawn* pawn) override;
    void End() override;

    std::uint8_t switchRequest = 0;

private:
    TPawn* _current = nullptr;
    bool _currentOffered = false;
    FocusPointResult _currentResult;
};

// Least form: an enemy selecter that takes only stunned targets within 3.0; the choice by the
// cool-finish document's steps comes with the pawn selecters.
class CCoolFinishPawnSelecter : public CEnemyPawnSelecter {
public:
    CCoolFinishPawnSelecter() { distanceLimit = 3.0f; }

    std::int32_t targetId = 0;

protected:
    bool Accepts(const FocusPointResult& candidate) const override { return candidate.stunned != 0; }
};
