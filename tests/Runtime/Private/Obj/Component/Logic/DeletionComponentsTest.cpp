/*
 * Covers two components that get their parent deleted: TimeDelete after a countdown,
 * TargetDeadDelete when watched components die. Neither deletes at once; the parent is queued in
 * the manager and goes, with its children, when deleteQueued runs. That delay is what lets a test
 * still read the watcher after its condition has been met. TargetDeadDelete learns of a death
 * through a release callback placed on the target, so the tests also count those callbacks.
 */
#include "Runtime/Private/Obj/Component/Logic/TargetDeadDelete.h"
#include "Runtime/Private/Obj/Component/Logic/TimeDelete.h"

#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using XelEngine::Component::ComponentBase;
using XelEngine::Component::TargetDeadDelete;
using XelEngine::Component::TimeDelete;

class DeletionComponents : public EngineTest::EngineFixture {
protected:
    // The component has no parent, so it belongs to the caller, who deletes it directly or lets
    // the manager's queue do it.
    ComponentBase* bare() {
        ComponentBase* out = nullptr;
        XelEngine::createComponentBase(manager.get(), out, false);
        return out;
    }
};

TEST_F(DeletionComponents, TimeDeleteQueuesItsParentOnceTheTimeIsBelowZero) {
    struct Case {
        float time;
        int updateThatDeletes; // 0: never
    };
    // The time is checked before it is counted down, which costs one extra update. From 2.5 the
    // updates leave 1.5, 0.5 and -0.5, and the fourth finds it below zero. From 0 the first leaves
    // -1 and the second deletes. A negative start is refused and never fires.
    const Case cases[] = {{10.0f, 12}, {0.0f, 2}, {2.5f, 4}, {-1.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        ComponentBase* parent = bare();
        auto* timer = XelEngine::createComponent<TimeDelete>(true);
        parent->attachChild(timer);
        EXPECT_FALSE(timer->isArmed());
        EXPECT_FLOAT_EQ(timer->getRemainingTime(), -1.0f);
        EXPECT_EQ(timer->start(c.time), c.updateThatDeletes != 0);
        int deletedAt = 0;
        for (int update = 1; update <= 15 && deletedAt == 0; ++update) {
            timer->update(1.0f);
            if (manager->isDeleted(parent)) {
                deletedAt = update;
            }
        }
        EXPECT_EQ(deletedAt, c.updateThatDeletes);
        timer->update(1.0f); // asked again: still one deletion
        manager->deleteQueued();
        // Nothing was queued in this case, so the parent is still alive and has to be freed by
        // hand.
        if (c.updateThatDeletes == 0) {
            delete parent;
        }
    }
    EXPECT_TRUE(EngineTest::reports().empty());
}

TEST_F(DeletionComponents, TimeDeleteIsALogicComponent) {
    auto* timer = XelEngine::createComponent<TimeDelete>(true);
    EXPECT_EQ(timer->impl().classNames, (std::vector<std::string>{"TimeDelete", "ComponentBase"}));
    EXPECT_FALSE(timer->isRendered());
    timer->start(0.0f);
    timer->update(1.0f);
    timer->update(1.0f); // no parent: nothing to delete
    // Without a parent the timer does not fall back to queueing itself.
    EXPECT_FALSE(manager->isDeleted(timer));
    delete timer;
}

TEST_F(DeletionComponents, WatchAllWaitsForTheLastAndWatchAnyForTheFirst) {
    for (const bool all : {true, false}) {
        SCOPED_TRACE(all ? "all" : "any");
        ComponentBase* parent = bare();
        auto* watcher = XelEngine::createComponent<TargetDeadDelete>(true);
        parent->attachChild(watcher);
        std::vector<ComponentBase*> targets{bare(), bare(), bare()};
        for (ComponentBase* target : targets) {
            all ? watcher->watchAll(target) : watcher->watchAny(target);
            // Watching the same target again must add neither a second list entry nor a second
            // callback.
            all ? watcher->watchAll(target) : watcher->watchAny(target); // listed once
        }
        EXPECT_EQ((all ? watcher->allTargets() : watcher->anyTargets()).size(), 3u);
        EXPECT_EQ(targets[0]->impl().releaseCallbacks.size(), 1u);

        delete targets[0];
        EXPECT_EQ(manager->isDeleted(parent), !all);
        // In the "any" case the parent is already queued, yet the watcher lives on and keeps
        // shortening its list until deleteQueued.
        delete targets[1];
        EXPECT_EQ(manager->isDeleted(parent), !all);
        EXPECT_EQ((all ? watcher->allTargets() : watcher->anyTargets()).size(), 1u);
        delete targets[2];
        EXPECT_TRUE(manager->isDeleted(parent));
        manager->deleteQueued();
    }
}

TEST_F(DeletionComponents, ClearingAndDestructionDropTheRegistrations) {
    ComponentBase* parent = bare();
    auto* watcher = XelEngine::createComponent<TargetDeadDelete>(true);
    parent->attachChild(watcher);
    ComponentBase* both = bare();
    ComponentBase* onlyAny = bare();
    watcher->watchAny(both);
    watcher->watchAll(both);
    watcher->watchAny(onlyAny);
    // One callback serves both lists, so it may be removed only when the target is on neither.
    EXPECT_EQ(both->impl().releaseCallbacks.size(), 1u);

    watcher->clearAny();
    EXPECT_TRUE(watcher->anyTargets().empty());
    EXPECT_TRUE(onlyAny->impl().releaseCallbacks.empty());
    EXPECT_EQ(both->impl().releaseCallbacks.size(), 1u) << "still an all-target";

    watcher->watchAny(onlyAny);
    // The targets outlive the watcher here. A callback left on them would call into a destroyed
    // object when they are deleted below.
    delete parent; // the watcher goes with it
    EXPECT_TRUE(both->impl().releaseCallbacks.empty());
    EXPECT_TRUE(onlyAny->impl().releaseCallbacks.empty());
    delete onlyAny;
    delete both;
}

TEST_F(DeletionComponents, ATargetOnBothListsLeavesBothWhenItEnds) {
    ComponentBase* parent = bare();
    auto* watcher = XelEngine::createComponent<TargetDeadDelete>(true);
    parent->attachChild(watcher);
    ComponentBase* both = bare();
    ComponentBase* other = bare();
    watcher->watchAny(both);
    watcher->watchAll(both);
    watcher->watchAll(other);
    // This death satisfies the "any" list, although the "all" list still waits for the other
    // target.
    delete both;
    EXPECT_TRUE(manager->isDeleted(parent));
    EXPECT_TRUE(watcher->anyTargets().empty());
    EXPECT_EQ(watcher->allTargets(), (std::vector<ComponentBase*>{other}));
    manager->deleteQueued(); // the watcher's clean-up touches only live targets
    EXPECT_TRUE(other->impl().releaseCallbacks.empty());
    delete other;
}

} // namespace
