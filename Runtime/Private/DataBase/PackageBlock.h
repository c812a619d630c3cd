#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace XelEngine {

struct PackageEntry;

// View of a typed directory of named sub-blocks in one little-endian image: 28-byte type text,
// stamp u32 at 28, count i32 at 32, then 72-byte entries (64-byte name, offset i32, size u32) from
// 36. The view keeps the image's address and size; the image must outlive it and is never written.
struct PackageBlock {
    static constexpr std::size_t kHeaderSize = 36;
    static constexpr std::size_t kTypeSize = 28;
    static constexpr std::size_t kEntrySize = 72;
    static constexpr std::size_t kNameSize = 64;

    char type[kTypeSize + 1] = {};
    std::uint32_t stamp = 0;
    std::int32_t count = 0;
    const std::uint8_t* image = nullptr;
    std::uint64_t imageSize = 0;

    // Nullopt when the image is too small for the header.
    static std::optional<PackageBlock> fromImage(const void* image, std::uint64_t size);
    // A package nested in an entry of another one, bounded by that entry's size.
    static std::optional<PackageBlock> fromEntry(const PackageEntry& entry);

    bool isType(const char* text) const;
};

struct PackageEntry {
    std::string name;
    std::uint32_t size = 0;
    const std::uint8_t* data = nullptr;
};

// Entries in directory order. Directory records past the image end are not read, and an entry whose
// data does not lie inside the image is left out, so every returned entry can be read in full.
// Threads: any.
std::vector<PackageEntry> readPackageEntries(const PackageBlock& block);

// What is wrong with the directory, or empty when nothing is: a count below 0 or past the records the
// image holds, an entry whose data lies outside the image. A reader that must not go on with a part
// of its package (readPackageEntries leaves such entries out) refuses it with this line.
std::string packageDamage(const PackageBlock& block);

// Logs "<what> refused: <damage>" on the error channel and answers true when the package is damaged.
bool refuseDamagedPackage(const PackageBlock& block, const std::string& what);

// The first entry of that name, or null.
const PackageEntry* findPackageEntry(const std::vector<PackageEntry>& entries, const char* name);

} // namespace XelEngine
