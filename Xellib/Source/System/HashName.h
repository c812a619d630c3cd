#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Xellib {

namespace Detail {

constexpr std::array<std::uint32_t, 256> makeCrcTable() noexcept {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        }
        table[i] = c;
    }
    return table;
}

inline constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

} // namespace Detail

// Continues the register over more bytes; exposed for the 64-bit resource ids, whose second pass starts
// from the first pass's result.
constexpr std::uint32_t hashContinue(std::uint32_t h, std::string_view bytes) noexcept {
    for (char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        h = (h >> 8) ^ Detail::kCrcTable[(h ^ b) & 0xFFu];
    }
    return h;
}

// Not the common CRC-32: the register starts with the length and is never inverted, so the values
// match the ones stored in the game's data files.
constexpr std::uint32_t hashName(std::string_view text) noexcept {
    return hashContinue(static_cast<std::uint32_t>(text.size()), text);
}

constexpr std::uint32_t hashName(const char* text) noexcept {
    if (text == nullptr) {
        return 0;
    }
    return hashName(std::string_view(text));
}

} // namespace Xellib
