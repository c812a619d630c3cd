#pragma once

#include <cstdint>

// One xorshift128 generator shared by every random draw of the game; not guarded, one thread at a time.
struct RandomFloatState {
    std::uint32_t x;
    std::uint32_t y;
    std::uint32_t z;
    std::uint32_t w;
};

// Seeded before any game code runs; w differs from run to run.
extern RandomFloatState g_randomFloatState;

// The generator's next 32-bit word.
std::uint32_t RandomWord();

// A float in [0, 1]; 1.0 itself comes out when the draw rounds up.
float RandomFloat();
