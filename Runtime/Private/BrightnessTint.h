#pragma once

#include <array>

namespace XelEngine {

// The full-screen tint the brightness option draws: four corner colours and the switch.
// Threads: the live tint is written by the option on the Update thread; the engine's sync copies it
// for the frame draw, which reads only that copy while the next update may change the live one.
struct BrightnessTint {
    std::array<std::array<float, 4>, 4> colours{{{1.0f, 1.0f, 1.0f, 0.0f},
                                                 {1.0f, 1.0f, 1.0f, 0.0f},
                                                 {1.0f, 1.0f, 1.0f, 0.0f},
                                                 {1.0f, 1.0f, 1.0f, 0.0f}}};
    bool enabled = false;
};

// The live tint. Update thread.
BrightnessTint& brightnessTint();
// Level 0-9 (clamped); 4 switches the tint off, below darkens and above lightens. Update thread.
void setBrightnessLevel(int level);
// Copies the live tint for the draw side. Sync thread, in the sync phase.
void syncBrightnessTint();
// The tint as the last sync left it. Main thread (frame draw).
const BrightnessTint& drawnBrightnessTint();

} // namespace XelEngine
