#pragma once
// Least form: the script-variable store as a table from name hash to one 32-bit slot, declared by
// name; readers read a slot at the width they expect. The regions and the save image come with the
// game flow.

#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <cstring>

class ScriptVariable {
public:
    ScriptVariable() : _slots(64) {}

    void DeclareInt(const char* name, std::int32_t value) {
        std::memcpy(&_slots[CHashWrap(name)], &value, 4);
    }
    void DeclareFloat(const char* name, float value) { std::memcpy(&_slots[CHashWrap(name)], &value, 4); }
    // The slot of a declared name; an undeclared one throws "invalid unordered_map<K, T> key".
    void* At(const CHashWrap& name) { return &hashTableAt(_slots, name); }
    std::int32_t ReadInt(const CHashWrap& name) {
        std::int32_t value;
        std::memcpy(&value, At(name), 4);
        return value;
    }
    float ReadFloat(const CHashWrap& name) {
        float value;
        std::memcpy(&value, At(name), 4);
        return value;
    }

private:
    HashTable<std::uint32_t> _slots;
};
