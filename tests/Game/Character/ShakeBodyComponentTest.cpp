/*
 * Drives the body shake component by hand through Start, update and Stop, and checks the offset it
 * leaves behind, both while the shake fades and once it has ended.
 */
#include "Game/Character/ShakeBodyComponent.h"

#include "Platform/Rand.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The engine the component registers with.
class CShakeBodyComponentTest : public EngineTest::EngineFixture {};

TEST_F(CShakeBodyComponentTest, ShrinksWithTheTimeLeftAndStopsAfterItsLength) {
    CShakeBodyComponent shake;
    shake.update(1.0f);
    EXPECT_EQ(shake.offset.w, 1.0f); // idle: untouched
    shake.Start();
    float largest = 0.0f;
    int steps = 0;
    // The cap of 100 ends the loop even if timeLeft stops falling, so the step count below fails
    // instead of the test hanging.
    while (shake.timeLeft > 0.0f && steps < 100) {
        // Taken before update, because update uses up timeLeft: with half the time left, x and z
        // may reach 0.0225.
        const float strength = shake.timeLeft / shake.shakeTime;
        shake.update(1.0f);
        ++steps;
        EXPECT_EQ(shake.offset.y, 0.0f);
        EXPECT_EQ(shake.offset.w, 0.0f);
        for (float c : {shake.offset.x, shake.offset.z}) {
            EXPECT_LE(std::fabs(c), strength * 0.045f + 1e-6f);
            largest = std::max(largest, std::fabs(c));
        }
    }
    EXPECT_NEAR(steps, 30, 1);
    EXPECT_GT(largest, 0.0f);
    EXPECT_EQ(shake.offset.x, 0.0f);
    EXPECT_EQ(shake.offset.z, 0.0f);
}

TEST_F(CShakeBodyComponentTest, StopZeroesAtOnce) {
    CShakeBodyComponent shake;
    shake.Start();
    shake.update(1.0f);
    shake.update(1.0f);
    shake.Stop();
    EXPECT_EQ(shake.offset.x, 0.0f);
    EXPECT_EQ(shake.offset.z, 0.0f);
    shake.update(1.0f);
    EXPECT_EQ(shake.offset.x, 0.0f);
}

} // namespace
