/*
 * Exercises the grid that keeps one effect from being placed twice in the same cell within a few
 * frames. Cell sizes come from the global start settings by effect name; TryPlace records a cell,
 * Update ages it and Release drops the whole grid. The fixture supplies the settings, a fixed time
 * step and a reset world manager, so each test begins without a grid.
 */
#include "Common/EffectGrid.h"

#include "Common/StartSettingsReader.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Xellib/Source/System/TimerDeltaTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

float oneFrame() {
    return 1.0f;
}

// The settings table holds 32-bit words, so a float goes in as its bit pattern; memcpy copies it
// without breaking the aliasing rules.
std::uint32_t floatBits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

class EffectGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        XelEngine::WorldManager::resetForTesting();
        setTimerDeltaTimeSourceForTesting(&oneFrame);
        settings.ObtainGroup(CHashWrap("EffectGrid")).firstNumbers[CHashWrap("hit_spark")] = floatBits(1.0f);
        settings.ObtainGroup(CHashWrap("EffectGrid")).firstNumbers[CHashWrap("big_burst")] = floatBits(4.0f);
        CStartSettingsReader::SetGlobal(&settings);
        CEffectGrid::Release();
    }
    void TearDown() override {
        CEffectGrid::Release();
        // The settings object is a member of the fixture, so the global pointer to it must be
        // cleared before the fixture is destroyed.
        CStartSettingsReader::SetGlobal(nullptr);
        setTimerDeltaTimeSourceForTesting(nullptr);
        XelEngine::WorldManager::resetForTesting();
    }
    CStartSettingsReader settings;
};

TEST_F(EffectGridTest, RefusesTheSameEffectInTheSameCellOnly) {
    const CHashWrap spark("hit_spark");
    // With a cell size of 1, the first two points both truncate to cell (2, 0, 3), while x = 3.1
    // gives cell (3, 0, 3), which is still free.
    EXPECT_TRUE(CEffectGrid::TryPlace(spark, 2.2f, 0.0f, 3.9f));
    EXPECT_FALSE(CEffectGrid::TryPlace(spark, 2.9f, 0.5f, 3.1f));
    EXPECT_TRUE(CEffectGrid::TryPlace(spark, 3.1f, 0.0f, 3.9f));
    // Cells are per effect: another effect at the same place is not blocked by this one.
    EXPECT_TRUE(CEffectGrid::TryPlace(CHashWrap("big_burst"), 2.2f, 0.0f, 3.9f));
}

TEST_F(EffectGridTest, CellsBesideZeroAreTwiceAsWide) {
    const CHashWrap spark("hit_spark");
    // Truncation toward zero puts both -0.5 and 0.5 in cell 0, which therefore spans -1 to 1.
    EXPECT_TRUE(CEffectGrid::TryPlace(spark, -0.5f, 0.0f, 0.0f));
    EXPECT_FALSE(CEffectGrid::TryPlace(spark, 0.5f, 0.0f, 0.0f));
}

TEST_F(EffectGridTest, CoordinatesOutsideTheIntRangeAllFallInOneCell) {
    // As the x86 conversion gives it: every out-of-range or NaN coordinate becomes the lowest int.
    const CHashWrap spark("hit_spark");
    ASSERT_TRUE(CEffectGrid::TryPlace(spark, 3.0e9f, 0.0f, 0.0f));
    const float others[] = {-3.0e9f, 1.0e30f, -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (float x : others) {
        EXPECT_FALSE(CEffectGrid::TryPlace(spark, x, 0.0f, 0.0f)) << x;
    }
    // 2.0e9 is still below the int limit of 2147483647, so it gets a cell of its own beside the
    // shared one.
    EXPECT_TRUE(CEffectGrid::TryPlace(spark, 2.0e9f, 0.0f, 0.0f));
    ASSERT_EQ(CEffectGrid::GetCells(spark).size(), 2u);
    EXPECT_EQ(CEffectGrid::GetCells(spark)[0].x, std::numeric_limits<std::int32_t>::min());
}

TEST_F(EffectGridTest, AnEffectWithoutACellSizeIsNeverLimitedAndLeavesNoTrace) {
    const CHashWrap other("smoke");
    EXPECT_TRUE(CEffectGrid::TryPlace(other, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(CEffectGrid::TryPlace(other, 0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(CEffectGrid::Exists());
}

TEST_F(EffectGridTest, ACellExpiresAfterFiveWorldFramesButNotWhilePaused) {
    const CHashWrap spark("hit_spark");
    ASSERT_TRUE(CEffectGrid::TryPlace(spark, 1.5f, 1.5f, 1.5f));
    XelEngine::WorldManager::getInstance()->setPause(true);
    for (int i = 0; i < 20; ++i) {
        CEffectGrid::Update();
    }
    EXPECT_FALSE(CEffectGrid::TryPlace(spark, 1.5f, 1.5f, 1.5f));
    XelEngine::WorldManager::getInstance()->setPause(false);
    // Refused calls do not renew the cell: it survives four unpaused updates and is gone on the
    // fifth.
    for (int i = 0; i < 4; ++i) {
        CEffectGrid::Update();
        EXPECT_FALSE(CEffectGrid::TryPlace(spark, 1.5f, 1.5f, 1.5f)) << i;
    }
    CEffectGrid::Update();
    EXPECT_TRUE(CEffectGrid::GetCells(spark).empty());
    EXPECT_TRUE(CEffectGrid::TryPlace(spark, 1.5f, 1.5f, 1.5f));
}

TEST_F(EffectGridTest, ReleaseStartsOverAndAMissingGroupThrows) {
    const CHashWrap spark("hit_spark");
    ASSERT_TRUE(CEffectGrid::TryPlace(spark, 0.0f, 0.0f, 0.0f));
    CEffectGrid::Release();
    EXPECT_FALSE(CEffectGrid::Exists());
    EXPECT_TRUE(CEffectGrid::TryPlace(spark, 0.0f, 0.0f, 0.0f));

    CStartSettingsReader empty;
    CStartSettingsReader::SetGlobal(&empty);
    try {
        // The cell taken above is still occupied, yet this throws instead of returning false,
        // because the settings group is looked up before the cells are checked.
        CEffectGrid::TryPlace(spark, 0.0f, 0.0f, 0.0f);
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
    }
}

} // namespace
