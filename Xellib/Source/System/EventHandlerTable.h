#pragma once

#include "Xellib/Source/System/EventCallCopy.h"

#include <cstddef>
#include <cstdint>

class CEventHandle;

// The handler table of an event object: per name hash, its handlers in registration order. Names sit
// in one open-addressed array of line-sized slots (power-of-two count, probed from the hash, at most
// three quarters full), and each slot holds its name's handlers side by side: a lone handler in the
// slot itself, more in a block of their own. A handler's entry carries its handle, its removed flag
// and, when the callable allows it, a copy of the call, so a send reads the slot and its entries in
// order and calls without reading the handles. The table owns the handles it lists.
// Not thread safe: its event object's thread only.
class EventHandlerTable {
public:
    struct Entry {
        CEventHandle* handle = nullptr;
        CEventCallCopy call;
        bool removed = false;
    };

    EventHandlerTable();
    EventHandlerTable(const EventHandlerTable&) = delete;
    EventHandlerTable& operator=(const EventHandlerTable&) = delete;
    // Deletes every handle still listed.
    ~EventHandlerTable();

    bool empty() const { return _size == 0; }
    // The names listed.
    std::size_t size() const { return _size; }

    // The entries listed under the name, null when it has none; count receives how many. The pointer
    // stays valid until the table's shape changes (below).
    Entry* find(std::uint32_t hash, std::uint32_t& count) const {
        if (_slots != nullptr) {
            // Never full, so a free slot ends every probe.
            for (std::uint32_t i = home(hash);; i = (i + 1) & _mask) {
                Slot& slot = _slots[i];
                if (slot.count == 0) {
                    break;
                }
                if (slot.hash == hash) {
                    count = slot.count;
                    return slot.entries();
                }
            }
        }
        count = 0;
        return nullptr;
    }
    // Appends the handle to the name's list, making the list when the name has none.
    void append(std::uint32_t hash, CEventHandle* handle);
    // Sets the removed flag of the first listed entry of handle; false when the name has no list.
    bool markRemoved(std::uint32_t hash, CEventHandle* handle);
    void markAllRemoved();
    // Unlinks the name's removed entries and deletes their handles, in list order, and drops the name
    // once its list is empty.
    void purge(std::uint32_t hash);
    // The same for every name.
    void purgeAll();

    // Changes whenever an entry was added, marked, moved or dropped, to a value no table had before: a
    // walk holding a find() result, or a copy of it, looks its name up again after a change.
    std::uint64_t stamp() const { return _stamp; }

private:
    struct alignas(64) Slot {
        std::uint32_t hash = 0;
        std::uint32_t count = 0;    // 0 marks a free slot
        std::uint32_t capacity = 1; // above 1 the entries are in `block`
        union {
            Entry one{};
            Entry* block;
        };
        Entry* entries() { return capacity > 1 ? block : &one; }
    };

    std::uint32_t home(std::uint32_t hash) const { return (hash * 0x9E3779B9u) >> _shift; }
    Slot* slotOf(std::uint32_t hash) const;
    Slot& claim(std::uint32_t hash);
    void rebuild(std::uint32_t slots);
    void restamp();
    // Empties the slot and moves later slots of its probe run back, so every name stays reachable.
    void erase(Slot& slot);
    // Calls f(slot) for every slot that lists a name.
    template <typename F> void forEachList(F f);
    // Drops the removed entries of one list; true when the list became empty.
    static bool purgeList(Slot& slot);
    static void freeList(Slot& slot);

    Slot* _slots = nullptr;
    std::uint32_t _mask = 0; // slot count - 1 while there are slots
    std::uint32_t _shift = 32;
    std::uint32_t _size = 0;
    std::uint64_t _stamp;
};
