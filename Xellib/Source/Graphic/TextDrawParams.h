#pragma once

#include <atomic>
#include <cstdint>

namespace Xellib {

// The drawing parameters of the older font renderer, in its order. Every draw request starts from the
// defaults and then stores the values it names.
struct TextDrawParams {
    float values[9];
    float colors[3][4];
    float offsets[2];
    std::int32_t modes[2];
    std::uint8_t switches[5];
    float unsetValues[4]; // left as they are by the defaults
    std::int32_t options[3];
    float matrix[16];
};

// Fills a caller's block with the defaults.
void setDefaultTextDrawParams(TextDrawParams& params);

namespace FontBackward {
// The renderer's global default block and its global flag. Main thread.
TextDrawParams& globalTextDrawParams();
std::atomic<bool>& globalTextDrawFlag();
// Graphics start-up: the global block to the defaults, the flag cleared.
void resetGlobalTextDrawParams();
} // namespace FontBackward

} // namespace Xellib
