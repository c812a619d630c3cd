#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <string>
#include <vector>

// The game's fixed tuning table: named groups of named entries, read once at boot.
// Least form: the groups and their lookups; nothing reads the settings document into it yet.
// Filled on the Update thread by the boot loader, read-only afterwards.
class CStartSettingsReader {
public:
    struct Group {
        HashTable<std::uint32_t> firstNumbers;
        HashTable<std::uint32_t> secondNumbers;
        HashTable<std::string> texts;
        HashTable<CHashWrap> names;
        HashTable<std::int32_t> order;
        std::vector<CHashWrap> entryNames;
    };

    CStartSettingsReader();

    // A missing group throws "invalid unordered_map<K, T> key".
    Group& GetGroup(const CHashWrap& name);
    Group& GetRoot();
    // Finds or creates the group; the document reader fills groups through it.
    Group& ObtainGroup(const CHashWrap& name);

    // The published reader, null while none exists.
    static CStartSettingsReader* GetGlobal();
    static void SetGlobal(CStartSettingsReader* reader);

private:
    HashTable<Group> _groups;
};
