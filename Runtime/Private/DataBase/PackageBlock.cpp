#include "Runtime/Private/DataBase/PackageBlock.h"

#include "Xellib/Source/DevTool/DebugLog.h"

#include <algorithm>
#include <cstring>

namespace XelEngine {
namespace {

std::uint32_t readU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::string fixedText(const std::uint8_t* p, std::size_t size) {
    const void* nul = std::memchr(p, 0, size);
    const std::size_t length =
        nul == nullptr ? size : static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - p);
    return std::string(reinterpret_cast<const char*>(p), length);
}

} // namespace

std::optional<PackageBlock> PackageBlock::fromImage(const void* image, std::uint64_t size) {
    if (image == nullptr || size < kHeaderSize) {
        return std::nullopt;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(image);
    PackageBlock block;
    const std::string type = fixedText(bytes, kTypeSize);
    std::memcpy(block.type, type.data(), type.size());
    block.stamp = readU32(bytes + 28);
    block.count = static_cast<std::int32_t>(readU32(bytes + 32));
    block.image = bytes;
    block.imageSize = size;
    return block;
}

std::optional<PackageBlock> PackageBlock::fromEntry(const PackageEntry& entry) {
    return fromImage(entry.data, entry.size);
}

bool PackageBlock::isType(const char* text) const {
    return std::strcmp(type, text) == 0;
}

std::vector<PackageEntry> readPackageEntries(const PackageBlock& block) {
    std::vector<PackageEntry> entries;
    if (block.count <= 0 || block.image == nullptr || block.imageSize < PackageBlock::kHeaderSize) {
        return entries;
    }
    const std::uint64_t room = (block.imageSize - PackageBlock::kHeaderSize) / PackageBlock::kEntrySize;
    const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(block.count), room);
    entries.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* record = block.image + PackageBlock::kHeaderSize + PackageBlock::kEntrySize * i;
        const auto offset = static_cast<std::int32_t>(readU32(record + 64));
        const std::uint32_t size = readU32(record + 68);
        if (offset < 0 || static_cast<std::uint64_t>(offset) + size > block.imageSize) {
            continue;
        }
        entries.push_back({fixedText(record, PackageBlock::kNameSize), size, block.image + offset});
    }
    return entries;
}

std::string packageDamage(const PackageBlock& block) {
    if (block.image == nullptr || block.imageSize < PackageBlock::kHeaderSize) {
        return "no package header";
    }
    if (block.count < 0) {
        return "a count of " + std::to_string(block.count);
    }
    const std::uint64_t room = (block.imageSize - PackageBlock::kHeaderSize) / PackageBlock::kEntrySize;
    if (static_cast<std::uint64_t>(block.count) > room) {
        return "a count of " + std::to_string(block.count) + " where the file holds " + std::to_string(room) +
               " records";
    }
    for (std::int32_t i = 0; i < block.count; ++i) {
        const std::uint8_t* record =
            block.image + PackageBlock::kHeaderSize + PackageBlock::kEntrySize * static_cast<std::size_t>(i);
        const auto offset = static_cast<std::int32_t>(readU32(record + 64));
        const std::uint32_t size = readU32(record + 68);
        if (offset < 0 || static_cast<std::uint64_t>(offset) + size > block.imageSize) {
            return "entry " + std::to_string(i) + " (\"" + fixedText(record, PackageBlock::kNameSize) +
                   "\") lies past the end of the file";
        }
    }
    return {};
}

bool refuseDamagedPackage(const PackageBlock& block, const std::string& what) {
    const std::string damage = packageDamage(block);
    if (damage.empty()) {
        return false;
    }
    Xellib::DebugLog::getInstance().printError(tsd::string((what + " refused: " + damage).c_str()));
    return true;
}

const PackageEntry* findPackageEntry(const std::vector<PackageEntry>& entries, const char* name) {
    for (const PackageEntry& entry : entries) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace XelEngine
