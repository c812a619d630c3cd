#include "Game/Placement/Placement.h"

#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/System/DebugPrintf.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kCountOffset = 12;
constexpr std::uint32_t kEntriesOffset = 16;

void addKind(std::vector<std::int32_t>& kinds, std::int32_t kind) {
    if (kind >= 0 && std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
        kinds.push_back(kind);
    }
}

std::vector<std::int32_t> kindsOf(const std::uint8_t* entries, std::int32_t count) {
    std::vector<std::int32_t> kinds;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = entries + i * PlacementEntry::kSize;
        const std::int32_t kind = Xellib::loadI32(entry + PlacementEntry::kKind);
        if (kind != PlacementEntry::kGroupKind) {
            addKind(kinds, kind);
            continue;
        }
        for (int slot = 0; slot < PlacementEntry::kMemberSlotCount; ++slot) {
            addKind(kinds, static_cast<std::int8_t>(entry[PlacementEntry::kMemberSlots + 2 * slot]));
        }
    }
    return kinds;
}

Xellib::Vector4 loadVector(const std::uint8_t* p) {
    return {Xellib::loadF32(p), Xellib::loadF32(p + 4), Xellib::loadF32(p + 8), 1.0f};
}

} // namespace

void ReadPlacement(PlacementLists& lists, const DataPack::Head& stageFile) {
    std::size_t blockNumber = 0;
    for (const DataPack::Span& block : stageFile.GetBinaryList()) {
        ++blockNumber;
        if (block.address == nullptr || block.size < kEntriesOffset) {
            continue;
        }
        const std::int32_t count = Xellib::loadI32(block.address + kCountOffset);
        if (count < 0) {
            ErrorPrintf("Placement: block %zu claims %d entries; skipped", blockNumber, count);
            continue;
        }
        if (count == 0) {
            continue;
        }
        if (!Xellib::fitsInImage(kEntriesOffset, std::uint64_t(count) * PlacementEntry::kSize, block.size)) {
            ErrorPrintf("Placement: block %zu claims %d entries beyond its %u bytes; skipped\n", blockNumber,
                        count, block.size);
            continue;
        }
        const std::uint8_t* entries = block.address + kEntriesOffset;
        const std::int32_t list = Xellib::loadI32(entries + PlacementEntry::kListNumber);
        if (list < 0 || list >= static_cast<std::int32_t>(lists.size())) {
            ErrorPrintf("Placement: block %zu names list %d; skipped\n", blockNumber, list);
            continue;
        }
        lists[static_cast<std::size_t>(list)].push_back(
            {block.address, entries, count, kindsOf(entries, count)});
    }
}

void ClearPlacement(PlacementLists& lists) {
    for (PlacementList& list : lists) {
        list.clear();
    }
}

std::vector<const std::uint8_t*> GetAreaEntries(const PlacementList& list, std::int32_t area) {
    std::vector<const std::uint8_t*> entries;
    if (area < 0 || static_cast<std::size_t>(area) >= list.size()) {
        return entries;
    }
    const PlacementArea& chosen = list[static_cast<std::size_t>(area)];
    for (std::int32_t i = 0; i < chosen.count; ++i) {
        entries.push_back(chosen.entries + i * PlacementEntry::kSize);
    }
    return entries;
}

Xellib::Matrix44 PlacementEntryMatrix(const std::uint8_t* entry) {
    Xellib::Matrix44 rotation;
    Xellib::eulerToMatrix(rotation, loadVector(entry + PlacementEntry::kRotation));
    const Xellib::Vector4 scale = loadVector(entry + PlacementEntry::kScale);
    const Xellib::Vector4 position = loadVector(entry + PlacementEntry::kPosition);
    Xellib::Matrix44 world;
    const float s[3] = {scale.x, scale.y, scale.z};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            world.m[row][column] = rotation.m[row][column] * s[column];
        }
    }
    world.m[0][3] = position.x;
    world.m[1][3] = position.y;
    world.m[2][3] = position.z;
    world.m[3][3] = 1.0f;
    return world;
}

void CollectPlacementKinds(std::int32_t list, std::vector<std::int32_t>& kinds, const PlacementLists& lists) {
    kinds.clear();
    if (list < 0 || static_cast<std::size_t>(list) >= lists.size()) {
        return;
    }
    for (const PlacementArea& area : lists[static_cast<std::size_t>(list)]) {
        for (std::int32_t kind : area.kinds) {
            addKind(kinds, kind);
        }
    }
}
