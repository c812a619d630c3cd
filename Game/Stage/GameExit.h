#pragma once

#include "Xellib/Source/System/CTask.h"

#include <cstdint>

class CGameCom;

// The exit watch of the boot loader: while the game context's exit request is set it closes the game
// window (the same path as the user closing it) and clears the request.
// State 1 waits -> event 2 -> 3 -> 5 posts the close, clears the request -> 1 again; event 0 ends it.
// Update thread.
class TGameExit : public CTask {
public:
    TGameExit(CGameCom* game, std::int32_t state) : _game(game), _state(state) {}

    std::int32_t first() override;
    std::int32_t update() override;
    std::int32_t event(std::int32_t argument) override;

    std::int32_t GetState() const { return _state; }

private:
    CGameCom* _game;
    std::int32_t _state;
};
