#include "Runtime/Private/System/ThreadPool.h"

#include "Platform/Windows/Kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using XelEngine::ThreadPool;

TEST(ThreadPool, ASplitLoopVisitsEveryIndexOnce) {
    constexpr int kWorkers = 4;
    constexpr int kCount = 1001;
    ThreadPool pool(kWorkers);
    std::vector<std::atomic<int>> visits(kCount);
    auto range = [&visits](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            visits[static_cast<std::size_t>(i)].fetch_add(1);
        }
    };
    const int chunk = kCount / (kWorkers + 1);
    for (int w = 0; w < kWorkers; ++w) {
        pool.enqueue([=] { range(w * chunk, (w + 1) * chunk); });
    }
    range(kWorkers * chunk, kCount); // the caller keeps the last range
    pool.waitIdle();
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(visits[static_cast<std::size_t>(i)].load(), 1) << i;
    }
    EXPECT_EQ(pool.busyCount(), 0);
}

TEST(ThreadPool, WorkersAreNamedWithTheirIndex) {
    std::mutex lock;
    std::set<std::string> names;
    {
        ThreadPool pool(3);
        std::atomic<int> arrived{0};
        for (int i = 0; i < 3; ++i) {
            // Each job holds its worker until all three run, so every worker takes one.
            pool.enqueue([&] {
                {
                    std::lock_guard guard(lock);
                    names.insert(Platform::Windows::currentThreadName());
                }
                ++arrived;
                while (arrived.load() < 3) {
                    std::this_thread::yield();
                }
            });
        }
        pool.waitIdle();
    }
    EXPECT_EQ(names, (std::set<std::string>{"ThreadPool0", "ThreadPool1", "ThreadPool2"}));
}

TEST(ThreadPool, WaitIdleWaitsForTheJobAndOneWorkerKeepsOrder) {
    ThreadPool pool(1);
    pool.waitIdle(); // nothing queued: returns at once
    std::vector<int> order;
    std::atomic<bool> release{false};
    pool.enqueue([&] {
        while (!release.load()) {
            std::this_thread::yield();
        }
        order.push_back(0);
    });
    for (int i = 1; i < 5; ++i) {
        pool.enqueue([&order, i] { order.push_back(i); });
    }
    std::thread releaser([&] { release = true; });
    pool.waitIdle();
    releaser.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(ThreadPool, DestroyingDropsJobsNoWorkerTook) {
    std::atomic<int> ran{0};
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::thread releaser;
    {
        ThreadPool pool(1);
        pool.enqueue([&] {
            started = true;
            while (!release.load()) {
                std::this_thread::yield();
            }
            ++ran;
        });
        for (int i = 0; i < 3; ++i) {
            pool.enqueue([&] { ++ran; });
        }
        while (!started.load()) {
            std::this_thread::yield();
        }
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            release = true;
        });
    } // the running job finishes; the three queued ones are dropped
    releaser.join();
    EXPECT_EQ(ran.load(), 1);
}

} // namespace
