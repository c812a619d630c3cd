#pragma once

#include <cstdint>

namespace Xellib::Resource {

class Arena;

// Identifies a resource type by address; every type owns one record below, so tags are process-unique.
struct TypeTagRecord {
    const char* name;
};
using TypeTag = const TypeTagRecord*;

namespace TypeTags {
// Belongs to no type; answered for ids an arena does not hold.
inline constexpr TypeTagRecord None{"None"};
inline constexpr TypeTagRecord Binary{"Binary"};
inline constexpr TypeTagRecord Qmd2{"Qmd2"};
inline constexpr TypeTagRecord Qmo{"Qmo"};
inline constexpr TypeTagRecord QmoExpand{"QmoExpand"};
inline constexpr TypeTagRecord Qmv{"Qmv"};
inline constexpr TypeTagRecord Qcm{"Qcm"};
inline constexpr TypeTagRecord Texture{"Texture"};
inline constexpr TypeTagRecord Lipsync{"Lipsync"};
inline constexpr TypeTagRecord FontBinary{"FontBinary"};
inline constexpr TypeTagRecord TextData{"TextData"};
inline constexpr TypeTagRecord Material{"Material"};
inline constexpr TypeTagRecord DataPack{"DataPack"};
inline constexpr TypeTagRecord Cat{"Cat"};
} // namespace TypeTags

struct CreateResult {
    void* object = nullptr;
    // Set when the object keeps no pointer into the file bytes, so the arena may free them at once.
    bool discardData = false;
};

// Runs on the arena's loader thread; heap calls go through Arena::allocate/deallocate (they lock).
using CreateFunction = CreateResult (*)(void* data, std::uint32_t size, Arena& arena);
// Runs on the thread that drops the last reference; frees what create took, never the file bytes.
using DestroyFunction = void (*)(void* object, Arena& arena);

struct Policy {
    TypeTag typeTag = nullptr;
    CreateFunction create = nullptr;
    DestroyFunction destroy = nullptr;
    std::uint32_t nameHash = 0;
};

} // namespace Xellib::Resource
