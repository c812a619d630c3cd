#include "Xellib/Source/System/EventHandlerTable.h"

#include "Xellib/Source/System/EventHandle.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <memory>
#include <new>

namespace {

constexpr std::uint32_t kFirstSlots = 16;
// A block starts on a line, so a send of a few handlers reads the fewest lines.
constexpr std::align_val_t kBlockAlignment{64};

// Shared by every table so a stamp is never seen twice, even by a new table at a freed one's address.
std::atomic<std::uint64_t> g_lastStamp{0};

EventHandlerTable::Entry* newBlock(std::uint32_t capacity) {
    auto* block = static_cast<EventHandlerTable::Entry*>(
        ::operator new[](capacity * sizeof(EventHandlerTable::Entry), kBlockAlignment));
    std::uninitialized_value_construct_n(block, capacity);
    return block;
}

} // namespace

template <typename F> void EventHandlerTable::forEachList(F f) {
    if (_slots == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i <= _mask; ++i) {
        if (_slots[i].count != 0) {
            f(_slots[i]);
        }
    }
}

EventHandlerTable::EventHandlerTable() : _stamp(g_lastStamp.fetch_add(1, std::memory_order_relaxed) + 1) {}

void EventHandlerTable::restamp() {
    _stamp = g_lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

EventHandlerTable::~EventHandlerTable() {
    markAllRemoved();
    forEachList([](Slot& slot) { purgeList(slot); });
    delete[] _slots;
}

EventHandlerTable::Slot* EventHandlerTable::slotOf(std::uint32_t hash) const {
    if (_slots == nullptr) {
        return nullptr;
    }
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
    restamp();
}

EventHandlerTable::Slot& EventHandlerTable::claim(std::uint32_t hash) {
    const std::uint32_t slots = _slots != nullptr ? _mask + 1 : 0;
    if ((_size + 1) * 4 > slots * 3) {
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
    restamp();
    Entry entry;
    entry.handle = handle;
    handle->CopyCall(entry.call);
    Slot* slot = slotOf(hash);
    if (slot == nullptr) {
        slot = &claim(hash);
        slot->one = entry;
        slot->count = 1;
        return;
    }
    if (slot->count == slot->capacity) {
        const std::uint32_t capacity = slot->capacity * 2;
        Entry* block = newBlock(capacity);
        std::copy_n(slot->entries(), slot->count, block);
        freeList(*slot);
        slot->block = block;
        slot->capacity = capacity;
    }
    slot->entries()[slot->count++] = entry;
}

bool EventHandlerTable::markRemoved(std::uint32_t hash, CEventHandle* handle) {
    Slot* slot = slotOf(hash);
    if (slot == nullptr) {
        return false;
    }
    Entry* entries = slot->entries();
    for (std::uint32_t k = 0; k < slot->count; ++k) {
        if (entries[k].handle == handle) {
            entries[k].removed = true;
            restamp();
            break;
        }
    }
    return true;
}

void EventHandlerTable::markAllRemoved() {
    restamp();
    forEachList([](Slot& slot) {
        Entry* entries = slot.entries();
        for (std::uint32_t k = 0; k < slot.count; ++k) {
            entries[k].removed = true;
        }
    });
}

void EventHandlerTable::freeList(Slot& slot) {
    if (slot.capacity > 1) {
        ::operator delete[](slot.block, kBlockAlignment);
    }
    slot.capacity = 1;
    slot.one = Entry{};
}

bool EventHandlerTable::purgeList(Slot& slot) {
    Entry* entries = slot.entries();
    std::uint32_t kept = 0;
    for (std::uint32_t k = 0; k < slot.count; ++k) {
        if (entries[k].removed) {
            delete entries[k].handle;
        } else {
            entries[kept++] = entries[k];
        }
    }
    slot.count = kept;
    if (kept == 0) {
        freeList(slot);
        return true;
    }
    if (kept == 1 && slot.capacity > 1) {
        const Entry lone = slot.block[0];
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
    restamp();
    if (purgeList(*slot)) {
        erase(*slot);
    }
}

void EventHandlerTable::purgeAll() {
    restamp();
    bool emptied = false;
    forEachList([&](Slot& slot) {
        if (purgeList(slot)) {
            --_size;
            emptied = true;
        }
    });
    // Emptied slots would cut probe runs short: lay the names out again.
    if (emptied) {
        rebuild(_mask + 1);
    }
}
