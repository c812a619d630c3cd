#pragma once

#include "Xellib/Source/System/CTask.h"

#include <cstdint>

class CGameCom;

// The exit task. Least form: holds its game context and value and stays idle; watching for the end of
// the game comes with the stage's exit watch. Update thread.
class TGameExit : public CTask {
public:
    TGameExit(CGameCom* game, std::int32_t value) : _game(game), _value(value) {}
    std::int32_t first() override { return Idle; }
    std::int32_t update() override { return state(); }
    std::int32_t GetValue() const { return _value; }

private:
    CGameCom* _game;
    std::int32_t _value;
};
