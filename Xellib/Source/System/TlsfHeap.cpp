#include "Xellib/Source/System/TlsfHeap.h"

#include <bit>
#include <cstring>

// A free block's bytes past its list links are poisoned for the address sanitizer, so a read through a
// pointer into a freed block is caught, as it is for the system heap.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define XEL_POISON_FREE(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define XEL_UNPOISON_FREE(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define XEL_POISON_FREE(p, n) ((void)(p), (void)(n))
#define XEL_UNPOISON_FREE(p, n) ((void)(p), (void)(n))
#endif

namespace Xellib {

namespace {

constexpr std::size_t kSmallLimit = 512;
constexpr std::size_t kLargestBlock = 0xFFFFFFF0u; // block sizes are 32-bit

std::uintptr_t address(const void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

template <typename T> T* at(std::uintptr_t value) {
    return reinterpret_cast<T*>(value);
}

int floorLog2(std::size_t value) {
    return static_cast<int>(std::bit_width(value)) - 1;
}

// For a value of at least 16; the low bit set tells the compiler the scan never sees zero.
int floorLog2NonZero(std::size_t value) {
    return 63 - std::countl_zero(value | 1);
}

using Header = TlsfHeap::BlockHeader;
using FreeBlock = TlsfHeap::FreeBlock;

// The bytes of a free block past its header and links.
void poisonFree(Header* header) {
    XEL_POISON_FREE(reinterpret_cast<char*>(header) + sizeof(FreeBlock), header->size - sizeof(FreeBlock));
}

Header* nextPhysical(Header* header) {
    return at<Header>(address(header) + header->size);
}
FreeBlock* asFree(Header* header) {
    return reinterpret_cast<FreeBlock*>(header);
}

// The class of a block payload, which is a multiple of 16 and at least 16. Scaling by 32 before the shift
// makes the single 16-byte class (first level 4) come out as second level 0 without a branch.
struct Class {
    int first;
    int second;
};
Class classOf(std::size_t payload) {
    const int fl = floorLog2NonZero(payload);
    return {fl, static_cast<int>(((payload << 5) >> fl) ^ 32)};
}

void writeHeader(Header* header, std::uint32_t previousOffset, std::uint32_t size, std::uint32_t flags) {
    header->previousOffset = previousOffset;
    header->size = size;
    header->flags = flags;
    header->guard = TlsfHeap::kGuard;
}

} // namespace

void* TlsfHeap::heapAddress(void* base) {
    return at<void>((address(base) + 15) & ~std::uintptr_t{15});
}

int TlsfHeap::levelCount(std::size_t usableSize) {
    return usableSize == 0 ? 0 : floorLog2(usableSize) + 1;
}

std::size_t TlsfHeap::controlSize(std::size_t usableSize) {
    return sizeof(TlsfHeap) + static_cast<std::size_t>(levelCount(usableSize)) * sizeof(Level);
}

void TlsfHeap::sizeClass(std::size_t payload, int& firstLevel, int& secondLevel) {
    firstLevel = floorLog2(payload);
    secondLevel =
        firstLevel < 5 ? 0 : static_cast<int>((payload - (std::size_t{1} << firstLevel)) >> (firstLevel - 5));
}

TlsfHeap::Level* TlsfHeap::levelAt(int index) {
    return at<Level>(address(this) + sizeof(TlsfHeap)) + index;
}

const TlsfHeap::Level& TlsfHeap::level(int index) const {
    return *(at<const Level>(address(this) + sizeof(TlsfHeap)) + index);
}

TlsfHeap::BlockHeader* TlsfHeap::firstBlock(std::size_t usableSize) {
    return at<Header>((address(this) + controlSize(usableSize) + 15) & ~std::uintptr_t{15});
}

TlsfHeap* TlsfHeap::create(void* heapMemory, std::size_t size, void* base) {
    const std::uintptr_t end = address(base) + size;
    if (heapMemory == nullptr || address(heapMemory) < address(base) || address(heapMemory) > end) {
        return nullptr;
    }
    std::size_t usable = end - address(heapMemory);
    if (usable < sizeof(TlsfHeap)) {
        return nullptr;
    }
    // The block is the heap's from here: poison an earlier heap left over it goes.
    XEL_UNPOISON_FREE(heapMemory, usable);
    auto* heap = static_cast<TlsfHeap*>(heapMemory);
    heap->_poolCount = 0;
    heap->_firstBitmap = 0;
    // The block sizes and the first-level bitmap are 32-bit; a larger block is used up to their limit.
    if (usable > kLargestBlock) {
        usable = kLargestBlock;
    }
    // Too small for the control area, one minimum block and the end sentinel: leave an empty heap.
    const std::uintptr_t limit = address(heapMemory) + usable;
    const std::uintptr_t first = address(heap->firstBlock(usable));
    if (first > limit || limit - first < kMinimumBlock + kHeaderSize + kHeaderSize) {
        return nullptr;
    }

    const int levels = levelCount(usable);
    for (int i = 0; i < levels; ++i) {
        Level* level = heap->levelAt(i);
        level->secondBitmap = 0;
        for (FreeBlock& head : level->heads) {
            std::memset(&head, 0, sizeof head);
            head.header.flags = kFlagFree;
        }
    }

    const auto blockSize = static_cast<std::uint32_t>(((limit - first) & ~std::uintptr_t{15}) - kHeaderSize);
    Header* block = at<Header>(first);
    writeHeader(block, 0, blockSize, kFlagFree);
    writeHeader(nextPhysical(block), blockSize, 0, kFlagEnd);
    heap->insert(asFree(block));
    poisonFree(block);
    heap->_poolCount += 1;
    return heap;
}

// Files the block at the front of its list; the caller has already marked it free. With an empty list the
// successor's back link lands on the block itself and is overwritten next, which spares a branch.
inline void TlsfHeap::insert(FreeBlock* block) {
    const Class c = classOf(block->header.size - kHeaderSize);
    Level* level = levelAt(c.first);
    FreeBlock* head = &level->heads[c.second];
    FreeBlock* first = head->next;
    (first != nullptr ? first : block)->previous = block;
    block->previous = head;
    block->next = first;
    head->next = block;
    level->secondBitmap |= std::uint64_t{1} << c.second;
    _firstBitmap |= 1u << c.first;
}

// Unlinks a block found by its physical neighbour. Without a successor the back link is written to the block
// itself, unchanged. The list empties only when the block follows the head and has no successor, so the
// head itself need not be read.
inline void TlsfHeap::remove(FreeBlock* block) {
    FreeBlock* previous = block->previous;
    FreeBlock* next = block->next;
    previous->next = next;
    (next != nullptr ? next : block)->previous = previous;
    const Class c = classOf(block->header.size - kHeaderSize);
    Level* level = levelAt(c.first);
    const bool emptied = next == nullptr && previous == &level->heads[c.second];
    const std::uint64_t second = level->secondBitmap & ~(std::uint64_t{emptied} << c.second);
    level->secondBitmap = second;
    _firstBitmap &= ~(std::uint32_t{second == 0} << c.first);
}

// The search is one pass over the bitmaps: the class itself (an exact hit, never split), a larger class on
// the same level, then the lowest non-empty level above. Only levels whose first-level bit is set are read,
// so a class beyond the pool's levels is never touched.
void* TlsfHeap::allocate(TlsfHeap* heap, std::size_t size) {
    // One compare also turns away a zero size, which wraps to the top.
    if (heap == nullptr || size - 1 >= kLargestBlock - 64) {
        return nullptr;
    }
    const std::size_t rounded = (size + 15) & ~std::size_t{15};
    const std::size_t request = rounded < kMinimumBlock ? kMinimumBlock : rounded;
    // Above the exact lists the search rounds up to the next class, so every block there fits.
    const std::size_t roundUp = (std::size_t{1} << (floorLog2NonZero(request) - 5)) - 1;
    const std::size_t search = request + (request > kSmallLimit ? roundUp : 0);
    const int fl = floorLog2NonZero(search);
    const int sl = static_cast<int>(((search << 5) >> fl) ^ 32);

    // 64-bit shifts: the first level of a search reaches 32.
    const std::uint64_t firstBitmap = heap->_firstBitmap;
    int foundFirst = fl;
    std::uint64_t secondBits = 0;
    if ((firstBitmap >> fl & 1u) != 0) {
        secondBits = heap->levelAt(fl)->secondBitmap >> sl;
    }
    const bool exact = (secondBits & 1u) != 0;
    int foundSecond = sl + std::countr_zero(secondBits);
    if (secondBits == 0) {
        const std::uint64_t higher = firstBitmap & (~std::uint64_t{0} << (fl + 1));
        if (higher == 0) {
            return nullptr;
        }
        foundFirst = std::countr_zero(higher);
        foundSecond = std::countr_zero(heap->levelAt(foundFirst)->secondBitmap);
    }

    // The block is the front of its list: unlink it without a class computation. Its own back link already
    // names the head, so rewriting it when the list empties changes nothing.
    Level* level = heap->levelAt(foundFirst);
    FreeBlock* head = &level->heads[foundSecond];
    FreeBlock* block = head->next;
    FreeBlock* next = block->next;
    head->next = next;
    (next != nullptr ? next : block)->previous = head;
    const std::uint64_t second = level->secondBitmap & ~(std::uint64_t{next == nullptr} << foundSecond);
    level->secondBitmap = second;
    heap->_firstBitmap &= ~(std::uint32_t{second == 0} << foundFirst);

    Header* header = &block->header;
    const std::size_t taken = request + kHeaderSize;
    XEL_UNPOISON_FREE(header, header->size);
    if (!exact && header->size >= taken + kMinimumBlock) {
        const auto rest = static_cast<std::uint32_t>(header->size - taken);
        header->size = static_cast<std::uint32_t>(taken);
        Header* remainder = nextPhysical(header);
        writeHeader(remainder, static_cast<std::uint32_t>(taken), rest, kFlagFree);
        nextPhysical(remainder)->previousOffset = rest;
        heap->insert(asFree(remainder));
        poisonFree(remainder);
    }
    header->flags = 0;
    header->guard = kGuard;
    return reinterpret_cast<char*>(header) + kHeaderSize;
}

void TlsfHeap::deallocate(TlsfHeap* heap, void* data) {
    if (heap == nullptr || data == nullptr) {
        return;
    }
    Header* header = at<Header>(address(data) - kHeaderSize);
    // Both neighbours are read before either merge so the two loads overlap.
    std::uint32_t size = header->size;
    Header* previous = at<Header>(address(header) - header->previousOffset);
    Header* next = at<Header>(address(header) + size);
    const bool joinPrevious = (previous->flags & kFlagFree) != 0;
    const bool joinNext = (next->flags & (kFlagFree | kFlagEnd)) == kFlagFree;
    if (joinPrevious) {
        heap->remove(asFree(previous));
        size += previous->size;
        header = previous;
    } else {
        header->flags |= kFlagFree;
    }
    if (joinNext) {
        heap->remove(asFree(next));
        next->flags &= ~kFlagFree; // the absorbed header no longer names a free block
        size += next->size;
        next = at<Header>(address(next) + next->size);
    }
    header->size = size;
    next->previousOffset = size;
    heap->insert(asFree(header));
    poisonFree(header);
}

void TlsfHeap::unpoison(void* base, std::size_t size) {
    XEL_UNPOISON_FREE(base, size);
}

} // namespace Xellib
