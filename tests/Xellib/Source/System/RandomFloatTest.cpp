/*
 * Checks the generator's step and the ends of its range by setting its global state directly; the
 * fixture puts the old state back.
 */
#include "Xellib/Source/System/RandomFloat.h"

#include <gtest/gtest.h>

namespace {

class RandomFloatTest : public ::testing::Test {
protected:
    void SetUp() override { saved = g_randomFloatState; }
    void TearDown() override { g_randomFloatState = saved; }
    RandomFloatState saved{};
};

TEST_F(RandomFloatTest, StartsFromTheFixedSeedWords) {
    // Three words are fixed; only w comes from the system, and it has moved on by now.
    RandomFloatState fresh = {123456789u, 362436069u, 521288629u, 88675123u};
    g_randomFloatState = fresh;
    RandomFloat();
    EXPECT_EQ(g_randomFloatState.x, 362436069u);
    EXPECT_EQ(g_randomFloatState.y, 521288629u);
    EXPECT_EQ(g_randomFloatState.z, 88675123u);
    // One step shifts the words down, x taking y, y taking z and z taking w, and mixes the old x
    // into the new w.
    const std::uint32_t t = 123456789u ^ (123456789u << 11);
    EXPECT_EQ(g_randomFloatState.w, 88675123u ^ (88675123u >> 19) ^ t ^ (t >> 8));
}

TEST_F(RandomFloatTest, RoundsTheTopDrawsUpToExactlyOne) {
    // With x zero, w becomes 0xFFFFE000 ^ 0x1FFF = 0xFFFFFFFF, the largest draw, so 1 is included
    // in the range.
    g_randomFloatState = {0u, 0u, 0u, 0xFFFFE000u};
    EXPECT_EQ(RandomFloat(), 1.0f);
    g_randomFloatState = {0u, 0u, 0u, 0u};
    EXPECT_EQ(RandomFloat(), 0.0f);
}

TEST_F(RandomFloatTest, StaysWithinZeroAndOne) {
    for (int i = 0; i < 10000; ++i) {
        const float r = RandomFloat();
        ASSERT_GE(r, 0.0f);
        ASSERT_LE(r, 1.0f);
    }
}

} // namespace
