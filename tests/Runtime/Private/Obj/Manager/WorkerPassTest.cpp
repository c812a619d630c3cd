#include "Runtime/Private/Obj/Manager/WorkerPass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using XelEngine::WorkerBell;
using XelEngine::WorkerPass;

// A worker resting in its pass on its own thread: it has walked `walked` roots and looks for more
// through `found`. rest() tells whether the pass was still the worker's when it woke.
class RestingWorker {
public:
    RestingWorker(WorkerPass& pass, WorkerBell& bell, std::size_t walked) : _pass(pass), _bell(bell) {
        _pass.open();
        EXPECT_TRUE(_pass.take());
        _pass.setWalked(walked);
        const std::uint32_t seen = _bell.bell.read();
        _thread = std::thread([this, seen] {
            _kept = _pass.rest(_bell, seen, [this] { return found.load(); });
            _woke = true;
        });
        while (_pass.state() != WorkerPass::Resting) {
            std::this_thread::yield();
        }
    }
    ~RestingWorker() { wake(); }
    // Rings until the worker is back: the ring may come before it sleeps.
    bool wake() {
        while (!_woke.load()) {
            _bell.bell.ring();
            std::this_thread::yield();
        }
        if (_thread.joinable()) {
            _thread.join();
        }
        return _kept;
    }

    std::atomic<bool> found{false};

private:
    WorkerPass& _pass;
    WorkerBell& _bell;
    std::thread _thread;
    std::atomic<bool> _woke{false};
    bool _kept = false;
};

TEST(WorkerPass, TheWaiterClosesAPassOnlyWhileItsWorkerHasNothingToWalk) {
    struct Case {
        const char* name;
        bool taken;
        std::size_t walked;
        std::size_t queued;
        bool closed;
    };
    const Case cases[] = {
        {"never taken, nothing queued", false, 0, 0, true},
        {"never taken, roots queued", false, 0, 3, false},
        {"walking", true, 0, 3, false},
        {"walking with every root walked", true, 3, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerPass pass;
        pass.open();
        if (c.taken) {
            ASSERT_TRUE(pass.take());
            pass.setWalked(c.walked);
        }
        EXPECT_EQ(pass.closeIdle(c.queued), c.closed);
        EXPECT_EQ(pass.state(), c.closed  ? WorkerPass::Closed
                                : c.taken ? WorkerPass::Walking
                                          : WorkerPass::Open);
        // A pass the waiter closed is no longer there to take.
        EXPECT_EQ(pass.take(), !c.closed && !c.taken);
    }
}

TEST(WorkerPass, AWorkerRestingWithEverythingWalkedLosesItsPassToTheWaiter) {
    WorkerPass pass;
    WorkerBell bell;
    {
        RestingWorker worker(pass, bell, 3);
        EXPECT_FALSE(pass.closeIdle(4)) << "a root still to walk";
        EXPECT_TRUE(pass.closeIdle(3));
        EXPECT_EQ(pass.state(), WorkerPass::Closed);
        EXPECT_FALSE(worker.wake()) << "woken later, the worker leaves the queue alone";
    }
    // The next frame's pass is a new one, and the worker's old rest does not take it.
    pass.open();
    EXPECT_EQ(pass.state(), WorkerPass::Open);
    EXPECT_EQ(pass.passesTaken(), 1u);
}

TEST(WorkerPass, AWorkerWokenForMoreKeepsItsPass) {
    WorkerPass pass;
    WorkerBell bell;
    RestingWorker worker(pass, bell, 2);
    worker.found = true;
    EXPECT_TRUE(worker.wake());
    EXPECT_EQ(pass.state(), WorkerPass::Walking);
    EXPECT_FALSE(pass.closeIdle(2)) << "walking again: only the worker ends it now";
    pass.close();
    EXPECT_EQ(pass.state(), WorkerPass::Closed);
    EXPECT_EQ(pass.walked(), 0u);
}

} // namespace
