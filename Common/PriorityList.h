#pragma once

#include <cstdint>
#include <set>
#include <unordered_map>

class CPriorityList;

// The item side of a priority list: remembers the lists it is in, so destroying the setting that
// carries it takes it out of every one. All callers join for the item itself.
// Threads: one item and its lists are used by one thread at a time (the Update thread).
class CPriorityItemBase {
public:
    CPriorityItemBase() = default;
    CPriorityItemBase(const CPriorityItemBase&) = delete;
    CPriorityItemBase& operator=(const CPriorityItemBase&) = delete;
    virtual ~CPriorityItemBase();

    // False when the item already belongs to another owner.
    bool JoinList(CPriorityList* list, CPriorityItemBase* owner);
    // False when the item was not in the list.
    bool LeaveList(CPriorityList* list);
    // Only for an item that owns itself.
    void LeaveAllLists();

    const std::set<CPriorityList*>& Lists() const { return _lists; }
    CPriorityItemBase* Owner() const { return _owner; }

private:
    std::set<CPriorityList*> _lists;
    CPriorityItemBase* _owner = nullptr;
};

// T is the setting that carries the item.
template <typename T> class CPriorityItem : public CPriorityItemBase {};

// Requests for one kind of setting, each with a priority; the top is the highest priority and, among
// equals, the one added last. Threads: as its items.
class CPriorityList {
public:
    struct Entry {
        std::uint32_t priority = 0;
        std::uint32_t id = 0;
    };

    CPriorityList() = default;
    CPriorityList(const CPriorityList&) = delete;
    CPriorityList& operator=(const CPriorityList&) = delete;
    ~CPriorityList();

    // Whether the top changed; true when the item was already in the list (its entry is kept).
    bool Add(CPriorityItemBase* item, std::uint32_t priority);
    // Whether the top changed; false for an item not in the list.
    bool Remove(CPriorityItemBase* item);
    bool SelectTop();
    // Every item forgets the list; ids start again from 0.
    void Clear();

    CPriorityItemBase* Top() const { return _top; }
    template <typename T> T* TopAs() const { return static_cast<T*>(_top); }
    const std::unordered_map<CPriorityItemBase*, Entry>& Entries() const { return _entries; }

private:
    std::unordered_map<CPriorityItemBase*, Entry> _entries;
    CPriorityItemBase* _top = nullptr;
    std::uint32_t _nextId = 0;
};
