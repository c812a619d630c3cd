#pragma once

#include "Xellib/Source/Resource/Handle.h"
#include "Xellib/Source/Resource/Policy.h"

#include <cstdint>
#include <string_view>

namespace Xellib::Resource {

class Arena;
class Database;

// One arena and the database over it. The owner creates both and destroys the database first.
class System {
public:
    Arena* arena = nullptr;
    Database* database = nullptr;

    // The arena's object for id when its type tag matches; null while loading or on a mismatch.
    void* get(std::uint64_t id, TypeTag tag) const;

    // Finds or inserts name and answers a handle holding one reference; empty on a type mismatch.
    Handle load(std::string_view name, TypeTag tag);
    Handle loadDataPack(std::string_view name) { return load(name, &TypeTags::DataPack); }
    Handle loadCat(std::string_view name) { return load(name, &TypeTags::Cat); }
    Handle loadTexture(std::string_view name) { return load(name, &TypeTags::Texture); }
    Handle loadFontBinary(std::string_view name) { return load(name, &TypeTags::FontBinary); }

    // Registers the default type policies; called once right after the database is built.
    void addDefaultPolicies();
};

} // namespace Xellib::Resource
