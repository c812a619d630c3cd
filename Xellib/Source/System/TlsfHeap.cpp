#include "Xellib/Source/System/TlsfHeap.h"

#include <bit>
#include <cstring>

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

using Header = TlsfHeap::BlockHeader;
using FreeBlock = TlsfHeap::FreeBlock;

Header* nextPhysical(Header* header) {
    return at<Header>(address(header) + header->size);
}
Header* previousPhysical(Header* header) {
    return at<Header>(address(header) - header->previousOffset);
}
FreeBlock* asFree(Header* header) {
    return reinterpret_cast<FreeBlock*>(header);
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
    auto* heap = static_cast<TlsfHeap*>(heapMemory);
    heap->poolCount_ = 0;
    heap->firstBitmap_ = 0;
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
    heap->poolCount_ += 1;
    return heap;
}

void TlsfHeap::insert(FreeBlock* block) {
    int fl = 0;
    int sl = 0;
    sizeClass(block->header.size - kHeaderSize, fl, sl);
    Level* level = levelAt(fl);
    firstBitmap_ |= 1u << fl;
    level->secondBitmap |= std::uint64_t{1} << sl;
    FreeBlock* head = &level->heads[sl];
    block->previous = head;
    block->next = head->next;
    if (head->next != nullptr) {
        head->next->previous = block;
    }
    head->next = block;
    block->header.flags |= kFlagFree;
}

void TlsfHeap::remove(FreeBlock* block) {
    int fl = 0;
    int sl = 0;
    sizeClass(block->header.size - kHeaderSize, fl, sl);
    block->previous->next = block->next;
    if (block->next != nullptr) {
        block->next->previous = block->previous;
    }
    Level* level = levelAt(fl);
    if (level->heads[sl].next == nullptr) {
        level->secondBitmap &= ~(std::uint64_t{1} << sl);
        if (level->secondBitmap == 0) {
            firstBitmap_ &= ~(1u << fl);
        }
    }
    block->header.flags &= ~kFlagFree;
}

// Only levels whose first-level bit is set are read, so a class beyond the pool's levels is never touched.
TlsfHeap::FreeBlock* TlsfHeap::findSuitable(int fl, int sl) {
    if (fl < 32 && (firstBitmap_ >> fl & 1u) != 0) {
        Level* level = levelAt(fl);
        const std::uint64_t above = sl + 1 < 64 ? level->secondBitmap & (~std::uint64_t{0} << (sl + 1)) : 0;
        if (above != 0) {
            return level->heads[std::countr_zero(above)].next;
        }
    }
    const std::uint32_t higher = fl + 1 < 32 ? firstBitmap_ & (~0u << (fl + 1)) : 0;
    if (higher == 0) {
        return nullptr;
    }
    Level* level = levelAt(std::countr_zero(higher));
    return level->heads[std::countr_zero(level->secondBitmap)].next;
}

void* TlsfHeap::allocate(TlsfHeap* heap, std::size_t size) {
    if (heap == nullptr || size == 0 || size > kLargestBlock - 64) {
        return nullptr;
    }
    const std::size_t request = size < kMinimumBlock ? kMinimumBlock : (size + 15) & ~std::size_t{15};
    const std::size_t search =
        request <= kSmallLimit ? request : request + (std::size_t{1} << (floorLog2(request) - 5)) - 1;
    int fl = 0;
    int sl = 0;
    sizeClass(search, fl, sl);

    if (fl < 32 && (heap->firstBitmap_ >> fl & 1u) != 0) {
        FreeBlock* exact = heap->levelAt(fl)->heads[sl].next;
        if (exact != nullptr) {
            heap->remove(exact);
            writeHeader(&exact->header, exact->header.previousOffset, exact->header.size, 0);
            return reinterpret_cast<char*>(exact) + kHeaderSize;
        }
    }

    FreeBlock* block = heap->findSuitable(fl, sl);
    if (block == nullptr) {
        return nullptr;
    }
    heap->remove(block);
    Header* header = &block->header;
    const std::size_t taken = request + kHeaderSize;
    if (header->size >= taken + kMinimumBlock) {
        const auto rest = static_cast<std::uint32_t>(header->size - taken);
        header->size = static_cast<std::uint32_t>(taken);
        Header* remainder = nextPhysical(header);
        writeHeader(remainder, static_cast<std::uint32_t>(taken), rest, kFlagFree);
        nextPhysical(remainder)->previousOffset = rest;
        heap->insert(asFree(remainder));
    }
    writeHeader(header, header->previousOffset, header->size, 0);
    return reinterpret_cast<char*>(header) + kHeaderSize;
}

void TlsfHeap::deallocate(TlsfHeap* heap, void* data) {
    if (heap == nullptr || data == nullptr) {
        return;
    }
    Header* header = at<Header>(address(data) - kHeaderSize);
    // Both neighbours are read before either merge so the two loads overlap.
    Header* previous = previousPhysical(header);
    Header* next = nextPhysical(header);
    const bool joinPrevious = (previous->flags & kFlagFree) != 0;
    const bool joinNext = (next->flags & (kFlagFree | kFlagEnd)) == kFlagFree;
    if (joinPrevious) {
        heap->remove(asFree(previous));
        previous->size += header->size;
        header = previous;
    }
    if (joinNext) {
        heap->remove(asFree(next));
        header->size += next->size;
    }
    nextPhysical(header)->previousOffset = header->size;
    FreeBlock* block = asFree(header);
    block->previous = nullptr;
    block->next = nullptr;
    heap->insert(block);
}

} // namespace Xellib
