/*
 * Pins the body part tables, the yaw and random point helpers, the blood range roll and the effect
 * name rewriting to exact values. The random cases seed the runtime generator and compare results
 * with its known or replayed draws, so both the number and the order of draws matter.
 */
#include "Game/Presentation/BloodSettings.h"
#include "Game/Presentation/BodyParts.h"
#include "Game/Presentation/EffectNameVariants.h"

#include <gtest/gtest.h>

#include "Platform/Rand.h"

#include <cmath>

namespace {

// The size check rules out entries beyond the twelve looked up, and an unknown name throws instead
// of yielding a default index.
TEST(BodyPartIndex, TwelvePartsWithTheirIndices) {
    const std::pair<const char*, std::int32_t> rows[] = {
        {"RHead", 0}, {"LHead", 1}, {"RBody", 2}, {"LBody", 3}, {"RArm", 4},  {"LArm", 5},
        {"RLeg", 6},  {"LLeg", 7},  {"Heart", 8}, {"Pad0", 9},  {"Pad1", 10}, {"Pad2", 11}};
    EXPECT_EQ(BodyPartIndex.size(), 12u);
    for (const auto& [name, index] : rows) {
        EXPECT_EQ(hashTableAt(BodyPartIndex, CHashWrap(name)), index) << name;
    }
    EXPECT_THROW(hashTableAt(BodyPartIndex, CHashWrap("Tail")), std::out_of_range);
}

// Yaw is 0 along +z and grows towards +x, so (2, 0, 0) gives pi / 2 whatever its length. A
// vertical direction has no heading and gives 0.
TEST(BodyPartFunctions, FindsPartsAndTurnsDirectionsIntoYaw) {
    EXPECT_EQ(*FindBodyPart("Pad2"), 11);
    try {
        FindBodyPart("Head");
        // Reached only if the lookup did not throw.
        ADD_FAILURE() << "no throw";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "invalid unordered_map<K, T> key");
    }
    const float pi = 3.14159265f;
    struct Case {
        Xellib::Vector4 v;
        float yaw;
    } cases[] = {{{0.0f, 0.0f, 3.0f, 0.0f}, 0.0f},
                 {{2.0f, 0.0f, 0.0f, 0.0f}, pi / 2.0f},
                 {{-1.0f, 0.0f, 0.0f, 0.0f}, -pi / 2.0f},
                 {{0.0f, 5.0f, 0.0f, 0.0f}, 0.0f},
                 {{0.0f, 0.0f, -1.0f, 0.0f}, pi}};
    for (const Case& c : cases) {
        EXPECT_NEAR(YawOfDirection(c.v), c.yaw, 1e-6f) << c.v.x << "," << c.v.z;
    }
}

TEST(BodyPartFunctions, RandomPointInBoxDrawsZThenYThenX) {
    Crt::srand(7);
    const int z = Crt::rand() % 1000;
    const int y = Crt::rand() % 1000;
    const int x = Crt::rand() % 1000;
    // Seeding again replays the three draws above inside the function.
    Crt::srand(7);
    const Xellib::Vector4 point = RandomPointInBox(2.0f, 4.0f, 8.0f);
    // The box is centred on the origin and each draw is taken down from the upper face: a draw of
    // 250 in a depth of 8 gives 4 - 2 = 2.
    EXPECT_FLOAT_EQ(point.z, 4.0f - z * 0.001f * 8.0f);
    EXPECT_FLOAT_EQ(point.y, 2.0f - y * 0.001f * 4.0f);
    EXPECT_FLOAT_EQ(point.x, 1.0f - x * 0.001f * 2.0f);
    EXPECT_EQ(point.w, 1.0f);
    for (int i = 0; i < 2000; ++i) {
        const Xellib::Vector4 p = RandomPointInBox(2.0f, 2.0f, 2.0f);
        for (float c : {p.x, p.y, p.z}) {
            EXPECT_LE(c, 1.0f);
            // The largest draw is 999, so with size 2 the lowest value is 1 - 1.998 = -0.998 and
            // the lower face is never quite reached.
            EXPECT_GE(c, -0.998f - 1e-6f);
        }
    }
}

// Each head belongs to the head group and to its own side. The comparison also fixes the order
// within a group.
TEST(BodyPartGroups, ThreeGroupsAndTheRightHeadInTwo) {
    const std::vector<CHashWrap> expected[] = {
        {"RHead", "LHead"}, {"RHead", "RBody", "RArm", "RLeg"}, {"LHead", "LBody", "LArm", "LLeg"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(BodyPartGroups[i], expected[i]) << i;
    }
}

TEST(BloodSettings, RollDrawsFromTheRuntimeGenerator) {
    Crt::srand(1);
    RandRange range{-2.0f, 2.0f, 0.0f};
    range.roll();
    // That is -2 + 0.164 = -1.836: the draw's last three digits, in thousandths of the range's
    // width.
    EXPECT_FLOAT_EQ(range.current, -2.0f + 4.0f * 0.041f); // first value from seed 1 is 41
    range.roll();
    EXPECT_FLOAT_EQ(range.current, -2.0f + 4.0f * 0.467f); // 18467 % 1000
}

TEST(EffectNameVariants, BlackBloodAndWaterLanding) {
    EXPECT_TRUE(EffectNameVariants::BloodMark == "Bld_");
    EXPECT_TRUE(EffectNameVariants::WaterSuffix == "wtr");
    SetBloodColor(0);
    EXPECT_EQ(ApplyEffectNameVariants("fx_Bld_spray0", 0), "fx_Bld_spray0");
    SetBloodColor(1);
    EXPECT_EQ(ApplyEffectNameVariants("fx_Bld_spray0", 0), "fx_Bld_spray1");
    EXPECT_EQ(ApplyEffectNameVariants("fx_hit0", 0), "fx_hit0");
    // The colour is shared state, so it is put back before the landing cases.
    SetBloodColor(0);
    // Landing kind 4 replaces what follows the last underscore, so "Land_smoke_big" keeps its
    // middle part; kind 3 leaves the name alone.
    EXPECT_EQ(ApplyEffectNameVariants("fx_Land_dst", 4), "fx_Land_wtr");
    EXPECT_EQ(ApplyEffectNameVariants("Land_smoke_big", 4), "Land_smoke_wtr");
    EXPECT_EQ(ApplyEffectNameVariants("fx_Land_dst", 3), "fx_Land_dst");
}

} // namespace
