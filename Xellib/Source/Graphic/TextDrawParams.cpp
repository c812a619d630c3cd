/*
 * Fills text drawing parameter blocks with defaults and keeps one global block and flag for the
 * older font renderer. The accessors return references to that shared state, so a caller's change
 * stays until the next reset.
 */
#include "Xellib/Source/Graphic/TextDrawParams.h"

#include "Xellib/Source/System/Singleton.h"

#include <algorithm>

namespace Xellib {

namespace {

// Starts all zero, which is not the default set: the colours and the matrix diagonal are 0 until
// resetGlobalTextDrawParams runs.
TextDrawParams g_global{};
std::atomic<bool> g_flag{false};

void resetTextDrawParamsForTesting() {
    g_global = TextDrawParams{};
    g_flag.store(false);
}
const SingletonResetRegistration g_resetTextDrawParams(&resetTextDrawParamsForTesting);

} // namespace

void setDefaultTextDrawParams(TextDrawParams& p) {
    constexpr float kValues[9] = {0, 0, 0, 1, 1, 1, 1, 1, 1};
    constexpr float kColors[3][4] = {{0, 0, 0, 1}, {0.25f, 0.25f, 0.25f, 1}, {0, 0, 0, 1}};
    std::copy(kValues, kValues + 9, p.values);
    for (int c = 0; c < 3; ++c) {
        std::copy(kColors[c], kColors[c] + 4, p.colors[c]);
    }
    std::fill(p.offsets, p.offsets + 2, 0.0f);
    std::fill(p.modes, p.modes + 2, 0);
    std::fill(p.switches, p.switches + 5, std::uint8_t{0});
    std::fill(p.options, p.options + 3, 0);
    std::fill(p.matrix, p.matrix + 16, 0.0f);
    for (int i = 0; i < 4; ++i) {
        // Steps of 5 hit elements 0, 5, 10 and 15, the diagonal of a 4x4 identity matrix.
        p.matrix[5 * i] = 1.0f;
    }
}

namespace FontBackward {

TextDrawParams& globalTextDrawParams() {
    return g_global;
}

std::atomic<bool>& globalTextDrawFlag() {
    return g_flag;
}

void resetGlobalTextDrawParams() {
    setDefaultTextDrawParams(g_global);
    g_flag.store(false);
}

} // namespace FontBackward

} // namespace Xellib
