#pragma once

#include <cstddef>
#include <cstdint>

class CEventHandle;

// The handler table of an event object: per name hash, its handles in registration order. Names sit
// in one open-addressed array (power-of-two size, probed from the hash itself, at most half full), and
// each slot holds its handles side by side: a lone handle in place, more in a block of their own. A
// send finds its name in one probe and reads the handles in order without a node per name or a list
// object between. The table owns the handles it lists.
// Not thread safe: its event object's thread only.
class EventHandlerTable {
public:
    EventHandlerTable() = default;
    EventHandlerTable(const EventHandlerTable&) = delete;
    EventHandlerTable& operator=(const EventHandlerTable&) = delete;
    // Deletes every handle still listed.
    ~EventHandlerTable();

    bool empty() const { return _size == 0; }
    // The names listed.
    std::size_t size() const { return _size; }

    // The handles listed under the name, null when it has none; count receives how many. The pointer
    // stays valid until the table's shape changes (below).
    CEventHandle* const* find(std::uint32_t hash, std::uint32_t& count) const;
    // Appends the handle to the name's list, making the list when the name has none.
    void append(std::uint32_t hash, CEventHandle* handle);
    // Sets the removed flag of the first listed handle equal to handle; false when the name has no list.
    bool markRemoved(std::uint32_t hash, CEventHandle* handle);
    // Unlinks and deletes the name's handles whose removed flag is set, in list order, and drops the
    // name once its list is empty.
    void purge(std::uint32_t hash);
    // The same for every name.
    void purgeAll();
    // Calls f(handle) for every listed handle.
    template <typename F> void forEachHandle(F f) const;

    // Changes whenever a list's handles may have moved in memory (a list or the table grew, a handle
    // went): a walk holding a find() result looks its name up again after a change.
    std::uint32_t shape() const { return _shape; }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t count = 0;    // 0 marks a free slot
        std::uint32_t capacity = 1; // above 1 the handles are in `block`
        union {
            CEventHandle* one = nullptr;
            CEventHandle** block;
        };
        CEventHandle** handles() { return capacity > 1 ? block : &one; }
        CEventHandle* const* handles() const { return capacity > 1 ? block : &one; }
    };

    Slot* slotOf(std::uint32_t hash) const;
    Slot& claim(std::uint32_t hash);
    // Empties the slot and moves later slots of its probe run back, so every name stays reachable.
    void erase(Slot& slot);
    // Drops the removed handles of one list; true when the list became empty.
    static bool purgeList(Slot& slot);
    static void freeList(Slot& slot);

    std::uint32_t home(std::uint32_t hash) const { return (hash * 0x9E3779B9u) >> _shift; }
    void rebuild(std::uint32_t slots);

    Slot* _slots = nullptr;
    std::uint32_t _mask = 0; // slot count - 1 while there are slots
    std::uint32_t _shift = 32;
    std::uint32_t _size = 0;
    std::uint32_t _shape = 0;
};

template <typename F> void EventHandlerTable::forEachHandle(F f) const {
    if (_slots == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i <= _mask; ++i) {
        const Slot& slot = _slots[i];
        CEventHandle* const* handles = slot.handles();
        for (std::uint32_t k = 0; k < slot.count; ++k) {
            f(handles[k]);
        }
    }
}
