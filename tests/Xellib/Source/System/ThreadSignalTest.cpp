#include "Xellib/Source/System/ThreadSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(ThreadSignal, WakesOnlyTheWaitersOfAStoredBit) {
    ThreadSignal signal;
    std::atomic<int> passedA{0};
    std::atomic<int> passedB{0};
    std::thread a([&] {
        signal.wait(1);
        passedA = 1;
    });
    std::thread b([&] {
        signal.wait(2);
        passedB = 1;
        signal.store(4);
        signal.notify();
    });

    signal.store(2);
    signal.notify();
    signal.wait(4);
    EXPECT_EQ(passedB.load(), 1);
    EXPECT_EQ(passedA.load(), 0); // the word never held bit 1 so far

    signal.store(1 | 2);
    signal.notify();
    a.join();
    b.join();
    EXPECT_EQ(passedA.load(), 1);
}

TEST(ThreadSignal, HandsWorkBackAndForthWithoutLosingAWakeUp) {
    ThreadSignal signal;
    int counter = 0;
    std::thread worker([&] {
        for (int i = 0; i < 2000; ++i) {
            signal.wait(1);
            ++counter;
            signal.store(4);
            signal.notify();
        }
    });
    for (int i = 0; i < 2000; ++i) {
        signal.store(1);
        signal.notify();
        signal.wait(4);
    }
    worker.join();
    EXPECT_EQ(counter, 2000);
}

} // namespace
