/*
 * Checks the tint that a brightness level produces in one global object: whether it is on, its
 * colour and its strength.
 */
#include "Runtime/Private/BrightnessTint.h"

#include <gtest/gtest.h>

namespace {

TEST(BrightnessTint, StartsOffWithWhiteTransparentCorners) {
    const XelEngine::BrightnessTint fresh;
    EXPECT_FALSE(fresh.enabled);
    for (const auto& colour : fresh.colours) {
        EXPECT_EQ(colour, (std::array<float, 4>{1.0f, 1.0f, 1.0f, 0.0f}));
    }
}

TEST(BrightnessTint, LevelsDarkenOrLighten) {
    // Level 4 is neutral. Below it the tint is black at 0.12 a step, so 0 gives 4 * 0.12 = 0.48;
    // above it white at 0.016, so 9 gives 5 * 0.016 = 0.08. Levels clamp to 0..9: -3 acts as 0 and
    // 12 as 9.
    const struct {
        int level;
        bool on;
        float r;
        float k;
    } cases[] = {{0, true, 0.0f, 0.48f},  {3, true, 0.0f, 0.12f}, {4, false, 0.0f, 0.0f},
                 {5, true, 1.0f, 0.016f}, {9, true, 1.0f, 0.08f}, {-3, true, 0.0f, 0.48f},
                 {12, true, 1.0f, 0.08f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // Reset first, so no case passes on values left by the one before.
        XelEngine::brightnessTint() = XelEngine::BrightnessTint{};
        XelEngine::setBrightnessLevel(c.level);
        EXPECT_EQ(XelEngine::brightnessTint().enabled, c.on);
        if (c.on) {
            for (const auto& colour : XelEngine::brightnessTint().colours) {
                EXPECT_EQ(colour[0], c.r);
                EXPECT_FLOAT_EQ(colour[3], c.k);
            }
        }
    }
    XelEngine::brightnessTint() = XelEngine::BrightnessTint{};
}

} // namespace
