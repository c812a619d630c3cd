#pragma once

#include "Xellib/Source/System/VectorMath.h"

#include <array>
#include <cstdint>
#include <vector>

namespace DataPack {
class Head;
}

// Offsets inside a 128-byte placement entry that every list shares.
namespace PlacementEntry {
constexpr std::uint32_t kSize = 128;
constexpr std::uint32_t kPosition = 0x00;
constexpr std::uint32_t kRotation = 0x0C;
constexpr std::uint32_t kScale = 0x18;
constexpr std::uint32_t kListNumber = 0x24;
constexpr std::uint32_t kKind = 0x28;
constexpr std::uint32_t kEventType = 0x30;
constexpr std::uint32_t kEventValue = 0x34;
constexpr std::uint32_t kMemberSlots = 0x44;
constexpr std::int32_t kGroupKind = 255;
constexpr int kMemberSlotCount = 8;
} // namespace PlacementEntry

// One block of a placement list: one area. entries points at count 128-byte entries inside the
// stage file's pack, which outlives the list.
struct PlacementArea {
    const std::uint8_t* block = nullptr;
    const std::uint8_t* entries = nullptr;
    std::int32_t count = 0;
    // The distinct kinds of the entries in order of first appearance (kind 255 gives its members).
    std::vector<std::int32_t> kinds;
};

using PlacementList = std::vector<PlacementArea>;
// 0 characters, 1 gadgets, 3 event points and areas; the stage scene owns them.
using PlacementLists = std::array<PlacementList, 5>;

// Appends one area per usable "bin" block of the stage file to the list its first entry names. A block
// whose count does not fit it, or whose list number is outside 0..4, is skipped with a log line.
// Update thread.
void ReadPlacement(PlacementLists& lists, const DataPack::Head& stageFile);
// Empties every list.
void ClearPlacement(PlacementLists& lists);

// The entries of that area in order; empty for an area outside the list.
std::vector<const std::uint8_t*> GetAreaEntries(const PlacementList& list, std::int32_t area);

// Scale, then the Euler rotation, then the translation of the entry.
Xellib::Matrix44 PlacementEntryMatrix(const std::uint8_t* entry);

// Each kind of every area of the list once, in order of first appearance over the areas.
void CollectPlacementKinds(std::int32_t list, std::vector<std::int32_t>& kinds, const PlacementLists& lists);
