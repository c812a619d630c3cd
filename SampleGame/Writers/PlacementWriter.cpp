#include "SampleGame/Writers/PlacementWriter.h"

#include "SampleGame/Writers/DataPackWriter.h"

#include <cstring>
#include <string>

namespace TestSupport {

PlacementEntryWriter::PlacementEntryWriter() : _bytes(128, 0) {
    scale(1.0f, 1.0f, 1.0f);
    for (int slot = 0; slot < 8; ++slot) {
        i16(0x44 + 2 * slot, -1);
    }
}

PlacementEntryWriter& PlacementEntryWriter::members(std::initializer_list<std::int8_t> kinds) {
    int slot = 0;
    for (std::int8_t k : kinds) {
        i16(0x44 + 2 * slot++, static_cast<std::int16_t>(static_cast<std::uint8_t>(k) | 0x0100));
    }
    return *this;
}

PlacementEntryWriter& PlacementEntryWriter::i32(std::uint32_t offset, std::int32_t value) {
    std::memcpy(_bytes.data() + offset, &value, 4);
    return *this;
}

PlacementEntryWriter& PlacementEntryWriter::i16(std::uint32_t offset, std::int16_t value) {
    std::memcpy(_bytes.data() + offset, &value, 2);
    return *this;
}

PlacementEntryWriter& PlacementEntryWriter::f32(std::uint32_t offset, float value) {
    std::memcpy(_bytes.data() + offset, &value, 4);
    return *this;
}

PlacementEntryWriter& PlacementEntryWriter::floats(std::uint32_t offset, float x, float y, float z) {
    return f32(offset, x).f32(offset + 4, y).f32(offset + 8, z);
}

std::vector<std::uint8_t> placementBlock(const std::vector<PlacementEntryWriter>& entries,
                                         std::optional<std::int32_t> claimedCount) {
    std::vector<std::uint8_t> block(16, 0);
    const std::int32_t count = claimedCount.value_or(static_cast<std::int32_t>(entries.size()));
    std::memcpy(block.data() + 12, &count, 4);
    for (const PlacementEntryWriter& entry : entries) {
        block.insert(block.end(), entry.bytes().begin(), entry.bytes().end());
    }
    return block;
}

std::vector<std::uint8_t> placementPack(const std::vector<std::vector<std::uint8_t>>& blocks) {
    DataPackWriter pack;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        pack.add("block" + std::to_string(i), "bin", blocks[i]);
    }
    return pack.build();
}

} // namespace TestSupport
