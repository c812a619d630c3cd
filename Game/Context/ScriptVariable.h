#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

// The script-variable store: each declared name hash maps to the address of its slot inside one of the
// game context's regions, with the type code it was declared with. Readers read a slot at the width
// they expect.
// Threads: Update thread (the task tree and the components it drives).
class ScriptVariable {
public:
    ScriptVariable();

    // Lays the entries of a region blob (count, offset table, then type code, name and default of each)
    // out in a region of regionSize bytes at base and binds their names: each slot takes its default,
    // bytes between slots keep what they held, and a name already bound keeps its first slot. An entry
    // that does not fit the blob or the region ends the registration with one log line. Returns the
    // number of entries laid out.
    std::uint32_t RegisterRegion(const std::uint8_t* blob, std::uint32_t blobSize, std::uint8_t* base,
                                 std::uint32_t regionSize);

    // The slot of a declared name; an undeclared one throws "invalid unordered_map<K, T> key" and is
    // logged, once a name, as "script variable <name> is not declared" (by its text when the caller gives
    // it, else by its hash): a game that reads or writes a name its data never declared says so.
    void* At(const CHashWrap& name) const;
    void* At(const char* name) const;
    // The slot when an access of width bytes stays inside its region, else null: the store keeps no
    // type, so data may read a flag at the last byte of a region as a word.
    void* At(const CHashWrap& name, std::uint32_t width) const;
    void* At(const char* name, std::uint32_t width) const;
    bool Contains(const CHashWrap& name) const { return _slots.count(name.GetHash()) != 0; }
    // The declared type code (0, 1 flag; 2 16-bit; 3 32-bit; 4 float); an undeclared name throws as At.
    std::uint8_t TypeOf(const char* name) const { return find(CHashWrap(name), name).type; }
    std::size_t Size() const { return _slots.size(); }

    // Width in bytes of a type code (0, 1: 1; 2: 2; 3, 4: 4), 0 for an unknown code.
    static std::uint32_t TypeWidth(std::uint8_t type);

private:
    struct Slot {
        std::uint8_t* at;
        // Bytes from the slot to the end of its region.
        std::uint32_t room;
        std::uint8_t type;
    };
    const Slot& find(const CHashWrap& name, const char* text = nullptr) const;
    void* fit(const Slot& slot, std::uint32_t width) const { return width <= slot.room ? slot.at : nullptr; }

    std::unordered_map<std::uint32_t, Slot, HashValueHasher> _slots;
    // Undeclared names already logged; the mutex guards only this rare path.
    mutable std::mutex _undeclaredMutex;
    mutable std::unordered_set<std::uint32_t> _undeclared;
};
