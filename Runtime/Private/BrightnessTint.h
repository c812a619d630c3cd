#pragma once

#include <array>

namespace XelEngine {

// The full-screen tint the brightness option draws: four corner colours and the switch.
// Threads: written by the option (Update thread), read by the engine's frame draw.
struct BrightnessTint {
    std::array<std::array<float, 4>, 4> colours{{{1.0f, 1.0f, 1.0f, 0.0f},
                                                 {1.0f, 1.0f, 1.0f, 0.0f},
                                                 {1.0f, 1.0f, 1.0f, 0.0f},
                                                 {1.0f, 1.0f, 1.0f, 0.0f}}};
    bool enabled = false;
};

BrightnessTint& brightnessTint();
// Level 0-9 (clamped); 4 switches the tint off, below darkens and above lightens.
void setBrightnessLevel(int level);

} // namespace XelEngine
