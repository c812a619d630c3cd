#include "Xellib/Source/System/WaitBell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
// wake-up would hang the test.
TEST(WaitBell, AHandOffBackAndForthNeverLosesAWakeUp) {
    constexpr int kRounds = 20000;
    WaitBell toWorker;
    WaitBell toOwner;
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

} // namespace
