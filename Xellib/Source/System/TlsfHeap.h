#pragma once

#include <cstddef>
#include <cstdint>

namespace Xellib {

// Two-level segregated-fit heap laid over one caller's block; constant-time allocate and release.
// No locks: the owner serialises access.
class TlsfHeap {
public:
    static constexpr std::uint32_t kGuard = 0xDEADBEEF;
    static constexpr std::uint32_t kFlagFree = 1;
    static constexpr std::uint32_t kFlagEnd = 2;
    static constexpr std::size_t kHeaderSize = 16;
    static constexpr std::size_t kMinimumBlock = 32;
    static constexpr int kSecondLevels = 32;

    struct BlockHeader {
        std::uint32_t previousOffset;
        std::uint32_t size; // header included
        std::uint32_t flags;
        std::uint32_t guard;
    };

    // A free block (and a list head) keeps its list links in the first 16 bytes of its data.
    struct FreeBlock {
        BlockHeader header;
        FreeBlock* previous;
        FreeBlock* next;
    };

    struct Level {
        std::uint64_t secondBitmap;
        FreeBlock heads[kSecondLevels];
    };

    // The 16-byte-aligned address at or after base, where create expects the heap.
    static void* heapAddress(void* base);
    // Lays the heap at heap over the bytes up to base + size. Null when the block cannot hold the
    // control area and one block; such a heap (when it has room for its counts) answers every request with
    // null.
    static TlsfHeap* create(void* heap, std::size_t size, void* base);
    static void* allocate(TlsfHeap* heap, std::size_t size);
    static void deallocate(TlsfHeap* heap, void* data);
    // Free blocks are poisoned for the address sanitizer; the owner of the block under a heap calls this
    // before it frees or reuses that block.
    static void unpoison(void* base, std::size_t size);

    // Bytes of the control area for a heap over usableSize bytes.
    static std::size_t controlSize(std::size_t usableSize);
    static int levelCount(std::size_t usableSize);
    static void sizeClass(std::size_t payload, int& firstLevel, int& secondLevel);

    std::uint32_t poolCount() const { return _poolCount; }
    std::uint32_t firstBitmap() const { return _firstBitmap; }
    const Level& level(int index) const;
    // The first physical block, right after the control area.
    BlockHeader* firstBlock(std::size_t usableSize);

private:
    Level* levelAt(int index);
    void insert(FreeBlock* block);
    void remove(FreeBlock* block);

    std::uint32_t _poolCount;
    std::uint32_t _firstBitmap;
    // The levels the pool needs follow right after these two words.
};

static_assert(sizeof(TlsfHeap::BlockHeader) == 16);
static_assert(sizeof(TlsfHeap::FreeBlock) == 32);
static_assert(sizeof(TlsfHeap::Level) == 1032);
static_assert(offsetof(TlsfHeap::Level, heads) == 8);
static_assert(sizeof(TlsfHeap) == 8);

} // namespace Xellib
