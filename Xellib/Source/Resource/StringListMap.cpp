/*
 * Picks one text from a named list, by index or at random. The answer is the stored pointer, not a
 * copy.
 */
#include "Xellib/Source/Resource/StringListMap.h"

#include "Platform/Rand.h"

#include <stdexcept>

const char* StringListMap::GetAt(const StringListTable& entries, CHashWrap name, std::int32_t index) {
    const auto found = entries.find(name);
    if (found == entries.end()) {
        return nullptr;
    }
    // A list that is present but empty throws for every index, unlike an absent name.
    if (index < 0 || static_cast<std::size_t>(index) >= found->second.size()) {
        throw std::out_of_range("invalid vector<T> subscript");
    }
    return found->second[static_cast<std::size_t>(index)];
}

const char* StringListMap::GetRandom(const StringListTable& entries, CHashWrap name) {
    const auto found = entries.find(name);
    // The empty test also keeps the modulo below from dividing by zero.
    if (found == entries.end() || found->second.empty()) {
        return nullptr;
    }
    return found->second[static_cast<std::size_t>(Crt::rand()) % found->second.size()];
}
