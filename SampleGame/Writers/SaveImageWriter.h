#pragma once

#include <cstdint>
#include <vector>

namespace TestSupport {

// The 0x80000-byte save image: three player records of 256 words at 0x0000, 0x0400, 0x0800, the
// regions "play_var" 0x0C00, "play_flag" 0x2C00, "sys_var" 0x4C00, "sys_flag" 0x6C00 (0x2000 each)
// and the checksum word at 0x8C00 over the records' bytes (signed) and "play_var"'s words, modulo
// 0x800. Starts as a new game's records; build() stores the checksum unless one was forced.
class SaveImageWriter {
public:
    static constexpr std::uint32_t kSize = 0x80000;
    static constexpr std::uint32_t kPlayVar = 0x0C00;
    static constexpr std::uint32_t kPlayFlag = 0x2C00;
    static constexpr std::uint32_t kSysVar = 0x4C00;
    static constexpr std::uint32_t kSysFlag = 0x6C00;
    static constexpr std::uint32_t kChecksum = 0x8C00;

    SaveImageWriter();

    SaveImageWriter& recordWord(int character, int word, std::int32_t value);
    SaveImageWriter& u8(std::uint32_t offset, std::uint8_t value);
    SaveImageWriter& u32(std::uint32_t offset, std::uint32_t value);
    SaveImageWriter& forceChecksum(std::uint32_t value) {
        _forced = true;
        _forcedChecksum = value;
        return *this;
    }

    std::vector<std::uint8_t> build() const;
    static std::uint32_t checksumOf(const std::vector<std::uint8_t>& image);
    static std::int32_t recordWordOf(const std::vector<std::uint8_t>& image, int character, int word);

private:
    std::vector<std::uint8_t> _image;
    bool _forced = false;
    std::uint32_t _forcedChecksum = 0;
};

} // namespace TestSupport
