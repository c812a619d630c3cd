/*
 * Edits one zero-filled image in memory and hands out finished copies. All edits go through u8()
 * and u32(), whose at() calls throw when an offset lies outside the image. build() puts the
 * checksum into its copy only, so editing can go on afterwards.
 */
#include "SampleGame/Writers/SaveImageWriter.h"

#include <cstring>

namespace TestSupport {

SaveImageWriter::SaveImageWriter() : _image(kSize, 0) {
    // Words 6 to 8 of each record come from this table and words 9 to 11 are -1.
    const std::int32_t equipment[3][3] = {{0, -1, 0}, {4, 6, 6}, {8, 10, 12}};
    for (int character = 0; character < 3; ++character) {
        for (int word = 6; word < 12; ++word) {
            recordWord(character, word, word < 9 ? equipment[character][word - 6] : -1);
        }
    }
}

SaveImageWriter& SaveImageWriter::recordWord(int character, int word, std::int32_t value) {
    // Character 2, word 6 lands at 0x800 + 24 = 0x818.
    return u32(static_cast<std::uint32_t>(character * 0x400 + word * 4), static_cast<std::uint32_t>(value));
}

SaveImageWriter& SaveImageWriter::u8(std::uint32_t offset, std::uint8_t value) {
    _image.at(offset) = value;
    return *this;
}

SaveImageWriter& SaveImageWriter::u32(std::uint32_t offset, std::uint32_t value) {
    for (int b = 0; b < 4; ++b) {
        // Stores the lowest byte first.
        _image.at(offset + static_cast<std::uint32_t>(b)) = static_cast<std::uint8_t>(value >> (8 * b));
    }
    return *this;
}

std::uint32_t SaveImageWriter::checksumOf(const std::vector<std::uint8_t>& image) {
    std::int64_t sum = 0;
    for (std::uint32_t at = 0; at < kPlayVar; ++at) {
        // Bytes count as signed: 0xFF adds -1.
        sum += static_cast<std::int8_t>(image.at(at));
    }
    for (std::uint32_t at = kPlayVar; at < kPlayFlag; at += 4) {
        std::uint32_t word;
        std::memcpy(&word, image.data() + at, 4);
        sum += word;
    }
    // The mask also brings a negative sum into 0 to 2047: -1 becomes 2047.
    return static_cast<std::uint32_t>(sum & 0x7FF);
}

std::int32_t SaveImageWriter::recordWordOf(const std::vector<std::uint8_t>& image, int character, int word) {
    std::int32_t value;
    std::memcpy(&value, image.data() + character * 0x400 + word * 4, 4);
    return value;
}

std::vector<std::uint8_t> SaveImageWriter::build() const {
    std::vector<std::uint8_t> image = _image;
    const std::uint32_t checksum = _forced ? _forcedChecksum : checksumOf(image);
    std::memcpy(image.data() + kChecksum, &checksum, 4);
    return image;
}

} // namespace TestSupport
