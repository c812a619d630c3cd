/*
 * Covers an amount moved towards a target at three levels: the bare stepping rule, a task in a
 * task tree, and a component that removes itself. Each step adds speed times the elapsed step to
 * the amount and settles on the target instead of passing it. The task and the component end on
 * arrival, and the task can also be ended early by an event.
 */
#include "Game/Presentation/TransAmount.h"

#include "Game/Presentation/FloatAmount.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "tests/support/RecordingTask.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CTransAmount, StepsTowardsTheTargetWithoutOvershooting) {
    struct Case {
        const char* what;
        float start;
        float speed;
        float target;
        bool towards;
        bool limited;
        std::vector<float> values; // after each step of 1
        // Going up, 0.5 + 0.25 would pass 0.6, so the step lands on 0.6 and arrives. A speed that
        // points away from the target also counts as arrived, with the value left alone. An amount
        // held at its limit of 1 does not arrive at a target of 2.
        bool arrived;
    } cases[] = {
        {"up", 0.0f, 0.25f, 0.6f, true, false, {0.25f, 0.5f, 0.6f}, true},
        {"down", 1.0f, -0.5f, 0.2f, true, false, {0.5f, 0.2f}, true},
        {"speed away from the target", 0.5f, -0.25f, 1.0f, true, false, {0.5f}, true},
        {"limits stop it first", 0.0f, 0.5f, 2.0f, true, true, {0.5f, 1.0f, 1.0f, 1.0f}, false},
        {"no target", 0.0f, 0.75f, 0.1f, false, false, {0.75f, 1.5f}, false},
        {"no speed", 0.3f, 0.0f, 1.0f, true, false, {0.3f}, false},
    };
    for (const Case& c : cases) {
        CFloatAmount amount;
        amount.Set(c.start, true, false);
        amount.limited = c.limited;
        // Set in every case but only obeyed when limited is true: the case without a target runs
        // on to 1.5.
        amount.max = 1.0f;
        CTransAmount tween(&amount, c.speed, c.target, c.towards);
        for (float expected : c.values) {
            tween.Step(1.0f);
            EXPECT_FLOAT_EQ(amount.Get(), expected) << c.what;
        }
        EXPECT_EQ(tween.arrived, c.arrived) << c.what;
    }
    CFloatAmount amount;
    CTransAmount stopped(&amount, 1.0f, 5.0f, true);
    stopped.stopped = true;
    stopped.Step(1.0f);
    EXPECT_EQ(amount.Get(), 0.0f);
}

// The time source lambdas read this on each call, so a test changes the length of the next step by
// assigning it between frames.
float g_step = 1.0f;

TEST(TTransAmount, MovesOnTheDisplayStepAndEndsOnArrivalOrItsStopEvent) {
    TestSupport::RecordingTask root;
    CFloatAmount amount;
    auto* task = new TTransAmount(&amount, 0.5f, 1.0f, true, true);
    task->timeSource = [] { return g_step; };
    root.appendChild(task);
    g_step = 0.0f; // no focus: stands still
    root.updateTree();
    EXPECT_EQ(amount.Get(), 0.0f);
    g_step = 1.0f;
    root.updateTree();
    EXPECT_EQ(amount.Get(), 0.5f);
    EXPECT_EQ(task->state(), Xellib::Task::Running);
    root.updateTree();
    EXPECT_EQ(amount.Get(), 1.0f);
    EXPECT_EQ(task->state(), Xellib::Task::Finished);
    // The task is finished, and its pointer is not used after this.
    root.reapTree();

    CEvent hub;
    auto* held = new TTransAmount(&amount, -0.25f, 0.0f, true, false);
    held->timeSource = [] { return g_step; };
    held->BindStopEvent(&hub, "StopTween");
    root.appendChild(held);
    root.updateTree();
    EXPECT_EQ(amount.Get(), 0.75f);
    // The event arrives between two updates. The next update ends the task without stepping, or
    // the amount would be 0.5.
    hub.Send(CHashWrap("StopTween"), nullptr);
    root.updateTree();
    EXPECT_EQ(amount.Get(), 0.75f); // finished without a further step
    EXPECT_EQ(held->state(), Xellib::Task::Finished);
    root.reapTree();
    hub.Send(CHashWrap("StopTween"), nullptr); // its handler went with it
}

TEST(CTransAmountComponent, DeletesItselfOnArrival) {
    XelEngine::ComponentManager manager;
    XelEngine::setComponentManager(&manager);
    CFloatAmount amount;
    auto* tween = XelEngine::createComponent<CTransAmountComponent>(true, &amount, 2.0f, 3.0f);
    tween->update(1.0f);
    EXPECT_EQ(amount.Get(), 2.0f);
    EXPECT_FALSE(manager.isDeleted(tween));
    tween->update(1.0f);
    EXPECT_EQ(amount.Get(), 3.0f);
    EXPECT_TRUE(manager.isDeleted(tween));
    EXPECT_FALSE(tween->isActive());
    // Arrival only queues the deletion, which is why the tween could still be asked about isActive
    // above. The queue is emptied while the manager is still installed.
    manager.deleteQueued();
    XelEngine::setComponentManager(nullptr);
}

} // namespace
