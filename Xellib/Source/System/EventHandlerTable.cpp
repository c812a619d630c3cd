#include "Xellib/Source/System/EventHandlerTable.h"

#include "Xellib/Source/System/EventHandle.h"

#include <algorithm>
#include <bit>

namespace {

constexpr std::uint32_t kFirstSlots = 16;

} // namespace

EventHandlerTable::~EventHandlerTable() {
    if (_slots == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i <= _mask; ++i) {
        Slot& slot = _slots[i];
        CEventHandle** handles = slot.handles();
        for (std::uint32_t k = 0; k < slot.count; ++k) {
            delete handles[k];
        }
        freeList(slot);
    }
    delete[] _slots;
}

EventHandlerTable::Slot* EventHandlerTable::slotOf(std::uint32_t hash) const {
    if (_slots == nullptr) {
        return nullptr;
    }
    // Never more than half full, so a free slot ends every probe.
    for (std::uint32_t i = home(hash);; i = (i + 1) & _mask) {
        Slot& slot = _slots[i];
        if (slot.count == 0) {
            return nullptr;
        }
        if (slot.hash == hash) {
            return &slot;
        }
    }
}

CEventHandle* const* EventHandlerTable::find(std::uint32_t hash, std::uint32_t& count) const {
    const Slot* slot = slotOf(hash);
    if (slot == nullptr) {
        count = 0;
        return nullptr;
    }
    count = slot->count;
    return slot->handles();
}

void EventHandlerTable::rebuild(std::uint32_t slots) {
    Slot* old = _slots;
    const std::uint32_t oldCount = old != nullptr ? _mask + 1 : 0;
    _slots = new Slot[slots];
    _mask = slots - 1;
    _shift = 32 - static_cast<std::uint32_t>(std::countr_zero(slots));
    for (std::uint32_t i = 0; i < oldCount; ++i) {
        if (old[i].count == 0) {
            continue;
        }
        std::uint32_t k = home(old[i].hash);
        while (_slots[k].count != 0) {
            k = (k + 1) & _mask;
        }
        _slots[k] = old[i];
    }
    delete[] old;
    ++_shape;
}

EventHandlerTable::Slot& EventHandlerTable::claim(std::uint32_t hash) {
    const std::uint32_t slots = _slots != nullptr ? _mask + 1 : 0;
    if ((_size + 1) * 2 > slots) {
        rebuild(std::max(kFirstSlots, slots * 2));
    }
    std::uint32_t i = home(hash);
    while (_slots[i].count != 0) {
        i = (i + 1) & _mask;
    }
    _slots[i].hash = hash;
    ++_size;
    return _slots[i];
}

void EventHandlerTable::append(std::uint32_t hash, CEventHandle* handle) {
    ++_shape;
    Slot* slot = slotOf(hash);
    if (slot == nullptr) {
        slot = &claim(hash);
        slot->one = handle;
        slot->count = 1;
        return;
    }
    if (slot->count == slot->capacity) {
        const std::uint32_t capacity = slot->capacity * 2;
        auto** block = new CEventHandle*[capacity];
        std::copy_n(slot->handles(), slot->count, block);
        freeList(*slot);
        slot->block = block;
        slot->capacity = capacity;
    }
    slot->handles()[slot->count++] = handle;
}

bool EventHandlerTable::markRemoved(std::uint32_t hash, CEventHandle* handle) {
    Slot* slot = slotOf(hash);
    if (slot == nullptr) {
        return false;
    }
    CEventHandle** handles = slot->handles();
    for (std::uint32_t k = 0; k < slot->count; ++k) {
        if (handles[k] == handle) {
            handle->SetRemoved(true);
            break;
        }
    }
    return true;
}

void EventHandlerTable::freeList(Slot& slot) {
    if (slot.capacity > 1) {
        delete[] slot.block;
    }
    slot.capacity = 1;
    slot.one = nullptr;
}

bool EventHandlerTable::purgeList(Slot& slot) {
    CEventHandle** handles = slot.handles();
    std::uint32_t kept = 0;
    for (std::uint32_t k = 0; k < slot.count; ++k) {
        CEventHandle* handle = handles[k];
        if (handle->IsRemoved()) {
            delete handle;
        } else {
            handles[kept++] = handle;
        }
    }
    slot.count = kept;
    if (kept == 0) {
        freeList(slot);
        return true;
    }
    if (kept == 1 && slot.capacity > 1) {
        CEventHandle* lone = slot.block[0];
        freeList(slot);
        slot.one = lone;
    }
    return false;
}

void EventHandlerTable::erase(Slot& slot) {
    std::uint32_t hole = static_cast<std::uint32_t>(&slot - _slots);
    _slots[hole] = Slot{};
    --_size;
    // A later slot of the run moves into the hole unless its home lies cyclically in (hole, it].
    for (std::uint32_t i = (hole + 1) & _mask; _slots[i].count != 0; i = (i + 1) & _mask) {
        const std::uint32_t h = home(_slots[i].hash);
        const bool staysReachable = hole <= i ? (hole < h && h <= i) : (hole < h || h <= i);
        if (staysReachable) {
            continue;
        }
        _slots[hole] = _slots[i];
        _slots[i] = Slot{};
        hole = i;
    }
}

void EventHandlerTable::purge(std::uint32_t hash) {
    Slot* slot = slotOf(hash);
    if (slot == nullptr) {
        return;
    }
    ++_shape;
    if (purgeList(*slot)) {
        erase(*slot);
    }
}

void EventHandlerTable::purgeAll() {
    if (_slots == nullptr) {
        return;
    }
    ++_shape;
    bool emptied = false;
    for (std::uint32_t i = 0; i <= _mask; ++i) {
        if (_slots[i].count != 0 && purgeList(_slots[i])) {
            --_size;
            emptied = true;
        }
    }
    // Emptied slots would cut probe runs short: lay the names out again.
    if (emptied) {
        rebuild(_mask + 1);
    }
}
