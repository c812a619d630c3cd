/*
 * Exercises how a flow script's name is built from its numbers and how an index of scripts is
 * loaded, counted and searched. Two of the index tests write records through the stage, load them
 * and look them up by hashed name. Publishing is covered as well: a successful load makes the
 * index the global one, and a failed load leaves none.
 */
#include "Game/Script/FlowIndex.h"

#include "SampleGame/Writers/FlowIndexWriter.h"
#include "tests/Game/Script/FlowStage.h"

#include <gtest/gtest.h>

using TestSupport::FlowDataWriter;
using TestSupport::FlowIndexWriter;

// Kinds 0, 1 and 2 select the prefixes cp, sm and sv, and other kinds give an empty name. Two
// digits are a minimum width: 5 becomes 05, while 123 keeps all three.
TEST(FlowScriptName, FormatsByKindNumberAndLevel) {
    struct Case {
        std::int32_t number, level, kind;
        const char* name;
    };
    const Case cases[] = {
        {5, 1, 0, "cp05_lv01spt"},
        {123, 0, 2, "sv123_lv00spt"},
        {7, 0, 1, "sm07_lv00spt"},
        {1, 0, 0, "cp01_lv00spt"},
        {99, 12, 2, "sv99_lv12spt"},
        {1, 0, 3, ""},
        {1, 0, -1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeFlowScriptName(c.number, c.level, c.kind), c.name) << c.number << " " << c.kind;
    }
    EXPECT_EQ(GetFlowScriptHash(1, 0), 0x97DC84F9u);
    EXPECT_EQ(GetFlowScriptHash(1, 5), 0u);
}

// The global behaviour record closes the index but still belongs to it. The count is therefore 2,
// and cp02_lv00spt, written behind it, is found neither by hash nor by position.
TEST(CFlowIndex, StopsAfterTheGlobalBehaviourRecordAndAnswersNoneOutside) {
    FlowTest::FlowStage stage;
    FlowIndexWriter flowIndex;
    flowIndex.script("cp01_lv00spt", "stage01", {3, 7, 4, 8})
        .script("global_behavior", "global_file", {1})
        .script("cp02_lv00spt", "stage02", {9});
    FlowDataWriter flowData;
    stage.write(flowIndex, flowData, {});
    ASSERT_TRUE(stage.loadIndex());

    EXPECT_EQ(CFlowIndex::GetGlobal(), &stage.index);
    EXPECT_EQ(stage.index.GetRecordCount(), 2);
    EXPECT_NE(stage.index.Find(CHashWrap("cp01_lv00spt")), nullptr);
    EXPECT_NE(stage.index.Find(CHashWrap("global_behavior")), nullptr);
    EXPECT_EQ(stage.index.Find(CHashWrap("cp02_lv00spt")), nullptr);
    EXPECT_THROW(stage.index.At(CHashWrap("cp02_lv00spt")), std::out_of_range);

    EXPECT_EQ(stage.index.GetScriptName(0), "cp01_lv00spt");
    EXPECT_EQ(stage.index.GetScriptName(1), "global_behavior");
    EXPECT_EQ(stage.index.GetScriptName(2), std::nullopt);
    EXPECT_EQ(stage.index.GetScriptName(-1), std::nullopt);

    // Offsets count bytes over four-byte words: 4 reads the second word (7), 12 the last (8), and
    // 16 lies just past the data.
    const DataPack::Span data = stage.index.At(CHashWrap("cp01_lv00spt")).indexData;
    EXPECT_EQ(ReadFlowIndexWord(data, 4), 7);
    EXPECT_EQ(ReadFlowIndexWord(data, 12), 8);
    EXPECT_EQ(ReadFlowIndexWord(data, 16), std::nullopt);
}

TEST(CFlowIndex, ReadsNoFurtherThanTheRecordsWithoutAGlobalBehaviourRecord) {
    FlowTest::FlowStage stage;
    FlowIndexWriter flowIndex;
    flowIndex.script("cp01_lv00spt", "stage01").script("cp02_lv00spt", "stage02");
    FlowDataWriter flowData;
    stage.write(flowIndex, flowData, {});
    ASSERT_TRUE(stage.loadIndex());
    EXPECT_EQ(stage.index.GetRecordCount(), 2);
    // No index data of its own: every read gives none.
    EXPECT_EQ(ReadFlowIndexWord(stage.index.At(CHashWrap("cp02_lv00spt")).indexData, 0), std::nullopt);
}

TEST(CFlowIndex, WithoutTheLoadedPackNothingIsPublished) {
    FlowTest::FlowStage stage;
    // No pack was requested from the catalogue, so the load fails and prints a message naming the
    // pack, which is why stdout is captured.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LoadFlowIndex(&stage.index, stage.catalog));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("flow_index"), std::string::npos);
    EXPECT_EQ(CFlowIndex::GetGlobal(), nullptr);
}
