#include "Xellib/Source/System/WaitBell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Xellib::WaitBell;

TEST(WaitBell, ARingBeforeTheWaitIsNotLost) {
    WaitBell bell;
    const std::uint32_t seen = bell.read();
    bell.ring();
    bell.waitPast(seen); // returns at once
    EXPECT_NE(bell.read(), seen);
}

// Two threads hand a token back and forth, each sleeping on its own bell between turns; a lost
// wake-up would hang the test. Without a spin every wait that finds nothing goes to sleep.
void handOffBackAndForth(int spins, std::chrono::microseconds yieldFor = std::chrono::microseconds{0}) {
    constexpr int kRounds = 20000;
    WaitBell toWorker(spins, yieldFor);
    WaitBell toOwner(spins);
    std::atomic<int> token{0};
    std::thread worker([&] {
        for (int round = 0; round < kRounds; ++round) {
            for (;;) {
                const std::uint32_t seen = toWorker.read();
                if (token.load(std::memory_order_acquire) == 2 * round + 1) {
                    break;
                }
                toWorker.waitPast(seen);
            }
            token.store(2 * round + 2, std::memory_order_release);
            toOwner.ring();
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        token.store(2 * round + 1, std::memory_order_release);
        toWorker.ring();
        for (;;) {
            const std::uint32_t seen = toOwner.read();
            if (token.load(std::memory_order_acquire) == 2 * round + 2) {
                break;
            }
            toOwner.waitPast(seen);
        }
    }
    worker.join();
    EXPECT_EQ(token.load(), 2 * kRounds);
}

TEST(WaitBell, AHandOffBackAndForthNeverLosesAWakeUp) {
    for (const int spins : {WaitBell::kDefaultSpins, 0}) {
        SCOPED_TRACE(spins);
        handOffBackAndForth(spins);
    }
    // A worker that yields before it sleeps: mostly it finds the token while yielding.
    handOffBackAndForth(0, std::chrono::microseconds{50});
}

// Also for waiters that yield first: once their time is up they sleep like the others.
void oneRingWakesEverySleeper(std::chrono::microseconds yieldFor) {
    constexpr int kWaiters = 3;
    WaitBell bell(0, yieldFor);
    const std::uint32_t seen = bell.read();
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&] {
            bell.waitPast(seen);
            woken.fetch_add(1);
        });
    }
    // Let them fall asleep; a ring before that is not lost either.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    bell.ring();
    for (std::thread& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(woken.load(), kWaiters);
}

TEST(WaitBell, OneRingWakesEverySleeper) {
    for (const auto yieldFor : {std::chrono::microseconds{0}, std::chrono::microseconds{1000}}) {
        SCOPED_TRACE(yieldFor.count());
        oneRingWakesEverySleeper(yieldFor);
    }
}

// A yield that came back a time slice late (another program had the core) stops yielding for a
// while; prompt ones do not.
TEST(YieldGate, ALateYieldStopsYieldingForAWhile) {
    using Xellib::YieldGate;
    const YieldGate::Clock::time_point start = YieldGate::Clock::now();
    EXPECT_TRUE(YieldGate::isOpen(start));
    YieldGate::noteYield(start, start + YieldGate::kLateYield / 2);
    EXPECT_TRUE(YieldGate::isOpen(start + YieldGate::kLateYield));
    const YieldGate::Clock::time_point late = start + YieldGate::kLateYield * 3;
    YieldGate::noteYield(start, late);
    EXPECT_FALSE(YieldGate::isOpen(late));
    EXPECT_FALSE(YieldGate::isOpen(late + YieldGate::kClosedFor / 2));
    EXPECT_TRUE(YieldGate::isOpen(late + YieldGate::kClosedFor));
    // While closed a waiter does not yield at all: it only looks once.
    int looks = 0;
    EXPECT_FALSE(YieldGate::yieldUntil(std::chrono::microseconds{500}, [&looks] {
        ++looks;
        return false;
    }));
    EXPECT_EQ(looks, 1);
}

// A burst of rings right after the one that woke a sleeper (the sleeper still on its way back to a
// core) wakes nobody again: only the first ring enters the kernel.
TEST(WaitBell, RingsWhileTheWokenSleeperIsOnItsWayBackStayOutOfTheKernel) {
    WaitBell bell(0);
    const std::uint32_t seen = bell.read();
    std::thread waiter([&] { bell.waitPast(seen); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int ring = 0; ring < 100; ++ring) {
        bell.ring();
    }
    waiter.join();
    // One wake when the waiter was asleep by the first ring; none when a loaded machine had not yet
    // put it to sleep (it then saw the count move without sleeping).
    const std::uint32_t wakes = bell.wakeCount();
    EXPECT_LE(wakes, 1u);
    // Nobody sleeps now: later rings stay out of the kernel too.
    bell.ring();
    EXPECT_EQ(bell.wakeCount(), wakes);
}

} // namespace
