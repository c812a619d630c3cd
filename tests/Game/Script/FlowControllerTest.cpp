/*
 * Checks how a CFlowController runs stage scripts, using small blocks of flow code whose counter
 * variables reveal which entries ran. The fixture prepares an index and two blocks; a test may
 * swap the blocks before writing them through the stage, then loads the index, creates a
 * controller and loads its script. An update reads FlowStep, runs the global behaviour, entry 0
 * and the entry that the step names, then settles the clocks. Flow code and assertions meet in the
 * stage's variable store, which the tests also write to steer the next update.
 */
#include "Game/Script/FlowController.h"

#include "SampleGame/Writers/FlowCodeWriter.h"
#include "SampleGame/Writers/NameListWriter.h"
#include "SampleGame/Writers/PlacementWriter.h"
#include "tests/Game/Script/FlowStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using TestSupport::FlowCodeWriter;
using TestSupport::FlowDataWriter;
using TestSupport::FlowIndexWriter;
using TestSupport::PlacementEntryWriter;

namespace {

constexpr int kBeginFrameCountCommand = 44;

// The stage cp01 with a global behaviour that counts its runs and sets FlowStep to 1 when Trigger is
// 1, and a script whose entry 0 counts its runs and whose step 1 counts its own.
struct FlowControllerTest : ::testing::Test {
    FlowTest::FlowStage stage;
    // Both writers stay open to change until stage.write is called, so a test can replace flowData
    // after SetUp has filled it.
    FlowIndexWriter flowIndex;
    FlowDataWriter flowData;

    void SetUp() override {
        flowIndex.script("cp01_lv00spt", "stage01", {2, 5}).script("global_behavior", "global_file");
        // The jump to "end" is taken when the comparison fails: with Trigger 0 the mov is skipped,
        // with Trigger 1 the code falls through and sets FlowStep.
        flowData.block("global_behavior",
                       FlowCodeWriter(1)
                           .entry(0)
                           .add(FlowCodeWriter::kI32, "GlobalRuns", 1)
                           .ifJump(FlowCodeWriter::kI32, FlowCodeWriter::kEq, "Trigger", 1, "end")
                           .mov(FlowCodeWriter::kI32, "FlowStep", 1)
                           .label("end")
                           .end()
                           .build());
        // Entry 0 serves twice: it runs on each update and is also the step entry while FlowStep
        // is 0. Entries 1 and 2 run as step entries.
        flowData.block("cp01_lv00spt", FlowCodeWriter(3)
                                           .entry(0)
                                           .add(FlowCodeWriter::kI32, "EntryRuns", 1)
                                           .end()
                                           .entry(1)
                                           .add(FlowCodeWriter::kI32, "StepRuns", 1)
                                           .end()
                                           .entry(2)
                                           .command(kBeginFrameCountCommand, {1})
                                           .end()
                                           .build());
    }

    // The order matters: the name picks the script, loading must have finished in the catalog, and
    // Setup then finds the blocks. A failed ASSERT leaves this helper but not the calling test,
    // which carries on already marked as failed.
    void load(CFlowController& flow) {
        stage.game.SetFlowScriptName("cp01_lv00spt");
        flow.LoadCurrentScript();
        ASSERT_TRUE(TestSupport::pollUntilLoaded(stage.catalog));
        ASSERT_TRUE(flow.Setup());
    }

    std::int32_t var(const char* name) { return FlowTest::read<std::int32_t>(stage.store, name); }
};

} // namespace

TEST_F(FlowControllerTest, RunsGlobalThenEntryZeroThenTheStepEntry) {
    stage.write(flowIndex, flowData, {TestSupport::placementBlock({PlacementEntryWriter().list(0).kind(4)})});
    ASSERT_TRUE(stage.loadIndex());
    CFlowController flow(&stage.game, &stage.catalog, &stage.lists);
    load(flow);
    EXPECT_EQ(stage.lists[0].size(), 1u) << "the stage's placement is read";
    EXPECT_EQ(flow.GetFieldNumber(0), 2);
    // SetUp gave the script the index data {2, 5}. Argument 4 reaches the second value, so it is
    // an offset and not a position in that list.
    EXPECT_EQ(flow.ReadIndexWord(4), 5);
    EXPECT_EQ(flow.GetFieldNumber(1), std::nullopt) << "beyond the script's index data";
    EXPECT_EQ(flow.GetFieldNumber(-1), std::nullopt);
    const std::vector<std::uint8_t> names = TestSupport::heroineNameLists();
    stage.game.nameLists.Walk(names.data(), static_cast<std::uint32_t>(names.size()));
    // Field 0 holds number 2, which the name lists walked above turn into the name.
    EXPECT_STREQ(flow.GetFieldName(0), "bg02_castle");
    EXPECT_EQ(flow.GetFieldName(1), nullptr) << "no field number";

    stage.game.queuedCutscenes = {"demo01", "demo02"};
    EXPECT_EQ(flow.TakeQueuedDemoNames(), (std::vector<std::string>{"demo01", "demo02"}));
    EXPECT_TRUE(stage.game.queuedCutscenes.empty());

    flow.Update(1.0f);
    EXPECT_EQ(var("GlobalRuns"), 1);
    EXPECT_EQ(var("EntryRuns"), 2) << "with FlowStep 0 entry 0 runs twice";

    // From 2, EntryRuns now rises by one, since the second run of the update goes to entry 1.
    FlowTest::write<std::int32_t>(stage.store, "FlowStep", 1);
    flow.Update(1.0f);
    EXPECT_EQ(var("EntryRuns"), 3);
    EXPECT_EQ(var("StepRuns"), 1);
}

TEST_F(FlowControllerTest, AStepChangeKeepsTheFramesEntryAndResetsTheStepTimeAtTheEnd) {
    stage.write(flowIndex, flowData, {});
    ASSERT_TRUE(stage.loadIndex());
    CFlowController flow(&stage.game, &stage.catalog, &stage.lists);
    load(flow);
    flow.Update(2.0f);
    flow.Update(3.0f);
    EXPECT_EQ(flow.GetStepTime(), 5.0f);
    EXPECT_EQ(flow.GetStageTime(), 5.0f);

    FlowTest::write<std::int32_t>(stage.store, "Trigger", 1); // the global behaviour moves to step 1
    flow.Update(1.0f);
    EXPECT_EQ(var("FlowStep"), 1);
    EXPECT_EQ(var("StepRuns"), 0) << "the step read before the runs decides this frame";
    // The reset comes after the clocks advance: 5 + 1 is thrown away and leaves 0. Resetting first
    // would leave 1. The stage clock ignores the step change and goes on from 5 to 6.
    EXPECT_EQ(flow.GetStepTime(), 0.0f);
    EXPECT_EQ(flow.GetStageTime(), 6.0f);
}

TEST_F(FlowControllerTest, ClocksSaturateIgnoreNegativeStepsAndStopOnMissionSuccess) {
    stage.write(flowIndex, flowData, {});
    ASSERT_TRUE(stage.loadIndex());
    CFlowController flow(&stage.game, &stage.catalog, &stage.lists);
    load(flow);
    const float largest = std::numeric_limits<float>::max();
    flow.Update(-4.0f);
    EXPECT_EQ(flow.GetStepTime(), 0.0f);
    flow.Update(largest);
    // A plain sum of two largest floats would be infinity; both clocks stay at the largest finite
    // value instead.
    flow.Update(largest);
    EXPECT_EQ(flow.GetStepTime(), largest);
    EXPECT_EQ(flow.GetStageTime(), largest);

    // A new controller starts with its own clocks at zero, while the variable store is shared with
    // the first one.
    CFlowController second(&stage.game, &stage.catalog, &stage.lists);
    load(second);
    second.Update(1.0f);
    FlowTest::write<std::int32_t>(stage.store, "MissionSuccess", 1);
    EXPECT_TRUE(second.IsMissionSuccess());
    second.Update(1.0f);
    // Success freezes the stage clock at 1, but the step clock still takes the second update and
    // reaches 2.
    EXPECT_EQ(second.GetStageTime(), 1.0f);
    EXPECT_EQ(second.GetStepTime(), 2.0f);
}

TEST_F(FlowControllerTest, CountsFlowCommandFramesWhileSwitchedOn) {
    stage.write(flowIndex, flowData, {});
    ASSERT_TRUE(stage.loadIndex());
    CFlowController flow(&stage.game, &stage.catalog, &stage.lists);
    load(flow);
    FlowTest::write<std::int32_t>(stage.store, "FlowStep", 2); // BeginFrameCount(1) every frame
    flow.Update(1.5f);
    flow.Update(1.5f);
    // 1.5 + 1.5: the update that switches counting on is counted too, and repeating the command
    // does not restart the count.
    EXPECT_EQ(FlowTest::read<float>(stage.store, "FlowCommandFrame"), 3.0f);
}

TEST_F(FlowControllerTest, WithoutSetupOrWithAMissingBlockUpdateDoesNothing) {
    // The index still lists cp01_lv00spt, but its block is now absent from the data, so the script
    // file loads and Setup is what fails.
    flowData = FlowDataWriter();
    flowData.block("global_behavior", FlowCodeWriter(1).entry(0).end().build());
    stage.write(flowIndex, flowData, {});
    ASSERT_TRUE(stage.loadIndex());
    CFlowController flow(&stage.game, &stage.catalog, &stage.lists);
    flow.Update(1.0f);
    EXPECT_EQ(flow.GetStepTime(), 0.0f);

    stage.game.SetFlowScriptName("cp01_lv00spt");
    flow.LoadCurrentScript();
    ASSERT_TRUE(TestSupport::pollUntilLoaded(stage.catalog));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(flow.Setup());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("cannot be set up"), std::string::npos);
    flow.Update(1.0f);
    EXPECT_FALSE(flow.HasCode());
    EXPECT_EQ(flow.GetStepTime(), 0.0f);

    // A name that the index does not list throws, unlike the missing block above, which makes
    // Setup return false.
    EXPECT_THROW(flow.LoadScript("cp09_lv00spt"), std::out_of_range);
}

TEST_F(FlowControllerTest, AStepOutsideTheScriptIsSkippedWithOneLogLine) {
    stage.write(flowIndex, flowData, {});
    ASSERT_TRUE(stage.loadIndex());
    CFlowController flow(&stage.game, &stage.catalog, &stage.lists);
    load(flow);
    FlowTest::write<std::int32_t>(stage.store, "FlowStep", 5000);
    testing::internal::CaptureStdout();
    flow.Update(1.0f);
    flow.Update(1.0f);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    // Entry 0 ran once in each of the two updates; the skipped step added nothing and did not stop
    // it.
    EXPECT_EQ(var("EntryRuns"), 2);
}

// Words past a block's offset table are code: a step that reaches them runs nothing.
TEST_F(FlowControllerTest, AStepPastTheEntryTableRunsNothingAndIsLoggedOncePerStep) {
    flowData = FlowDataWriter();
    flowData.block("global_behavior", FlowCodeWriter(1).entry(0).end().build());
    // Two entries make 0 and 1 the valid steps. Entry 1 writes three variables, so code started by
    // a wrong offset would show up in them.
    flowData.block("cp01_lv00spt", FlowCodeWriter(2)
                                       .entry(0)
                                       .end()
                                       .entry(1)
                                       .add(FlowCodeWriter::kI32, "StepRuns", 1)
                                       .mov(FlowCodeWriter::kI32, "MissionSuccess", 1)
                                       .mov(FlowCodeWriter::kI32, "Counter", 7)
                                       .end()
                                       .build());
    stage.write(flowIndex, flowData, {});
    ASSERT_TRUE(stage.loadIndex());
    CFlowController flow(&stage.game, &stage.catalog, &stage.lists);
    load(flow);
    testing::internal::CaptureStdout();
    for (int round = 0; round < 2; ++round) {
        for (std::int32_t step = 2; step <= 12; ++step) {
            FlowTest::write<std::int32_t>(stage.store, "FlowStep", step);
            EXPECT_NO_THROW(flow.Update(1.0f)) << step;
            EXPECT_EQ(var("StepRuns"), 0) << step;
            EXPECT_EQ(var("MissionSuccess"), 0) << step;
            EXPECT_EQ(var("Counter"), 0) << step;
            // The bad step is left in the store as written, neither clamped nor reset.
            EXPECT_EQ(var("FlowStep"), step);
        }
    }
    const std::string out = testing::internal::GetCapturedStdout();
    // Steps 2 to 12 are 11 values, visited twice in 22 updates. Remembering just the last bad step
    // would log 22 lines, so the controller must remember each one it has reported.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 11) << out;
    FlowTest::write<std::int32_t>(stage.store, "FlowStep", 1);
    flow.Update(1.0f);
    EXPECT_EQ(var("StepRuns"), 1) << "the table's own steps still run";
}

TEST_F(FlowControllerTest, ReleasingTheScriptGivesItsArrivedFileBack) {
    stage.write(flowIndex, flowData, {});
    ASSERT_TRUE(stage.loadIndex());
    CFlowController flow(&stage.game, &stage.catalog, &stage.lists);
    load(flow);
    // SetUp's index ties the script cp01_lv00spt to the file stage01, so this is the entry that
    // the release must remove, while flow_data stays loaded.
    ASSERT_NE(stage.catalog.Find(CHashWrap("stage01")), nullptr);
    flow.ReleaseScript();
    EXPECT_EQ(stage.catalog.Find(CHashWrap("stage01")), nullptr);
    EXPECT_NE(stage.catalog.Find(CHashWrap("flow_data")), nullptr);
}
