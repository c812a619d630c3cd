/*
 * Keeps two tints: setBrightnessLevel edits one, and syncBrightnessTint copies it whole into the
 * one drawnBrightnessTint returns, so edits stay unseen there until the next sync.
 */
#include "Runtime/Private/BrightnessTint.h"
#include "Xellib/Source/System/Singleton.h"

namespace XelEngine {

namespace {
BrightnessTint g_brightnessTint;
BrightnessTint g_drawnTint;
} // namespace

BrightnessTint& brightnessTint() {
    return g_brightnessTint;
}

void syncBrightnessTint() {
    g_drawnTint = g_brightnessTint;
}

const BrightnessTint& drawnBrightnessTint() {
    return g_drawnTint;
}

void setBrightnessLevel(int level) {
    level = level < 0 ? 0 : (level > 9 ? 9 : level);
    // Level 4 is neutral: only the flag changes, and the colours keep their previous values.
    if (level == 4) {
        g_brightnessTint.enabled = false;
        return;
    }
    g_brightnessTint.enabled = true;
    float r = 0.0f;
    float k = 0.0f;
    if (level < 4) {
        // Level 0 gives 0.48 and level 3 gives 0.12, with r left at 0.
        k = static_cast<float>(4 - level) * 0.25f * 0.48f;
    } else {
        r = 1.0f;
        // Level 5 gives 0.016 and level 9 gives 0.08.
        k = static_cast<float>(level - 4) / 5.0f * 0.08f;
    }
    for (auto& colour : g_brightnessTint.colours) {
        colour = {r, r, r, k};
    }
}

} // namespace XelEngine

namespace XelEngine {
namespace {
void resetBrightnessTintForTesting() {
    g_brightnessTint = BrightnessTint{};
    g_drawnTint = BrightnessTint{};
}
const Xellib::SingletonResetRegistration g_resetBrightnessTint(&resetBrightnessTintForTesting);
} // namespace
} // namespace XelEngine
