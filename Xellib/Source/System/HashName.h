#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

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

// Tables for eight bytes a step: table k advances a byte through k further zero bytes.
constexpr std::array<std::array<std::uint32_t, 256>, 8> makeSliceTables() noexcept {
    std::array<std::array<std::uint32_t, 256>, 8> tables{};
    tables[0] = kCrcTable;
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t previous = tables[k - 1][i];
            tables[k][i] = (previous >> 8) ^ kCrcTable[previous & 0xFFu];
        }
    }
    return tables;
}

inline constexpr std::array<std::array<std::uint32_t, 256>, 8> kSliceTables = makeSliceTables();

constexpr std::uint32_t hashBytewise(std::uint32_t h, const char* bytes, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        h = (h >> 8) ^ kCrcTable[(h ^ b) & 0xFFu];
    }
    return h;
}

// The same register update, eight bytes a step; bit-identical to the byte loop.
inline std::uint32_t hashSliced(std::uint32_t h, const char* bytes, std::size_t count) noexcept {
    static_assert(std::endian::native == std::endian::little);
    const auto& t = kSliceTables;
    while (count >= 8) {
        std::uint32_t low;
        std::uint32_t high;
        std::memcpy(&low, bytes, 4);
        std::memcpy(&high, bytes + 4, 4);
        low ^= h;
        h = t[7][low & 0xFFu] ^ t[6][(low >> 8) & 0xFFu] ^ t[5][(low >> 16) & 0xFFu] ^ t[4][low >> 24] ^
            t[3][high & 0xFFu] ^ t[2][(high >> 8) & 0xFFu] ^ t[1][(high >> 16) & 0xFFu] ^ t[0][high >> 24];
        bytes += 8;
        count -= 8;
    }
    return hashBytewise(h, bytes, count);
}

} // namespace Detail

// Continues the register over more bytes; exposed for the 64-bit resource ids, whose second pass starts
// from the first pass's result.
constexpr std::uint32_t hashContinue(std::uint32_t h, std::string_view bytes) noexcept {
    if (std::is_constant_evaluated()) {
        return Detail::hashBytewise(h, bytes.data(), bytes.size());
    }
    return Detail::hashSliced(h, bytes.data(), bytes.size());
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
