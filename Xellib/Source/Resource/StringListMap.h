#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <vector>

// Named lists of texts pointing into a selecter document.
using StringListTable = HashTable<std::vector<const char*>>;

struct StringListMap {
    // Null when the entry is absent; std::out_of_range("invalid vector<T> subscript") past its list.
    static const char* GetAt(const StringListTable& entries, CHashWrap name, std::int32_t index);
    // Null when the entry is absent or empty; else the text at rand() modulo the list length.
    static const char* GetRandom(const StringListTable& entries, CHashWrap name);
};
