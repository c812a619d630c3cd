#pragma once

#include "Xellib/Source/System/CTask.h"

#include <cstdint>

class CGameCom;

// The game over of a failed stage: shows the HUD's game-over display, plays its music, asks
// "GAMEOVER_DIALOG" and reports retry or leave to the parent.
// first posts 1 -> 1 menu keys, info widget out -> 2 music, display "in" -> 3 the display loops, the
// question opens -> 5 the answer -> 6 retry or 7 leave reported, finished. Update thread.
class TGameOver : public CTask {
public:
    // Its parent waits for the event it posts when it ends.
    bool reportsToParent() const override { return true; }
    TGameOver(CGameCom* game, std::int32_t retryEvent, std::int32_t leaveEvent)
        : _game(game), _retryEvent(retryEvent), _leaveEvent(leaveEvent) {}

    std::int32_t first() override;
    std::int32_t update() override;
    std::int32_t event(std::int32_t argument) override;

    std::int32_t GetState() const { return _state; }

private:
    std::int32_t report(std::int32_t event);

    std::int32_t _state = 0;
    CGameCom* _game;
    std::int32_t _retryEvent;
    std::int32_t _leaveEvent;
};
