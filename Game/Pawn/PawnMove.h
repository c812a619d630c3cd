#pragma once

#include "Xellib/Source/System/CTask.h"

#include <cstdint>

class TPawn;

// A task that moves a pawn with no character movement of its own, only through the pawn's transform
// queries, on the world's frame step (nothing moves while the world is stopped). It lives until its
// pawn goes. Update thread.
class TPawnMove : public CTask {
public:
    explicit TPawnMove(TPawn* pawn) : _pawn(pawn) {}
    // Updates from its first frame on.
    std::int32_t first() override { return Running; }
    TPawn* GetPawn() const { return _pawn; }

protected:
    TPawn* _pawn;
};

// Rises 0.5 units over 3 seconds easing out, then bobs ±0.04 units with an 8-second period, and spins
// one turn in 500 steps. Heights are applied as differences, so they add to other motions of the pawn.
class TPawnFloating : public TPawnMove {
public:
    using TPawnMove::TPawnMove;
    std::int32_t update() override;

private:
    float _bobPhase = 0.0f;
    float _lastBob = 0.0f;
    float _riseTime = 0.0f;
    float _lastRise = 0.0f;
};

// Heads for the point 1 unit above the player, speeding up from 0 to 0.5 units a step over its first
// second, and never overshoots.
class TPawnFollowPlayer : public TPawnMove {
public:
    using TPawnMove::TPawnMove;
    std::int32_t update() override;

private:
    float _elapsed = 0.0f;
};

// The task as the pawn's last child (priority 16); it starts at the next task walk.
TPawnFloating* CreatePawnFloating(TPawn* pawn);
TPawnFollowPlayer* CreatePawnFollowPlayer(TPawn* pawn);
// Moves the task's pawn up by the distance.
void MovePawnUp(TPawnMove* task, float distance);
