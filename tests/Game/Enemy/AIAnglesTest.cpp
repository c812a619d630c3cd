#include "Game/Enemy/AIAngles.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr float kDeg = 0.017453292f;

TEST(AIAngles, AngleInRangeByTheSignsOfItsBounds) {
    const struct {
        float a, b, low, high;
        bool holds;
    } cases[] = {
        // Both bounds negative: the reduced values, so [-90, -30] means [270, 330].
        {300, 0, -90, -30, true},
        {-60, 0, -90, -30, true},
        {0, 60, -90, -30, true},
        {60, 0, -90, -30, false},
        // Mixed signs: the wrapped difference.
        {350, 0, -45, 45, true},
        {30, 0, -45, 45, true},
        {90, 0, -45, 45, false},
        {350, 0, 45, -45, true}, // swapped bounds
        // A range ending at 0 holds round 0 as well.
        {-10, 0, -30, 0, true},
        {0, 0, -30, 0, true},
        {10, 0, -30, 0, false},
        // Both positive: reduced, no wrap-around.
        {-300, 0, 10, 80, true},
        {100, 0, 10, 80, false},
        {0, 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AngleInRange(c.a * kDeg, c.b * kDeg, c.low * kDeg, c.high * kDeg), c.holds)
            << c.a << " - " << c.b << " in [" << c.low << ", " << c.high << "]";
    }
}

TEST(AIAngles, YawTowardsFacesOverTheGround) {
    const Xellib::Vector4 origin{1.0f, 5.0f, 1.0f, 1.0f};
    EXPECT_NEAR(YawTowards(origin, {1.0f, 0.0f, 9.0f, 1.0f}), 0.0f, 1e-6f);
    EXPECT_NEAR(YawTowards(origin, {4.0f, -3.0f, 1.0f, 1.0f}), 1.5707964f, 1e-6f);
    EXPECT_NEAR(std::fabs(YawTowards(origin, {1.0f, 0.0f, -2.0f, 1.0f})), 3.1415927f, 1e-6f);
    EXPECT_EQ(YawTowards(origin, {1.0f, 9.0f, 1.0f, 1.0f}), 0.0f); // straight above: no direction
}

TEST(AIAngles, SumIntsSaturates) {
    const std::array<std::int32_t, 4> weights{20, 10, 0, 30};
    EXPECT_EQ(SumInts(weights), 60);
    EXPECT_EQ(SumInts({}), 0);
    const std::array<std::int32_t, 2> huge{std::numeric_limits<std::int32_t>::max(), 5};
    EXPECT_EQ(SumInts(huge), std::numeric_limits<std::int32_t>::max());
}

} // namespace
