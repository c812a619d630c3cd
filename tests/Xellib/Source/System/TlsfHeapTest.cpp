#include "Xellib/Source/System/TlsfHeap.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

using Xellib::TlsfHeap;
using Header = TlsfHeap::BlockHeader;

std::uintptr_t address(const void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

Header* headerOf(void* data) {
    return reinterpret_cast<Header*>(static_cast<char*>(data) - 16);
}

// One heap over a 16-aligned block of the given size.
class HeapFixture {
public:
    explicit HeapFixture(std::size_t size)
        : _size(size), _block(static_cast<char*>(std::aligned_alloc(16, size))) {
        _heap = TlsfHeap::create(TlsfHeap::heapAddress(_block), _size, _block);
    }
    ~HeapFixture() {
        TlsfHeap::unpoison(_block, _size);
        std::free(_block);
    }

    TlsfHeap* heap() const { return _heap; }
    Header* first() const { return _heap->firstBlock(_size); }
    void* allocate(std::size_t size) { return TlsfHeap::allocate(_heap, size); }
    void release(void* data) { TlsfHeap::deallocate(_heap, data); }

    struct Walk {
        int blocks = 0;
        int freeBlocks = 0;
        std::uint64_t freeBytes = 0;
        Header* sentinel = nullptr;
    };

    // Walks the physical chain and checks every link the heap relies on.
    Walk walk() const {
        Walk result;
        Header* header = first();
        Header* previous = nullptr;
        bool previousFree = false;
        while ((header->flags & TlsfHeap::kFlagEnd) == 0) {
            EXPECT_EQ(header->guard, TlsfHeap::kGuard);
            EXPECT_EQ(header->size % 16, 0u);
            EXPECT_GE(header->size, 32u);
            EXPECT_EQ(header->previousOffset, previous == nullptr ? 0u : previous->size);
            const bool isFree = (header->flags & TlsfHeap::kFlagFree) != 0;
            EXPECT_FALSE(isFree && previousFree) << "two free neighbours";
            if (isFree) {
                ++result.freeBlocks;
                result.freeBytes += header->size;
                EXPECT_TRUE(isFiled(header));
            }
            ++result.blocks;
            previousFree = isFree;
            previous = header;
            header = reinterpret_cast<Header*>(address(header) + header->size);
            EXPECT_LT(address(header), address(_block) + _size);
        }
        EXPECT_EQ(header->size, 0u);
        EXPECT_EQ(header->previousOffset, previous->size);
        EXPECT_EQ(header->guard, TlsfHeap::kGuard);
        result.sentinel = header;
        return result;
    }

    bool isFiled(Header* header) const {
        int fl = 0;
        int sl = 0;
        TlsfHeap::sizeClass(header->size - 16, fl, sl);
        if ((_heap->firstBitmap() >> fl & 1u) == 0 || (_heap->level(fl).secondBitmap >> sl & 1u) == 0) {
            return false;
        }
        for (auto* node = _heap->level(fl).heads[sl].next; node != nullptr; node = node->next) {
            if (&node->header == header) {
                return true;
            }
        }
        return false;
    }

private:
    std::size_t _size;
    char* _block;
    TlsfHeap* _heap = nullptr;
};

TEST(TlsfHeap, CreateLaysControlAreaAndOneFreeBlock) {
    constexpr std::size_t kSize = 0x600000;
    HeapFixture fixture(kSize);
    ASSERT_NE(fixture.heap(), nullptr);
    EXPECT_EQ(TlsfHeap::levelCount(kSize), 23); // levels 0 to 22
    EXPECT_EQ(TlsfHeap::controlSize(kSize), 8u + 23u * 1032u);
    EXPECT_EQ(fixture.heap()->poolCount(), 1u);

    Header* first = fixture.first();
    EXPECT_EQ(address(first) - address(fixture.heap()), 8u + 23u * 1032u);
    const std::uint32_t expectedSize = static_cast<std::uint32_t>(((kSize - (8 + 23 * 1032)) & ~15u) - 16);
    EXPECT_EQ(first->size, expectedSize);
    EXPECT_EQ(first->flags, TlsfHeap::kFlagFree);

    int fl = 0;
    int sl = 0;
    TlsfHeap::sizeClass(expectedSize - 16, fl, sl);
    EXPECT_EQ(fixture.heap()->firstBitmap(), 1u << fl);
    const HeapFixture::Walk walk = fixture.walk();
    EXPECT_EQ(walk.blocks, 1);
    EXPECT_EQ(walk.sentinel->flags, TlsfHeap::kFlagEnd);
}

TEST(TlsfHeap, SizeClasses) {
    struct Case {
        std::size_t payload;
        int fl;
        int sl;
    };
    const Case cases[] = {{16, 4, 0}, {32, 5, 0},    {48, 5, 16},       {63, 5, 31},
                          {64, 6, 0}, {1072, 10, 1}, {0x5FFFF0, 22, 15}};
    for (const Case& c : cases) {
        int fl = -1;
        int sl = -1;
        TlsfHeap::sizeClass(c.payload, fl, sl);
        EXPECT_EQ(fl, c.fl) << c.payload;
        EXPECT_EQ(sl, c.sl) << c.payload;
    }
}

TEST(TlsfHeap, SmallestRequestTakesAMinimumBlock) {
    HeapFixture fixture(0x10000);
    void* one = fixture.allocate(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(headerOf(one)->size, 48u);
    EXPECT_EQ(headerOf(one)->flags, 0u);
    EXPECT_EQ(fixture.allocate(0), nullptr);
    void* odd = fixture.allocate(33);
    EXPECT_EQ(headerOf(odd)->size, 64u);
    EXPECT_EQ(address(odd) % 16, 0u);
    EXPECT_EQ(fixture.walk().blocks, 3);
}

TEST(TlsfHeap, ReleasesMergeBackIntoOneBlock) {
    HeapFixture fixture(0x10000);
    const std::uint32_t whole = fixture.first()->size;
    const std::uint32_t firstBitmap = fixture.heap()->firstBitmap();

    // Release order first-then-second merges forwards, the reverse order backwards.
    for (bool reverse : {false, true}) {
        void* a = fixture.allocate(100);
        void* b = fixture.allocate(100);
        EXPECT_EQ(headerOf(a)->size, 128u);
        EXPECT_EQ(address(b), address(a) + 128);
        fixture.release(reverse ? b : a);
        // b borders the free rest of the heap and joins it at once; a waits for b.
        EXPECT_EQ(fixture.walk().freeBlocks, reverse ? 1 : 2);
        fixture.release(reverse ? a : b);
        const HeapFixture::Walk walk = fixture.walk();
        EXPECT_EQ(walk.blocks, 1);
        EXPECT_EQ(fixture.first()->size, whole);
        EXPECT_EQ(fixture.heap()->firstBitmap(), firstBitmap);
    }
    fixture.release(nullptr);
}

TEST(TlsfHeap, LastBlockNeverMergesWithTheSentinel) {
    HeapFixture fixture(0x4000);
    const std::uint32_t whole = fixture.first()->size;
    // Leave a 528-byte tail block, then take it whole from its exact list.
    ASSERT_GE(whole, 544u + 32u);
    ASSERT_LE(whole - 544u, 512u);
    void* head = fixture.allocate(whole - 544);
    void* tail = fixture.allocate(512);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(headerOf(tail)->size, 528u);
    EXPECT_EQ(fixture.heap()->firstBitmap(), 0u);
    EXPECT_EQ(fixture.allocate(1), nullptr);

    fixture.release(tail);
    HeapFixture::Walk walk = fixture.walk();
    EXPECT_EQ(walk.blocks, 2);
    EXPECT_EQ(walk.sentinel->flags, TlsfHeap::kFlagEnd);
    EXPECT_EQ(walk.sentinel->previousOffset, 528u);

    fixture.release(head);
    walk = fixture.walk();
    EXPECT_EQ(walk.blocks, 1);
    EXPECT_EQ(walk.sentinel->previousOffset, whole);
}

TEST(TlsfHeap, ExactListHitIsNotSplit) {
    HeapFixture fixture(0x10000);
    void* wide = fixture.allocate(1072);
    void* fence = fixture.allocate(16);
    ASSERT_NE(fence, nullptr);
    fixture.release(wide);
    // 1040 searches the class [1056, 1088), which holds the 1072-byte block.
    void* taken = fixture.allocate(1040);
    EXPECT_EQ(taken, wide);
    EXPECT_EQ(headerOf(taken)->size, 1088u);
    fixture.walk();
}

TEST(TlsfHeap, ExhaustionAnswersNullAndChangesNothing) {
    HeapFixture fixture(0x8000);
    std::vector<void*> blocks;
    while (void* block = fixture.allocate(1000)) {
        blocks.push_back(block);
    }
    EXPECT_FALSE(blocks.empty());
    const HeapFixture::Walk before = fixture.walk();
    const std::uint32_t bitmap = fixture.heap()->firstBitmap();
    // Beyond the pool's own levels, beyond 32 bits, and simply too big.
    for (std::size_t size : {std::size_t{1000}, std::size_t{1} << 30, std::size_t{1} << 40, SIZE_MAX}) {
        EXPECT_EQ(fixture.allocate(size), nullptr) << size;
    }
    EXPECT_EQ(fixture.heap()->firstBitmap(), bitmap);
    EXPECT_EQ(fixture.walk().freeBytes, before.freeBytes);
    for (void* block : blocks) {
        fixture.release(block);
    }
    EXPECT_EQ(fixture.walk().blocks, 1);
}

#if defined(__SANITIZE_ADDRESS__)
// A read through a pointer into a freed block is reported: the freed bytes past the list links are
// poisoned, merged or not, and handed out again clean.
TEST(TlsfHeap, FreedBlocksArePoisonedForTheAddressSanitizer) {
    HeapFixture fixture(0x10000);
    auto* first = static_cast<char*>(fixture.allocate(256));
    auto* second = static_cast<char*>(fixture.allocate(256));
    EXPECT_FALSE(__asan_region_is_poisoned(first, 256));
    fixture.release(second);
    EXPECT_TRUE(__asan_address_is_poisoned(second + 16));
    EXPECT_TRUE(__asan_address_is_poisoned(second + 255));
    fixture.release(first);
    EXPECT_TRUE(__asan_address_is_poisoned(first + 100));
    EXPECT_TRUE(__asan_address_is_poisoned(second - 16)); // the header merged into the free block
    auto* again = static_cast<char*>(fixture.allocate(600));
    EXPECT_EQ(__asan_region_is_poisoned(again, 600), nullptr);
}
#endif

TEST(TlsfHeap, BlockTooSmallForTheControlAreaGivesNoHeap) {
    alignas(16) static char small[4096];
    EXPECT_EQ(TlsfHeap::create(small, sizeof small, small), nullptr);
    EXPECT_EQ(TlsfHeap::allocate(nullptr, 16), nullptr);
    TlsfHeap::deallocate(nullptr, small);
}

TEST(TlsfHeap, UnalignedBaseStartsAtTheNextSixteenBytes) {
    std::vector<char> bytes(0x10000 + 16);
    char* base = bytes.data() + (16 - address(bytes.data()) % 16) + 3;
    void* at = TlsfHeap::heapAddress(base);
    EXPECT_EQ(address(at) % 16, 0u);
    EXPECT_EQ(address(at) - address(base), 13u);
    TlsfHeap* heap = TlsfHeap::create(at, 0x10000 - 16, base);
    ASSERT_NE(heap, nullptr);
    void* data = TlsfHeap::allocate(heap, 64);
    ASSERT_NE(data, nullptr);
    EXPECT_LE(address(data) + 64, address(base) + 0x10000 - 16);
}

TEST(TlsfHeap, RandomWorkloadKeepsBlocksApartAndMergesFully) {
    HeapFixture fixture(0x100000);
    const std::uint32_t whole = fixture.first()->size;
    std::mt19937 random(7);
    std::map<void*, std::pair<std::size_t, unsigned char>> live;
    for (int step = 0; step < 4000; ++step) {
        if (live.empty() || random() % 3 != 0) {
            const std::size_t size = 1 + random() % (random() % 4 == 0 ? 20000 : 600);
            void* data = fixture.allocate(size);
            if (data == nullptr) {
                continue;
            }
            EXPECT_EQ(address(data) % 16, 0u);
            EXPECT_GE(headerOf(data)->size - 16u, size);
            const auto fill = static_cast<unsigned char>(step);
            std::memset(data, fill, size);
            live[data] = {size, fill};
        } else {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            const auto* bytes = static_cast<const unsigned char*>(it->first);
            for (std::size_t i = 0; i < it->second.first; ++i) {
                ASSERT_EQ(bytes[i], it->second.second) << "block overwritten";
            }
            fixture.release(it->first);
            live.erase(it);
        }
        if (step % 500 == 0) {
            fixture.walk();
        }
    }
    for (auto& [data, info] : live) {
        fixture.release(data);
    }
    EXPECT_EQ(fixture.walk().blocks, 1);
    EXPECT_EQ(fixture.first()->size, whole);
}

} // namespace
