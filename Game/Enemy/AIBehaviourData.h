#pragma once
// An enemy's behaviour data: five "bin" entries of its AI data pack, read in place. The references kept
// here point into the pack, so the pack's handle is kept with them.
//
// Threads: Update thread.

#include "Xellib/Source/Resource/Handle.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DataPack {
class Head;
}

struct AIConditionRef {
    std::int32_t id = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
};

// One 208-byte behaviour record of "ai_info", 52 little-endian words.
class AIBehaviourRecord {
public:
    static constexpr std::size_t kSize = 208;
    static constexpr int kStartConditions = 4;
    static constexpr int kTransitions = 3;
    static constexpr int kTransitionConditions = 3;

    explicit AIBehaviourRecord(const std::uint8_t* address) : _address(address) {}

    std::int32_t word(int index) const;
    std::int32_t key() const { return word(0); }
    std::int32_t id() const { return word(1); }
    bool interrupts() const { return word(3) != 0; }
    std::int32_t actionId() const { return word(4); }
    std::int32_t parameter(int index) const { return word(5 + index); }
    AIConditionRef startCondition(int index) const { return conditionAt(10 + 3 * index); }
    AIConditionRef transitionCondition(int transition, int index) const {
        return conditionAt(22 + 10 * transition + 3 * index);
    }
    std::int32_t nextId(int transition) const { return word(31 + 10 * transition); }
    const std::uint8_t* address() const { return _address; }

private:
    AIConditionRef conditionAt(int word) const;
    const std::uint8_t* _address;
};

// A 16-byte record of "ai_summon".
struct AISummonRecord {
    std::int32_t id = -1;
    std::int32_t first = 0;  // S1 of each appear request
    std::int32_t second = 0; // S2 of each appear request
    std::int32_t count = 0;  // N appearances
};

// A 32-byte record of "ai_wander".
struct AIWanderRecord {
    std::int32_t id = -1;
    std::int32_t shortestWait = 0; // W1, frames
    std::int32_t waitBound = 0;    // W2, frames
    float shortestWalk = 0.0f;     // D5, metres
    float longestWalk = 0.0f;      // D6, metres
    std::int32_t walkOnPercent = 0;
};

class AIBehaviourData {
public:
    static constexpr int kListedActions = 60;
    static constexpr int kSummonRecords = 9;
    static constexpr int kWanderRecords = 9;
    static constexpr std::size_t kNameSize = 32;
    static constexpr int kFirstConditionId = -1;
    static constexpr int kLastConditionId = 50;
    static constexpr int kLastActionId = 88;

    // Empties the lists, then reads the pack that the stage's pack map holds under the name. A missing
    // name or entry, a pack not loaded, or damaged entries leave the data empty and are logged. The
    // previous pack's handle goes; a caller still reading an old record keeps its own handle.
    bool Load(const char* name);
    // Takes the references from the pack's entries, checking every size, count and id first; throws
    // "invalid unordered_map<K, T> key" for a missing entry and Xellib::Resource::CorruptImage for a
    // damaged one, changing nothing.
    void Read(const DataPack::Head& pack);
    void Clear();

    const std::vector<const std::uint8_t*>& behaviours() const { return _behaviours; }
    AIBehaviourRecord behaviour(std::size_t index) const { return AIBehaviourRecord(_behaviours[index]); }
    // The records with a non-negative id, in file order.
    const std::vector<const std::uint8_t*>& summons() const { return _summons; }
    const std::vector<const std::uint8_t*>& wanders() const { return _wanders; }
    // The first record of the id in file order, false when none.
    bool FindSummon(std::int32_t id, AISummonRecord& out) const;
    bool FindWander(std::int32_t id, AIWanderRecord& out) const;
    // The name of the action that listed action id 12 + index starts; null outside the list or without data.
    const char* ListedActionName(int index) const;
    // The personal radius in metres, read as its bits for "GetPersonalArea"; 0 without data.
    std::int32_t PersonalAreaBits() const;
    // The appear action of "StartAppear" index (from 1); null when the entry is missing or empty.
    const char* AppearName(std::int32_t index) const;

    const Xellib::Resource::Handle& pack() const { return _pack; }

private:
    Xellib::Resource::Handle _pack;
    const std::uint8_t* _list = nullptr;
    const std::uint8_t* _personal = nullptr;
    std::uint32_t _personalSize = 0;
    std::vector<const std::uint8_t*> _behaviours;
    std::vector<const std::uint8_t*> _summons;
    std::vector<const std::uint8_t*> _wanders;
};
