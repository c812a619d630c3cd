#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Xellib {

// A node of the task tree. State map: 0 new -> 1 first pending -> 2 running / 3 idle -> 4 finished;
// bit 0x10 freezes a task and its subtree.
//
// Threads: updateTree, killTree, suspendTree, resumeTree and appendChild on the Update thread (or
// whichever single thread drives the tree); drawTree on the main thread beside the update walk;
// syncTree on the Sync thread alone; reapTree, destroyChildren and deleteSubtree on the main thread
// while no walk runs. postEvent from any thread.
//
// The walks are the frame's net: a throw out of one task's operation ends that task (takeOut), never
// the program, and the other tasks go on. The update walk catches first, update and event, logs one
// line (the task, the screen it shows, the message) and takes the task out at once; a throw out of
// sync or draw is caught there, keeps the task from drawing, and is logged and answered the same way
// at the task's next update visit, so a task's state stays the Update thread's. A task taken out whose
// parent waits for its report tells the parent (childTakenOut) rather than leave it waiting.
class Task {
public:
    enum State : std::int32_t {
        New = 0,
        FirstPending = 1,
        Running = 2,
        Idle = 3,
        Finished = 4,
        Suspended = 0x10,
    };

    Task() = default;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    // Neither unlinks the task nor touches its children: the tree walks own that.
    virtual ~Task();

    // Tasks of up to 512 bytes live in slots of their own, a cache line apart, so each walk after the
    // frame's gap fetches one dense run of lines instead of lines scattered over the heap; larger ones
    // come from the heap. Any thread.
    static void* operator new(std::size_t size);
    static void operator delete(void* task, std::size_t size) noexcept;

    virtual std::int32_t first();
    virtual std::int32_t update();
    virtual void sync();
    virtual void draw();
    virtual std::int32_t event(std::int32_t argument);
    // Only the last event posted before the next update visit is delivered.
    virtual void postEvent(std::int32_t argument);
    // What a caught throw leaves of the task: the state it takes. The default finishes it, and its
    // subtree goes with it. A take-out that throws in turn finishes the task. Update thread.
    virtual std::int32_t takeOut();
    // The screen the task shows, named on the net's line; empty for none. Update thread.
    virtual std::string shownScreen() const;
    // Whether the parent waits for a report this task posts when it ends, one its take-out does not
    // send. Such a task taken out tells its parent instead (childTakenOut), so no wait outlives it.
    virtual bool reportsToParent() const;
    // A child that reports to this task was taken out before its report. The default takes this task
    // out in turn once its children have run, so the news climbs to a task that can act on it; a task
    // that can carry on overrides it (answers the wait as failed). Update thread, inside the walk.
    virtual void childTakenOut(Task& child);

    // Takes ownership of child and appends it to the end of the child list.
    void appendChild(Task* child);

    void updateTree();
    void drawTree();
    void syncTree();
    void reapTree();
    void killTree();
    void suspendTree();
    void resumeTree();
    void destroyChildren();
    void deleteSubtree();

    std::int32_t state() const { return _state.load(std::memory_order_relaxed); }
    void setState(std::int32_t state) { _state.store(state, std::memory_order_relaxed); }
    std::int32_t syncedState() const { return _syncedState.load(std::memory_order_relaxed); }
    bool eventPending() const { return _eventPending.load(std::memory_order_acquire); }
    std::int32_t eventArgument() const { return _eventArgument.load(std::memory_order_relaxed); }
    std::int32_t priority() const { return _priority; }
    std::int32_t asynchronous() const { return _asynchronous; }
    Task* firstChild() const { return _firstChild.load(std::memory_order_acquire); }
    Task* nextSibling() const { return _nextSibling.load(std::memory_order_acquire); }
    Task* parent() const { return _parent; }

    // Moves whenever a task is appended, unlinked or deleted anywhere, so a reader can tell that a
    // tree it looked at still has the same shape. Any thread; the walks' hand-offs order it.
    static std::uint64_t linkChanges();

private:
    void updateOne();
    void setStateBits(std::int32_t set, std::int32_t clear);
    // Runs one of the task's own update-side operations under the net: its result, or the state the
    // take-out leaves.
    template <typename Operation> std::int32_t guarded(Operation&& operation);
    std::int32_t caught(const std::string& message);
    // caught, then the report to the parent when the task ended without one.
    std::int32_t caughtAndReported(const std::string& message);
    // A throw out of sync (Sync thread) or draw (main thread): kept for the next update visit.
    void caughtOffUpdate(const char* operation, const char* message);

    std::atomic<std::int32_t> _state{New};
    // Written by the update walk, read by the draw walk on another thread.
    std::atomic<std::int32_t> _syncedState{New};
    std::atomic<bool> _eventPending{false};
    // Set by the sync or draw walk that caught a throw out of this task; the update walk answers it.
    std::atomic<bool> _thrownOffUpdate{false};
    // A reporting child was taken out and this task did not take it up: it is taken out after its
    // children's walk. Update thread.
    std::string _childTakenOut;
    std::atomic<std::int32_t> _eventArgument{0};
    std::int32_t _priority = 0;
    // Links change only by appending (published with release) and in the reap walk, so the draw
    // walk can follow them while the update walk appends.
    std::atomic<Task*> _firstChild{nullptr};
    std::atomic<Task*> _nextSibling{nullptr};
    Task* _parent = nullptr;
    std::int32_t _asynchronous = 0;
};

} // namespace Xellib
