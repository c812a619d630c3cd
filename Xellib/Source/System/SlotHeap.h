#pragma once

#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

namespace Xellib {

// Blocks of up to a set size in slots of whole cache lines, each slot size cut from 64 KiB slabs of
// its own and handed out in address order, so that blocks made one after another sit side by side
// instead of between whatever else the heap handed out meanwhile. A frame walk after a frame's gap
// then fetches a dense run of lines over few pages. Larger blocks, or blocks aligned wider than a
// line, come from the global heap. Slabs are kept until the heap goes away.
// A free slot is poisoned for the address sanitizer, and under it a freed slot is handed out again
// only after every other free slot of its size, so a block used after its deletion is still caught.
// Any thread.
class SlotHeap {
public:
    static constexpr std::size_t kLine = 64;

    // largest: the biggest block that gets a slot, a multiple of kLine.
    explicit SlotHeap(std::size_t largest);
    ~SlotHeap();
    SlotHeap(const SlotHeap&) = delete;
    SlotHeap& operator=(const SlotHeap&) = delete;

    // At least alignment-aligned storage for size bytes; throws std::bad_alloc as operator new does.
    void* allocate(std::size_t size, std::size_t alignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    // A block from allocate with the same size and alignment; none is ignored.
    void release(void* block, std::size_t size,
                 std::size_t alignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__) noexcept;

    // Whether allocate hands out a slot for this size and alignment.
    bool slotted(std::size_t size, std::size_t alignment) const {
        return size <= _largest && alignment <= kLine;
    }
    // Whether the block lies in one of this heap's slabs.
    bool holds(const void* block);
    // The bytes of the slot a slotted block gets.
    static std::size_t slotBytes(std::size_t size) {
        return size == 0 ? kLine : (size + kLine - 1) / kLine * kLine;
    }

private:
    struct FreeSlot {
        FreeSlot* next;
    };
    struct Kind {
        FreeSlot* head = nullptr;
        FreeSlot* tail = nullptr;
    };
    static constexpr std::size_t kSlabBytes = 64 * 1024;

    void refill(Kind& kind, std::size_t bytes);

    const std::size_t _largest;
    std::mutex _mutex;
    std::vector<Kind> _kinds; // by slot size in lines, less one
    std::vector<void*> _slabs;
};

} // namespace Xellib
