/*
 * Picks the winner among competing requests for one setting. Item and list record each other: an
 * add first puts the list in the item's set, then the item in the list's map, and a remove undoes
 * both in the same order. Either side can therefore be destroyed first without leaving a pointer
 * to it in the other.
 */
#include "Common/PriorityList.h"

#include <vector>

CPriorityItemBase::~CPriorityItemBase() {
    LeaveAllLists();
}

bool CPriorityItemBase::JoinList(CPriorityList* list, CPriorityItemBase* owner) {
    if (_owner != nullptr && _owner != this) {
        return false;
    }
    if (_lists.insert(list).second) {
        _owner = owner;
    }
    return true;
}

bool CPriorityItemBase::LeaveList(CPriorityList* list) {
    return _lists.erase(list) != 0;
}

void CPriorityItemBase::LeaveAllLists() {
    if (_owner != this) {
        return;
    }
    // Remove changes the set being walked.
    const std::vector<CPriorityList*> lists(_lists.begin(), _lists.end());
    for (CPriorityList* list : lists) {
        list->Remove(_owner);
    }
}

CPriorityList::~CPriorityList() {
    Clear();
}

bool CPriorityList::Add(CPriorityItemBase* item, std::uint32_t priority) {
    if (item == nullptr || !item->JoinList(this, item)) {
        return false;
    }
    // try_emplace leaves an existing entry alone, so adding an item again changes neither its
    // priority nor its id.
    const auto [it, inserted] = _entries.try_emplace(item, Entry{priority, _nextId});
    if (!inserted) {
        SelectTop();
        return true;
    }
    ++_nextId;
    return SelectTop();
}

bool CPriorityList::Remove(CPriorityItemBase* item) {
    if (item == nullptr || !item->LeaveList(this)) {
        return false;
    }
    _entries.erase(item);
    return SelectTop();
}

bool CPriorityList::SelectTop() {
    std::uint32_t bestPriority = 0;
    std::uint32_t bestId = 0;
    CPriorityItemBase* best = nullptr;
    for (const auto& [item, entry] : _entries) {
        // With priorities 5, 5 and 3 under ids 0, 1 and 2, id 1 wins; >= also lets an entry with
        // priority 0 and id 0 win against the starting values.
        if (entry.priority > bestPriority || (entry.priority == bestPriority && entry.id >= bestId)) {
            bestPriority = entry.priority;
            bestId = entry.id;
            best = item;
        }
    }
    const bool changed = best != _top;
    _top = best;
    return changed;
}

void CPriorityList::Clear() {
    for (const auto& [item, entry] : _entries) {
        item->LeaveList(this);
    }
    _entries = {};
    _top = nullptr;
    _nextId = 0;
}
