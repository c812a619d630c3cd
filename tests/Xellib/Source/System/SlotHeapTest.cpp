#include "Xellib/Source/System/SlotHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

using Xellib::SlotHeap;

std::uintptr_t address(const void* block) {
    return reinterpret_cast<std::uintptr_t>(block);
}

// Blocks of one size made one after another sit a slot apart in address order, on cache lines; sizes
// past the largest or aligned wider than a line come from the global heap with their alignment; no two
// live blocks overlap.
TEST(SlotHeap, BlocksMadeInTurnSitSideBySideAndOthersComeFromTheHeap) {
    SlotHeap heap(1280);
    struct Case {
        std::size_t size;
        std::size_t alignment;
        bool slotted;
        std::size_t slot;
    };
    const Case cases[] = {
        {1, 16, true, 64},      {64, 16, true, 64},   {65, 16, true, 128},  {448, 64, true, 448},
        {1280, 64, true, 1280}, {1281, 16, false, 0}, {4096, 64, false, 0}, {100, 128, false, 0},
    };
    std::vector<std::pair<const Case*, std::vector<unsigned char*>>> made;
    unsigned char mark = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(heap.slotted(c.size, c.alignment), c.slotted);
        std::vector<unsigned char*> blocks;
        for (int i = 0; i < 20; ++i) {
            auto* block = static_cast<unsigned char*>(heap.allocate(c.size, c.alignment));
            std::memset(block, mark, c.size);
            EXPECT_EQ(address(block) % c.alignment, 0u);
            EXPECT_EQ(heap.holds(block), c.slotted);
            if (c.slotted) {
                EXPECT_EQ(address(block) % SlotHeap::kLine, 0u);
                EXPECT_EQ(SlotHeap::slotBytes(c.size), c.slot);
                if (!blocks.empty()) {
                    EXPECT_EQ(address(block), address(blocks.back()) + c.slot);
                }
            }
            blocks.push_back(block);
        }
        made.emplace_back(&c, std::move(blocks));
        ++mark;
    }
    mark = 1;
    for (auto& [c, blocks] : made) {
        for (unsigned char* block : blocks) {
            for (std::size_t i = 0; i < c->size; ++i) {
                ASSERT_EQ(block[i], mark) << c->size;
            }
            heap.release(block, c->size, c->alignment);
        }
        ++mark;
    }
    heap.release(nullptr, 64);
}

// A freed slot is handed out again; under the address sanitizer it stays poisoned and comes back
// only after every other free slot of its size, so a block used after its deletion is caught.
TEST(SlotHeap, FreedSlotsComeBackAndStayPoisonedUnderTheSanitizer) {
    SlotHeap heap(512);
    void* first = heap.allocate(200);
    void* second = heap.allocate(200);
    heap.release(first, 200);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_TRUE(__asan_address_is_poisoned(first));
    void* next = heap.allocate(200);
    EXPECT_NE(next, first);
    EXPECT_EQ(address(next), address(second) + 256);
    heap.release(next, 200);
#else
    EXPECT_EQ(heap.allocate(200), first);
    heap.release(first, 200);
#endif
    heap.release(second, 200);
}

// Threads making and freeing blocks of the same sizes at once never get overlapping blocks: each
// stamps its blocks with its own byte and finds the stamp whole before it frees them.
TEST(SlotHeap, ThreadsMakingAndFreeingAtOnceNeverShareABlock) {
    SlotHeap heap(512);
    constexpr int kThreads = 4;
    static constexpr std::size_t kSizes[] = {48, 200, 448, 512, 600};
    std::vector<int> torn(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&heap, &torn, t] {
            const auto stamp = static_cast<unsigned char>(t + 1);
            std::vector<std::pair<unsigned char*, std::size_t>> live;
            for (int round = 0; round < 2000; ++round) {
                for (std::size_t size : kSizes) {
                    auto* block = static_cast<unsigned char*>(heap.allocate(size));
                    std::memset(block, stamp, size);
                    live.emplace_back(block, size);
                }
                // Keep some blocks across rounds so frees and makes interleave between threads.
                while (live.size() > 12) {
                    auto [block, size] = live.front();
                    live.erase(live.begin());
                    for (std::size_t i = 0; i < size; ++i) {
                        torn[t] += block[i] != stamp ? 1 : 0;
                    }
                    heap.release(block, size);
                }
            }
            for (auto [block, size] : live) {
                heap.release(block, size);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(torn[t], 0) << "thread " << t;
    }
}

} // namespace
