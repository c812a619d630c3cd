#include "Xellib/Source/Graphic/ShaderCatalog.h"

#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <cstring>

namespace Xellib {

namespace {

using Resource::CorruptImage;

constexpr std::uint64_t kCatalogTable = 20;
constexpr std::uint64_t kEffectHeader = 16;
constexpr std::uint64_t kEffectRecord = 32;

// A zero-terminated name at offset inside the block; empty when it runs past the block.
bool nameAt(const std::uint8_t* block, std::uint64_t available, std::uint64_t offset, std::string_view& out) {
    if (offset >= available) {
        return false;
    }
    const void* end = std::memchr(block + offset, 0, static_cast<std::size_t>(available - offset));
    if (end == nullptr) {
        return false;
    }
    out =
        std::string_view(reinterpret_cast<const char*>(block + offset),
                         static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - (block + offset)));
    return true;
}

} // namespace

std::vector<ShaderCatalogEntry> readShaderCatalog(const std::uint8_t* image, std::uint64_t size) {
    if (size > 0xFFFFFFFFu) {
        throw CorruptImage("corrupt shader catalogue: larger than a pack can be");
    }
    const DataPack::Span head = DataPack::findHead(image, static_cast<std::uint32_t>(size));
    if (head.address == nullptr) {
        throw CorruptImage("corrupt shader catalogue: no head block");
    }
    // Offsets count from the head block's start and may reach past it into the rest of the pack.
    const std::uint64_t available = size - static_cast<std::uint64_t>(head.address - image);
    if (!fitsInImage(0, kCatalogTable, available)) {
        throw CorruptImage("corrupt shader catalogue: head block cut short");
    }
    if ((loadU8(head.address) & 1u) == 0) {
        throw CorruptImage("corrupt shader catalogue: entries carry no names");
    }
    const std::uint64_t count = loadU32(head.address + 4);
    if (!fitsInImage(kCatalogTable, 12 * count, available)) {
        throw CorruptImage("corrupt shader catalogue: entry table outside the pack");
    }
    std::vector<ShaderCatalogEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t dataOffset = loadU32(head.address + kCatalogTable + 4 * i);
        const std::uint32_t length = loadU32(head.address + kCatalogTable + 4 * (count + i));
        const std::uint64_t nameOffset = loadU32(head.address + kCatalogTable + 4 * (2 * count + i));
        std::string_view name;
        if (nameOffset == 0 || !nameAt(head.address, available, nameOffset, name)) {
            continue;
        }
        if (dataOffset != 0 && !fitsInImage(dataOffset, length, available)) {
            continue;
        }
        entries.push_back({name, dataOffset != 0 ? head.address + dataOffset : nullptr, length});
    }
    return entries;
}

std::vector<EffectShaderRecord> readEffectShaderFile(const std::uint8_t* image, std::uint64_t size) {
    if (image == nullptr || size < kEffectHeader) {
        throw CorruptImage("corrupt effect shader file: header cut short");
    }
    const std::uint64_t count = loadU32(image + 8);
    const std::uint64_t table = loadU32(image + 12);
    if (!fitsInImage(table, kEffectRecord * count, size)) {
        throw CorruptImage("corrupt effect shader file: record table outside the file");
    }
    std::vector<EffectShaderRecord> records;
    records.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* r = image + table + kEffectRecord * i;
        const std::uint32_t kind = loadU32(r + 4);
        const std::uint64_t offset = loadU32(r + 12);
        const std::uint32_t length = loadU32(r + 16);
        if (kind > 1 || !fitsInImage(offset, length, size)) {
            continue;
        }
        records.push_back({loadU32(r), kind, loadU32(r + 8), image + offset, length});
    }
    return records;
}

} // namespace Xellib
