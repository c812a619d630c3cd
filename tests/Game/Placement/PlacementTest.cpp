#include "Game/Placement/Placement.h"

#include "SampleGame/Writers/PlacementWriter.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "tests/Game/Placement/PlacementStage.h"
#include "tests/support/ErrorLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using TestSupport::placementBlock;
using TestSupport::PlacementEntryWriter;

using ReadStage = PlacementTest::PlacementStage;

TEST(ReadPlacement, EmptyBlocksAreNoAreaAndKindsAreListedOnceInOrder) {
    const ReadStage stage({
        placementBlock({PlacementEntryWriter().list(0).kind(7), PlacementEntryWriter().list(0).kind(3),
                        PlacementEntryWriter().list(0).kind(7)}),
        placementBlock({}),
        placementBlock({PlacementEntryWriter().list(1).kind(2)}),
        placementBlock({PlacementEntryWriter().list(0).kind(255).members({5, 3, -1, 9, 5}),
                        PlacementEntryWriter().list(0).kind(255).members({-2, -1}),
                        PlacementEntryWriter().list(0).kind(-4)}),
    });
    ASSERT_EQ(stage.lists[0].size(), 2u);
    ASSERT_EQ(stage.lists[1].size(), 1u);
    EXPECT_EQ(stage.lists[0][0].kinds, (std::vector<std::int32_t>{7, 3}));
    EXPECT_EQ(stage.lists[0][1].kinds, (std::vector<std::int32_t>{5, 3, 9}));
    EXPECT_EQ(stage.lists[0][1].count, 3);

    std::vector<std::int32_t> kinds{42};
    CollectPlacementKinds(0, kinds, stage.lists);
    EXPECT_EQ(kinds, (std::vector<std::int32_t>{7, 3, 5, 9}));
    CollectPlacementKinds(1, kinds, stage.lists);
    EXPECT_EQ(kinds, (std::vector<std::int32_t>{2}));
    CollectPlacementKinds(4, kinds, stage.lists);
    EXPECT_TRUE(kinds.empty());

    const auto entries = GetAreaEntries(stage.lists[0], 1);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(Xellib::loadI32(entries[2] + PlacementEntry::kKind), -4);
    EXPECT_TRUE(GetAreaEntries(stage.lists[0], 2).empty());
    EXPECT_TRUE(GetAreaEntries(stage.lists[0], -1).empty());
}

TEST(ReadPlacement, DamagedBlocksAreSkippedWithALogLine) {
    std::vector<std::uint8_t> shortBlock = placementBlock({PlacementEntryWriter().list(0).kind(1)});
    shortBlock.resize(shortBlock.size() - 1);
    TestSupport::captureErrorLines();
    const ReadStage stage({
        placementBlock({PlacementEntryWriter().list(0).kind(1)}, 2), // claims two entries, holds one
        shortBlock,
        placementBlock({PlacementEntryWriter().list(5).kind(1)}),
        placementBlock({PlacementEntryWriter().list(-1).kind(1)}),
        {1, 2, 3}, // shorter than a block's head
        placementBlock({PlacementEntryWriter().list(2).kind(8)}),
    });
    const std::string out = TestSupport::capturedErrorLines();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4) << out;
    EXPECT_TRUE(stage.lists[0].empty());
    ASSERT_EQ(stage.lists[2].size(), 1u);
    EXPECT_EQ(stage.lists[2][0].kinds, (std::vector<std::int32_t>{8}));
}

TEST(PlacementEntryMatrix, ScalesThenRotatesThenTranslates) {
    const float quarter = 1.5707964f;
    const PlacementEntryWriter entry = PlacementEntryWriter()
                                           .position(10.0f, 20.0f, 30.0f)
                                           .rotation(0.0f, quarter, 0.0f)
                                           .scale(2.0f, 3.0f, 4.0f);
    const Xellib::Matrix44 m = PlacementEntryMatrix(entry.bytes().data());
    // (1, 0, 0): scaled to 2, turned about y onto -z, moved.
    const float x = m.m[0][0] + m.m[0][3];
    const float y = m.m[1][0] + m.m[1][3];
    const float z = m.m[2][0] + m.m[2][3];
    EXPECT_NEAR(x, 10.0f, 1e-5f);
    EXPECT_NEAR(y, 20.0f, 1e-5f);
    EXPECT_NEAR(z, 28.0f, 1e-5f);
    EXPECT_NEAR(m.m[1][1], 3.0f, 1e-6f);
    EXPECT_EQ(m.m[3][3], 1.0f);
}
