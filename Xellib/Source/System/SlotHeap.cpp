#include "Xellib/Source/System/SlotHeap.h"

#include "Xellib/Source/System/Assert.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define XEL_POISON_SLOT(slot, size) ASAN_POISON_MEMORY_REGION(slot, size)
#define XEL_UNPOISON_SLOT(slot, size) ASAN_UNPOISON_MEMORY_REGION(slot, size)
#define XEL_SLOTS_REUSED_LAST 1
#else
#define XEL_POISON_SLOT(slot, size) ((void)(slot), (void)(size))
#define XEL_UNPOISON_SLOT(slot, size) ((void)(slot), (void)(size))
#define XEL_SLOTS_REUSED_LAST 0
#endif

namespace Xellib {

SlotHeap::SlotHeap(std::size_t largest) : _largest(largest), _kinds(largest / kLine) {
    XEL_ASSERT(largest % kLine == 0, "slot heap sizes are whole cache lines");
}

SlotHeap::~SlotHeap() {
    for (void* slab : _slabs) {
        XEL_UNPOISON_SLOT(slab, kSlabBytes);
        ::operator delete (slab, std::align_val_t{kLine});
    }
}

void* SlotHeap::allocate(std::size_t size, std::size_t alignment) {
    if (!slotted(size, alignment)) {
        return alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__
                   ? ::operator new (size, std::align_val_t{alignment})
                   : ::operator new(size);
    }
    const std::size_t bytes = slotBytes(size);
    const std::lock_guard lock(_mutex);
    Kind& kind = _kinds[bytes / kLine - 1];
    if (kind.head == nullptr) {
        refill(kind, bytes);
    }
    FreeSlot* slot = kind.head;
    XEL_UNPOISON_SLOT(slot, bytes);
    kind.head = slot->next;
    if (kind.head == nullptr) {
        kind.tail = nullptr;
    }
    return slot;
}

void SlotHeap::release(void* block, std::size_t size, std::size_t alignment) noexcept {
    if (block == nullptr) {
        return;
    }
    if (!slotted(size, alignment)) {
        // Unsized: the sized forms are declared only where sized deallocation is switched on.
        if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
            ::operator delete (block, std::align_val_t{alignment});
        } else {
            ::operator delete(block);
        }
        return;
    }
    const std::size_t bytes = slotBytes(size);
    const std::lock_guard lock(_mutex);
    Kind& kind = _kinds[bytes / kLine - 1];
    auto* slot = static_cast<FreeSlot*>(block);
    if (XEL_SLOTS_REUSED_LAST && kind.tail != nullptr) {
        slot->next = nullptr;
        XEL_UNPOISON_SLOT(kind.tail, sizeof(FreeSlot));
        kind.tail->next = slot;
        XEL_POISON_SLOT(kind.tail, sizeof(FreeSlot));
        kind.tail = slot;
    } else {
        slot->next = kind.head;
        kind.head = slot;
        if (kind.tail == nullptr) {
            kind.tail = slot;
        }
    }
    XEL_POISON_SLOT(slot, bytes);
}

bool SlotHeap::holds(const void* block) {
    const auto* byte = static_cast<const char*>(block);
    const std::lock_guard lock(_mutex);
    for (void* slab : _slabs) {
        const auto* first = static_cast<const char*>(slab);
        if (byte >= first && byte < first + kSlabBytes) {
            return true;
        }
    }
    return false;
}

// In address order, so blocks made one after another sit side by side.
void SlotHeap::refill(Kind& kind, std::size_t bytes) {
    _slabs.reserve(_slabs.size() + 1);
    auto* slab = static_cast<char*>(::operator new (kSlabBytes, std::align_val_t{kLine}));
    _slabs.push_back(slab);
    FreeSlot* next = nullptr;
    for (std::size_t offset = kSlabBytes / bytes * bytes; offset >= bytes; offset -= bytes) {
        auto* slot = reinterpret_cast<FreeSlot*>(slab + offset - bytes);
        slot->next = next;
        next = slot;
        if (kind.tail == nullptr) {
            kind.tail = slot;
        }
    }
    XEL_POISON_SLOT(slab, kSlabBytes);
    kind.head = next;
}

} // namespace Xellib
