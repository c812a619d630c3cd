#include "Xellib/Source/System/TTimerEvent.h"

#include "tests/support/RecordingTask.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

float g_step = 1.0f;
float fakeStep() {
    return g_step;
}

using Recipient = TestSupport::RecordingTask;

class TTimerEventTest : public ::testing::Test {
protected:
    void SetUp() override { g_step = 1.0f; }
    void TearDown() override {
        root.destroyChildren();
        root.setState(Xellib::Task::Finished);
    }
    // One update walk at the current fake frame step.
    void frame(float step) {
        g_step = step;
        root.updateTree();
    }
    Recipient root;
};

TEST_F(TTimerEventTest, PostEventAfterReportsOnceTheDelayHasPassed) {
    auto* timer = PostEventAfter(&root, 0.3f, 7);
    timer->timeSource = &fakeStep;
    EXPECT_EQ(timer->parent(), &root);
    EXPECT_EQ(timer->priority(), 16);
    EXPECT_EQ(root.firstChild(), timer);
    int frames = 0;
    while (root.events.empty() && frames < 100) {
        frame(1.0f);
        ++frames;
    }
    // 0.3 s at 1/60 s per frame; float sums may need one frame more.
    EXPECT_GE(frames, 18);
    EXPECT_LE(frames, 19);
    EXPECT_EQ(root.events, (std::vector<std::int32_t>{7}));
    EXPECT_EQ(timer->state(), Xellib::Task::Finished);
    frame(1.0f);
    EXPECT_EQ(root.events.size(), 1u);
}

TEST_F(TTimerEventTest, ZeroDelayPostsAtTheFirstAdvancingFrame) {
    auto* timer = PostEventAfter(&root, 0.0f, 3);
    timer->timeSource = &fakeStep;
    frame(0.0f);
    frame(0.0f);
    EXPECT_TRUE(root.events.empty());
    EXPECT_EQ(timer->state(), Xellib::Task::Running);
    frame(0.5f);
    EXPECT_EQ(root.events, (std::vector<std::int32_t>{3}));
}

TEST_F(TTimerEventTest, FrameStepIsCarriedOverBetweenFrames) {
    auto* timer = PostEventAfter(&root, 0.05f, 1);
    timer->timeSource = &fakeStep;
    frame(2.0f); // 0.0333 s
    EXPECT_TRUE(root.events.empty());
    EXPECT_NEAR(timer->ownElapsed, 2.0f / 60.0f, 1e-6f);
    frame(2.0f); // 0.0667 s
    EXPECT_EQ(root.events.size(), 1u);
    EXPECT_EQ(timer->ownElapsed, 0.05f);
}

TEST_F(TTimerEventTest, LaterSiblingsAreAppendedAfterExistingChildren) {
    auto* a = PostEventAfter(&root, 1.0f, 1);
    auto* b = PostEventAfter(&root, 1.0f, 2);
    EXPECT_EQ(root.firstChild(), a);
    EXPECT_EQ(a->nextSibling(), b);
}

TEST_F(TTimerEventTest, RepeatingTimerRunsItsCallableAndNeverFinishes) {
    int calls = 0;
    auto count = [&calls] { ++calls; };
    auto* timer = TTimerEvent<decltype(count)>::Create(count, 0.1f, true, nullptr, 0, false);
    timer->timeSource = &fakeStep;
    root.appendChild(timer);
    for (int i = 0; i < 60; ++i) {
        frame(1.0f);
    }
    EXPECT_GE(calls, 9);
    EXPECT_LE(calls, 10);
    EXPECT_EQ(timer->state(), Xellib::Task::Running);
    EXPECT_TRUE(root.events.empty());
}

TEST_F(TTimerEventTest, AParentFinishedFirstNeverHearsFromItsTimer) {
    Recipient* scene = new Recipient;
    root.appendChild(scene);
    auto* timer = PostEventAfter(scene, 0.05f, 9);
    timer->timeSource = &fakeStep;
    frame(1.0f);
    scene->killTree();
    frame(5.0f);
    EXPECT_TRUE(scene->events.empty());
}

} // namespace
