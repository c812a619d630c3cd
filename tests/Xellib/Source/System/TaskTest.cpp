#include "Xellib/Source/System/Task.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Framework.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Xellib::Task;

// Stands in for the asynchronous frame driver so the update walk leaves the synced state to the sync walk.
class AsyncFramework final : public Xellib::Framework {
public:
    AsyncFramework() {
        setAsynchronousFlags(1);
        setInstance(this);
    }
    void start(Task*) override {}
    void finish() override {}
    void frame() override {}
    bool isQuitRequested() override { return false; }
    int currentThreadKind() const override { return -1; }
};

// Records every call into a shared log; behaviour per operation is set by the test.
class Probe : public CTask {
public:
    Probe(std::string name, std::vector<std::string>& log) : _name(std::move(name)), _log(log) {}
    ~Probe() override { _log.push_back("~" + _name); }

    std::int32_t first() override {
        _log.push_back(_name + ".first");
        return onFirst ? onFirst(*this) : Running;
    }
    std::int32_t update() override {
        _log.push_back(_name + ".update");
        return onUpdate ? onUpdate(*this) : state();
    }
    void sync() override {
        _log.push_back(_name + ".sync");
        if (onSync) {
            onSync();
        }
    }
    void draw() override {
        _log.push_back(_name + ".draw");
        if (onDraw) {
            onDraw();
        }
    }
    std::int32_t event(std::int32_t argument) override {
        _log.push_back(_name + ".event(" + std::to_string(argument) + ")");
        return onEvent ? onEvent(*this, argument) : state();
    }
    std::int32_t takeOut() override {
        _log.push_back(_name + ".takeOut");
        return onTakeOut ? onTakeOut() : CTask::takeOut();
    }
    std::string shownScreen() const override { return screen; }
    bool reportsToParent() const override { return reports; }
    void childTakenOut(Task& child) override {
        _log.push_back(_name + ".childTakenOut(" + static_cast<Probe&>(child)._name + ")");
        if (onChildTakenOut) {
            onChildTakenOut(*this);
        } else {
            CTask::childTakenOut(child);
        }
    }

    std::function<std::int32_t(Probe&)> onFirst;
    std::function<std::int32_t(Probe&)> onUpdate;
    std::function<std::int32_t(Probe&, std::int32_t)> onEvent;
    std::function<void()> onSync;
    std::function<void()> onDraw;
    std::function<std::int32_t()> onTakeOut;
    std::function<void(Probe&)> onChildTakenOut;
    std::string screen;
    bool reports = false;

private:
    std::string _name;
    std::vector<std::string>& _log;
};

class TaskTree : public ::testing::Test {
protected:
    ~TaskTree() override {
        if (root != nullptr) {
            root->deleteSubtree();
        }
    }

    Probe* add(Task* parent, const char* name) {
        auto* task = new Probe(name, log);
        parent->appendChild(task);
        return task;
    }

    // One frame in the driver's order, on one thread.
    void frame() {
        root->updateTree();
        root->drawTree();
        root->syncTree();
        root->reapTree();
    }

    std::vector<std::string> take() { return std::exchange(log, {}); }

    std::vector<std::string> log;
    Probe* root = new Probe("root", log);
};

using Log = std::vector<std::string>;

TEST_F(TaskTree, NewTaskRunsFirstThenUpdateFromTheNextWalk) {
    Probe* a = add(root, "a");
    EXPECT_EQ(a->state(), Task::New);
    EXPECT_EQ(a->priority(), 16);
    EXPECT_EQ(a->parent(), root);

    root->updateTree();
    EXPECT_EQ(take(), (Log{"root.first", "a.first"}));
    EXPECT_EQ(a->state(), Task::Running);
    root->updateTree();
    EXPECT_EQ(take(), (Log{"root.update", "a.update"}));
}

TEST_F(TaskTree, BaseFirstKeepsTheTaskPendingAndItsChildrenAsleep) {
    auto* plain = new Task();
    root->appendChild(plain);
    Probe* below = add(plain, "below");
    root->updateTree();
    root->updateTree();
    EXPECT_EQ(plain->state(), Task::FirstPending);
    EXPECT_EQ(below->state(), Task::New);
}

TEST_F(TaskTree, ChildAttachedDuringFirstOrUpdateStartsInTheSameWalk) {
    Probe* a = add(root, "a");
    a->onFirst = [&](Probe& self) {
        add(&self, "made-in-first");
        return Task::Running;
    };
    a->onUpdate = [&](Probe& self) {
        add(&self, "made-in-update");
        return Task::Running;
    };
    root->updateTree();
    EXPECT_EQ(take(), (Log{"root.first", "a.first", "made-in-first.first"}));
    root->updateTree();
    EXPECT_EQ(take(), (Log{"root.update", "a.update", "made-in-first.update", "made-in-update.first"}));
}

TEST_F(TaskTree, IdleTaskSkipsUpdateButRunsChildrenAndEvents) {
    Probe* a = add(root, "a");
    add(a, "child");
    a->onFirst = [](Probe&) { return Task::Idle; };
    root->updateTree();
    take();
    a->postEvent(7);
    frame();
    EXPECT_EQ(take(), (Log{"root.update", "child.update", "a.event(7)", "root.draw", "child.draw",
                           "root.sync", "a.sync", "child.sync"}));
}

TEST_F(TaskTree, SuspendedAndFinishedSubtreesNeitherUpdateNorDraw) {
    Probe* a = add(root, "a");
    add(a, "a1");
    Probe* b = add(root, "b");
    add(b, "b1");
    frame();
    take();

    a->suspendTree(); // also suspends b, a following sibling
    EXPECT_EQ(b->state(), Task::Running | Task::Suspended);
    b->resumeTree();
    root->updateTree();
    root->syncTree();
    take();
    root->drawTree();
    EXPECT_EQ(take(), (Log{"root.draw", "b.draw", "b1.draw"}));

    a->resumeTree();
    b->setState(Task::Finished);
    root->updateTree();
    EXPECT_EQ(take(), (Log{"root.update", "a.update", "a1.update"}));
}

TEST_F(TaskTree, EventDeliveryRules) {
    Probe* a = add(root, "a");
    a->postEvent(1); // waits while the task is new and while first runs
    a->onFirst = [](Probe&) { return Task::FirstPending; };
    root->updateTree();
    EXPECT_TRUE(a->eventPending());
    a->onFirst = nullptr;
    root->updateTree();
    EXPECT_EQ(take(), (Log{"root.first", "a.first", "root.update", "a.first", "a.event(1)"}));

    a->postEvent(2);
    a->postEvent(3);
    root->updateTree();
    root->updateTree();
    EXPECT_EQ(take(), (Log{"root.update", "a.update", "a.event(3)", "root.update", "a.update"}));

    a->onEvent = [](Probe& self, std::int32_t argument) {
        self.postEvent(argument + 1);
        return Task::Running;
    };
    a->postEvent(10);
    root->updateTree();
    EXPECT_FALSE(a->eventPending());

    a->suspendTree();
    a->postEvent(20);
    root->updateTree();
    EXPECT_TRUE(a->eventPending());
    a->resumeTree();
    take();
    root->updateTree();
    EXPECT_EQ(take(), (Log{"root.update", "a.update", "a.event(20)"}));
}

TEST_F(TaskTree, EventResultBecomesTheState) {
    Probe* a = add(root, "a");
    a->onEvent = [](Probe&, std::int32_t argument) { return argument; };
    root->updateTree();
    a->postEvent(Task::Finished);
    root->updateTree();
    EXPECT_EQ(a->state(), Task::Finished);
}

TEST_F(TaskTree, DrawFollowsTheSyncedStateNotTheLiveOne) {
    AsyncFramework framework;
    Probe* a = add(root, "a");
    add(a, "a1");
    frame();
    take();

    a->onUpdate = [](Probe&) { return Task::Finished; };
    root->updateTree();
    root->drawTree(); // still drawn: the sync walk has not copied the 4 yet
    root->syncTree();
    EXPECT_EQ(take(), (Log{"root.update", "a.update", "root.draw", "a.draw", "a1.draw", "root.sync", "a.sync",
                           "a1.sync"}));
    root->drawTree();
    EXPECT_EQ(take(), (Log{"root.draw"}));
    root->reapTree();
    EXPECT_EQ(take(), (Log{"~a1", "~a"}));
    EXPECT_EQ(root->firstChild(), nullptr);
}

TEST_F(TaskTree, WithoutDriverTheUpdateWalkCopiesStatesAfterLaterSiblingsRan) {
    Probe* a = add(root, "a");
    Probe* b = add(root, "b");
    frame();
    take();

    b->onUpdate = [a](Probe& self) {
        a->setState(Task::Finished);
        return self.state();
    };
    root->updateTree();
    EXPECT_EQ(a->asynchronous(), 0);
    EXPECT_EQ(a->syncedState(), Task::Finished);
    take();
    root->drawTree();
    EXPECT_EQ(take(), (Log{"root.draw", "b.draw"}));
}

TEST_F(TaskTree, NewTaskIsNotDrawnBeforeItsFirstSync) {
    AsyncFramework framework;
    frame();
    take();
    add(root, "late");
    root->updateTree();
    root->drawTree();
    EXPECT_EQ(take(), (Log{"root.update", "late.first", "root.draw"}));
    EXPECT_EQ(root->firstChild()->asynchronous(), 1);
}

TEST_F(TaskTree, ReapDeletesChildrenBeforeParentsAndLaterSiblingsFirst) {
    Probe* a = add(root, "a");
    add(a, "a1");
    Probe* a2 = add(a, "a2");
    Probe* b = add(root, "b");
    Probe* c = add(root, "c");
    add(c, "c1");
    frame();
    take();

    a2->setState(Task::Finished);
    b->setState(Task::Finished);
    c->setState(Task::Finished);
    a2->appendChild(new Probe("a2-running-child", log));
    root->reapTree();
    EXPECT_EQ(take(), (Log{"~a2-running-child", "~a2", "~c1", "~c", "~b"}));
    EXPECT_EQ(root->firstChild(), a);
    EXPECT_EQ(a->nextSibling(), nullptr);
    EXPECT_EQ(a->firstChild()->nextSibling(), nullptr);
}

TEST_F(TaskTree, KillTreeFinishesTheTaskItsSubtreeAndLaterSiblings) {
    Probe* a = add(root, "a");
    Probe* b = add(root, "b");
    Probe* b1 = add(b, "b1");
    Probe* c = add(root, "c");
    frame();

    b->killTree();
    EXPECT_EQ(a->state(), Task::Running);
    for (Task* t : {static_cast<Task*>(b), static_cast<Task*>(b1), static_cast<Task*>(c)}) {
        EXPECT_EQ(t->state(), Task::Finished);
    }
    take();
    root->firstChild()->killTree();
    frame();
    EXPECT_EQ(root->firstChild(), nullptr);
    EXPECT_EQ(take(), (Log{"root.update", "root.draw", "root.sync", "a.sync", "b.sync", "b1.sync", "c.sync",
                           "~b1", "~c", "~b", "~a"}));
}

TEST_F(TaskTree, DestroyChildrenDeletesTheChildListAndUnlinksTheTask) {
    Probe* a = add(root, "a");
    Probe* b = add(root, "b");
    add(b, "b1");
    Probe* b2 = add(b, "b2");
    add(b2, "b2x");
    Probe* c = add(root, "c");

    b->destroyChildren();
    EXPECT_EQ(take(), (Log{"~b2x", "~b2", "~b1"}));
    EXPECT_EQ(b->firstChild(), nullptr);
    EXPECT_EQ(a->nextSibling(), c);
    delete b;

    a->destroyChildren(); // the first child leaves the list too
    EXPECT_EQ(root->firstChild(), c);
    delete a;
    take();
    root->destroyChildren();
    EXPECT_EQ(take(), (Log{"~c"}));
}

// A later sibling's children go before an earlier sibling's: a scene stopping its sound as it goes
// still finds the track the engine's audio task made earlier.
TEST_F(TaskTree, ALaterSiblingsChildrenGoBeforeAnEarlierSiblings) {
    Probe* engine = add(root, "engine");
    add(engine, "tracks");
    Probe* scenes = add(root, "scenes");
    add(scenes, "scene");
    root->destroyChildren();
    EXPECT_EQ(take(), (Log{"~scene", "~tracks", "~scenes", "~engine"}));
}

// Deleting a chain of siblings deletes every child list first and the siblings last to first: a
// sibling's destructor that hands an earlier sibling a child (a release queued on a memory task) finds
// that sibling's list empty, not the freed children, and the earlier sibling's own teardown ends it.
TEST_F(TaskTree, ASiblingDeletedWithTheChainMayHandAnEarlierOneAChild) {
    struct Keeper : Probe {
        using Probe::Probe;
        ~Keeper() override {
            if (Task* late = firstChild()) {
                late->deleteSubtree();
            }
        }
    };
    struct Leaver : Probe {
        Leaver(std::vector<std::string>& log, Task* heir) : Probe("b", log), heir(heir), log(log) {}
        ~Leaver() override { heir->appendChild(new Probe("late", log)); }
        Task* heir;
        std::vector<std::string>& log;
    };
    auto* a = new Keeper("a", log);
    root->appendChild(a);
    add(a, "a1");
    root->appendChild(new Leaver(log, a));
    root->destroyChildren();
    EXPECT_EQ(take(), (Log{"~a1", "~b", "~late", "~a"}));
}

// The frame driver keeps its record of the tree while this count stands still, so every change of
// shape must move it and a frame that changes nothing must not.
TEST_F(TaskTree, LinkChangesMoveWithEveryChangeOfShapeAndOnlyThen) {
    Probe* a = add(root, "a");
    Probe* b = add(a, "b");
    add(b, "b1");
    frame();
    frame();
    take();
    const auto unchangedBy = [&](const char* what, const std::function<void()>& step) {
        SCOPED_TRACE(what);
        const std::uint64_t before = Task::linkChanges();
        step();
        EXPECT_EQ(Task::linkChanges(), before);
    };
    const auto movedBy = [&](const char* what, const std::function<void()>& step) {
        SCOPED_TRACE(what);
        const std::uint64_t before = Task::linkChanges();
        step();
        EXPECT_NE(Task::linkChanges(), before);
    };
    unchangedBy("a frame of running tasks", [&] { frame(); });
    unchangedBy("suspend and resume", [&] {
        a->suspendTree();
        frame();
        a->resumeTree();
    });
    movedBy("append", [&] { add(root, "c"); });
    movedBy("reap of a finished task", [&] {
        b->setState(Task::Finished);
        frame();
    });
    unchangedBy("the frame after the reap", [&] { frame(); });
    movedBy("destroy children", [&] { a->destroyChildren(); });
    delete a;
    movedBy("delete", [&] { delete new Probe("d", log); });
}

// Tasks of every slot size and beyond keep their own bytes, start on a cache line when they come from
// the slots, and can be made and deleted from two threads at once.
template <std::size_t kPayload> class SizedTask final : public Task {
public:
    explicit SizedTask(unsigned char mark) { std::memset(_payload, mark, kPayload); }
    bool intact(unsigned char mark) const {
        return std::all_of(std::begin(_payload), std::end(_payload),
                           [&](unsigned char b) { return b == mark; });
    }

private:
    unsigned char _payload[kPayload];
};

struct SizedTasks {
    void make(unsigned char mark) {
        bare.push_back(new Task());
        bare.back()->setState(mark);
        small.push_back(new SizedTask<1>(mark));
        line.push_back(new SizedTask<64>(mark));
        middle.push_back(new SizedTask<300>(mark));
        largest.push_back(new SizedTask<512 - sizeof(Task)>(mark));
        large.push_back(new SizedTask<600>(mark));
    }
    template <typename T> static bool check(const std::vector<T*>& tasks, unsigned char mark, bool slotted) {
        return std::all_of(tasks.begin(), tasks.end(), [&](const T* t) {
            return t->intact(mark) && (!slotted || reinterpret_cast<std::uintptr_t>(t) % 64 == 0);
        });
    }
    bool intact(unsigned char mark) const {
        const bool bareIntact = std::all_of(bare.begin(), bare.end(), [&](const Task* t) {
            return t->state() == mark && t->firstChild() == nullptr &&
                   reinterpret_cast<std::uintptr_t>(t) % 64 == 0;
        });
        return bareIntact && check(small, mark, true) && check(line, mark, true) &&
               check(middle, mark, true) && check(largest, mark, true) && check(large, mark, false);
    }
    void drop() {
        const auto deleteAll = [](auto& tasks) {
            for (auto* t : tasks) {
                delete t;
            }
            tasks.clear();
        };
        deleteAll(bare);
        deleteAll(small);
        deleteAll(line);
        deleteAll(middle);
        deleteAll(largest);
        deleteAll(large);
    }
    std::vector<Task*> bare;
    std::vector<SizedTask<1>*> small;
    std::vector<SizedTask<64>*> line;
    std::vector<SizedTask<300>*> middle;
    std::vector<SizedTask<512 - sizeof(Task)>*> largest;
    std::vector<SizedTask<600>*> large;
};

TEST(TaskSlots, TasksOfEverySizeKeepTheirBytesAcrossThreads) {
    constexpr int kRounds = 50;
    constexpr int kPerRound = 40;
    const auto churn = [](unsigned char mark) {
        bool ok = true;
        SizedTasks kept;
        for (int round = 0; round < kRounds; ++round) {
            SizedTasks passing;
            for (int i = 0; i < kPerRound; ++i) {
                passing.make(mark);
                kept.make(mark);
            }
            ok = ok && passing.intact(mark);
            passing.drop();
        }
        ok = ok && kept.intact(mark);
        kept.drop();
        return ok;
    };
    bool otherOk = false;
    std::thread other([&] { otherOk = churn(0x5A); });
    const bool ok = churn(0xA5);
    other.join();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(otherOk);
}

} // namespace

namespace {

// The net's lines on the error channel while the body runs.
template <typename Body> std::string errorLines(Body&& body) {
    Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}

[[noreturn]] void throwMissingKey() {
    throw std::out_of_range("invalid unordered_map<K, T> key");
}

// A throw out of first, update or event ends that task and its subtree in order with one line naming
// the task, its screen and the message; its siblings run on in the same walk and afterwards.
TEST_F(TaskTree, AThrowOutOfATaskUpdateSideTakesOutThatTaskAlone) {
    enum class Where { First, Update, Event };
    for (const Where where : {Where::First, Where::Update, Where::Event}) {
        SCOPED_TRACE(static_cast<int>(where));
        Probe* a = add(root, "a");
        Probe* b = add(root, "b");
        add(b, "b1");
        Probe* c = add(root, "c");
        b->screen = "GameMode";
        const auto thrower = [](Probe&) -> std::int32_t { throwMissingKey(); };
        if (where == Where::First) {
            b->onFirst = thrower;
        } else {
            frame();
            if (where == Where::Update) {
                b->onUpdate = thrower;
            } else {
                b->onEvent = [](Probe&, std::int32_t) -> std::int32_t { throwMissingKey(); };
                b->postEvent(3);
            }
        }
        take();
        const std::string lines = errorLines([&] { frame(); });
        EXPECT_NE(lines.find("task (anonymous namespace)::Probe (screen \"GameMode\") taken out: invalid "
                             "unordered_map<K, T> key"),
                  std::string::npos)
            << lines;
        const Log seen = take();
        EXPECT_NE(std::find(seen.begin(), seen.end(), "b.takeOut"), seen.end());
        EXPECT_NE(std::find(seen.begin(), seen.end(), "~b1"), seen.end()) << "the subtree goes with it";
        EXPECT_NE(std::find(seen.begin(), seen.end(), "~b"), seen.end());
        EXPECT_NE(std::find(seen.begin(), seen.end(), where == Where::First ? "c.first" : "c.update"),
                  seen.end())
            << "the later sibling runs in the same walk";
        EXPECT_EQ(a->nextSibling(), c);
        frame();
        EXPECT_EQ(take(), (Log{"root.update", "a.update", "c.update", "root.draw", "a.draw", "c.draw",
                               "root.sync", "a.sync", "c.sync"}));
        a->killTree();
        frame();
        take();
    }
}

// A task whose parent waits for its report tells the parent when the net takes it out; a parent that
// takes the news up answers its wait in the same walk, one that does not is taken out after its
// children and tells its own parent in turn. A child nobody waits for tells no one.
TEST_F(TaskTree, ATakenOutTaskThatReportsTellsItsParent) {
    Probe* waiter = add(root, "waiter");
    Probe* loader = add(waiter, "loader");
    Probe* middle = add(root, "middle");
    Probe* request = add(middle, "request");
    Probe* quietParent = add(root, "quietParent");
    Probe* quiet = add(quietParent, "quiet");
    loader->reports = true;
    request->reports = true;
    middle->reports = true;
    waiter->onChildTakenOut = [](Probe& self) { self.postEvent(-1); };
    root->onChildTakenOut = [](Probe&) {};
    frame();
    const auto thrower = [](Probe&) -> std::int32_t { throwMissingKey(); };
    loader->onUpdate = thrower;
    request->onUpdate = thrower;
    quiet->onUpdate = thrower;
    take();
    const std::string lines = errorLines([&] { root->updateTree(); });
    const Log seen = take();
    const auto at = [&seen](const char* entry) { return std::find(seen.begin(), seen.end(), entry); };
    ASSERT_NE(at("waiter.childTakenOut(loader)"), seen.end());
    EXPECT_LT(at("waiter.childTakenOut(loader)"), at("waiter.event(-1)")) << "answered in the same walk";
    EXPECT_EQ(waiter->state(), Task::Running);
    ASSERT_NE(at("middle.childTakenOut(request)"), seen.end());
    EXPECT_LT(at("middle.childTakenOut(request)"), at("middle.takeOut"));
    EXPECT_NE(at("root.childTakenOut(middle)"), seen.end()) << "the news climbs to a task that acts on it";
    EXPECT_EQ(middle->state(), Task::Finished);
    EXPECT_EQ(root->state(), Task::Running);
    EXPECT_EQ(quietParent->state(), Task::Running);
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                            [](const std::string& e) {
                                return e.find("quietParent.") == 0 && e != "quietParent.update";
                            }),
              0);
    EXPECT_NE(lines.find("taken out: its child (anonymous namespace)::Probe was taken out"),
              std::string::npos)
        << lines;
}

// A throw out of sync or draw keeps the task from drawing; the next update visit logs it and takes the
// task out. A take-out may keep the task running; one that throws finishes it.
TEST_F(TaskTree, AThrowOutOfSyncOrDrawIsAnsweredAtTheNextUpdateVisit) {
    Probe* drawer = add(root, "drawer");
    Probe* syncer = add(root, "syncer");
    Probe* kept = add(root, "kept");
    frame();
    drawer->onDraw = [] { throwMissingKey(); };
    syncer->onSync = [] { throw std::runtime_error("sync broke"); };
    kept->onDraw = [] { throw std::runtime_error("drawn badly"); };
    kept->onTakeOut = [kept] {
        kept->onDraw = nullptr;
        return Task::Running;
    };
    take();
    root->drawTree();
    root->syncTree();
    EXPECT_EQ(take(), (Log{"root.draw", "drawer.draw", "syncer.draw", "kept.draw", "root.sync", "drawer.sync",
                           "syncer.sync", "kept.sync"}));
    root->drawTree();
    EXPECT_EQ(take(), (Log{"root.draw"})) << "not drawn until answered";

    const std::string lines = errorLines([&] { root->updateTree(); });
    EXPECT_NE(lines.find("Probe taken out: invalid unordered_map<K, T> key (out of its draw)"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("Probe taken out: sync broke (out of its sync)"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Probe taken out: drawn badly (out of its draw)"), std::string::npos) << lines;
    EXPECT_EQ(take(), (Log{"root.update", "drawer.takeOut", "syncer.takeOut", "kept.takeOut"}));
    EXPECT_EQ(drawer->state(), Task::Finished);
    EXPECT_EQ(syncer->state(), Task::Finished);
    EXPECT_EQ(kept->state(), Task::Running);
    root->syncTree();
    root->reapTree();
    take();
    frame();
    EXPECT_EQ(take(),
              (Log{"root.update", "kept.update", "root.draw", "kept.draw", "root.sync", "kept.sync"}));

    kept->onUpdate = [](Probe&) -> std::int32_t { throwMissingKey(); };
    kept->onTakeOut = []() -> std::int32_t { throw std::runtime_error("cannot close"); };
    const std::string second = errorLines([&] { frame(); });
    EXPECT_NE(second.find("finished, its take-out threw: cannot close"), std::string::npos) << second;
    EXPECT_EQ(root->firstChild(), nullptr);
}

} // namespace
