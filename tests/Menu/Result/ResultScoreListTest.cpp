/*
 * Checks that the score list reads its records from a loaded pack and finds them by stage, story
 * flag and difficulty. The load helper writes a pack to disk and brings it into the catalog;
 * list.Load then takes the "info" entry from there. The catalog must therefore have finished
 * loading before the list is asked to read.
 */
#include "Menu/Result/ResultScoreList.h"

#include <gtest/gtest.h>

#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "SampleGame/Writers/ResultScoreWriter.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "tests/support/TempDir.h"

#include <stdexcept>

namespace {

class ResultScoreListTest : public testing::Test {
protected:
    // Loads a "resultscore_list" pack holding the entry under the name given.
    bool load(const std::vector<std::uint8_t>& info, const char* entry = "info") {
        TestSupport::DataPackWriter pack;
        pack.add(entry, "bin", info);
        TestSupport::writeBytes("GameData/resultscore_list.cat", pack.build());
        // A test may call load twice, so the catalog is set up again after the file is rewritten
        // and before the new request.
        catalog.Initialize(0x100000);
        catalog.Request("resultscore_list", "cat", "resultscore_list.cat", true);
        return TestSupport::pollUntilLoaded(catalog);
    }

    TestSupport::TempDir dir{true};
    CFileCatalog catalog;
    CResultScoreList list;
};

TEST_F(ResultScoreListTest, LooksUpByStageStoryFlagAndDifficultyWithTheFirstMatchWinning) {
    ASSERT_TRUE(load(TestSupport::ResultScoreWriter()
                         .add("story01", 1, 5, 0x2, 100)
                         .add("hard01", 1, 1, 0x14, 200) // difficulties 2 and 4
                         .add("hard01_again", 1, 1, 0x4, 300)
                         .add("mission01", 1, 0, 0x2, 400)
                         .build(195)));
    list.Load(catalog);
    list.Load(catalog); // a second load replaces the records
    // Two loads of 195 records must still give 195, not 390.
    ASSERT_EQ(list.records.size(), 195u);
    struct Case {
        std::int32_t stage;
        bool story;
        std::int32_t difficulty;
        std::int32_t parTime; // 0: no record
    };
    // Stage, story flag and difficulty must all match: the mission entry has only bit 1 set, so
    // difficulty 2 finds nothing there, and no story entry of stage 1 has bit 3.
    const Case cases[] = {
        {1, true, 1, 100}, // a stored story flag of 5 reads as 1
        {1, true, 2, 200}, // the first of two matches
        {1, true, 4, 200}, // difficulty 4 reads bit 2, never bit 4
        {1, false, 1, 400}, {1, false, 2, 0}, {2, true, 1, 0}, {1, true, 3, 0},
    };
    for (const Case& c : cases) {
        const CResultScoreList::SCORE_INFO* found = list.FindEntry(c.stage, c.story, c.difficulty);
        if (c.parTime == 0) {
            EXPECT_EQ(found, nullptr) << c.stage << " " << c.story << " " << c.difficulty;
        } else {
            ASSERT_NE(found, nullptr) << c.stage << " " << c.story << " " << c.difficulty;
            EXPECT_EQ(found->parTime, c.parTime);
            EXPECT_EQ(found->isStory, c.story ? 1 : 0);
        }
    }
    EXPECT_STREQ(list.records[1].name, "hard01");
}

TEST_F(ResultScoreListTest, AShortEntryGivesTheWholeRecordsItHoldsAndAMissingOneThrows) {
    std::vector<std::uint8_t> info =
        TestSupport::ResultScoreWriter().add("a", 1, 1, 0x2).add("b", 2, 1, 0x2).build(2);
    // The 40 extra bytes are less than a record, so they must be dropped without an error and
    // without a third record of 0xFF bytes.
    info.resize(info.size() + 40, 0xFF); // a cut third record
    ASSERT_TRUE(load(info));
    list.Load(catalog);
    ASSERT_EQ(list.records.size(), 2u);
    EXPECT_NE(list.FindEntry(2, true, 1), nullptr);

    // The pack itself loads here, but its entry is not called "info", so the failure comes from
    // list.Load.
    ASSERT_TRUE(load(info, "other"));
    EXPECT_THROW(list.Load(catalog), std::out_of_range);
    CFileCatalog empty;
    EXPECT_THROW(list.Load(empty), std::out_of_range);
}

} // namespace
