#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace TestSupport {

// One 128-byte stage placement entry; scale starts at (1, 1, 1).
class PlacementEntryWriter {
public:
    PlacementEntryWriter();

    PlacementEntryWriter& position(float x, float y, float z) { return floats(0x00, x, y, z); }
    PlacementEntryWriter& rotation(float x, float y, float z) { return floats(0x0C, x, y, z); }
    // For an area: width, height, depth.
    PlacementEntryWriter& scale(float x, float y, float z) { return floats(0x18, x, y, z); }
    PlacementEntryWriter& list(std::int32_t number) { return i32(0x24, number); }
    PlacementEntryWriter& kind(std::int32_t kind) { return i32(0x28, kind); }
    // List 3.
    PlacementEntryWriter& eventType(std::int16_t type) { return i16(0x30, type); }
    PlacementEntryWriter& eventValue(std::int16_t value) { return i16(0x34, value); }
    // Kind 255: up to eight member kinds (low byte of each 16-bit slot); the rest unused (-1).
    PlacementEntryWriter& members(std::initializer_list<std::int8_t> kinds);

    PlacementEntryWriter& i32(std::uint32_t offset, std::int32_t value);
    PlacementEntryWriter& i16(std::uint32_t offset, std::int16_t value);
    PlacementEntryWriter& f32(std::uint32_t offset, float value);

    const std::vector<std::uint8_t>& bytes() const { return _bytes; }

private:
    PlacementEntryWriter& floats(std::uint32_t offset, float x, float y, float z);
    std::vector<std::uint8_t> _bytes;
};

// A placement block: 12 unread bytes, the entry count (the real one unless given), the entries.
std::vector<std::uint8_t> placementBlock(const std::vector<PlacementEntryWriter>& entries,
                                         std::optional<std::int32_t> claimedCount = std::nullopt);

// A stage's data pack holding the blocks as "bin" entries in order.
std::vector<std::uint8_t> placementPack(const std::vector<std::vector<std::uint8_t>>& blocks);

} // namespace TestSupport
