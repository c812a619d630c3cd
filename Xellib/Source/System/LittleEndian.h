#pragma once

#include <cstdint>
#include <cstring>

// Little-endian field loads from byte images, byte by byte so unaligned fields stay legal. Callers check the
// range first.
namespace Xellib {

// Whether length bytes at offset lie inside an image of size bytes; 64-bit, so nothing wraps.
inline bool fitsInImage(std::uint64_t offset, std::uint64_t length, std::uint64_t size) noexcept {
    return offset <= size && length <= size - offset;
}

inline std::uint8_t loadU8(const std::uint8_t* p) noexcept {
    return *p;
}

inline std::uint16_t loadU16(const std::uint8_t* p) noexcept {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t loadU32(const std::uint8_t* p) noexcept {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t loadU64(const std::uint8_t* p) noexcept {
    return static_cast<std::uint64_t>(loadU32(p)) | (static_cast<std::uint64_t>(loadU32(p + 4)) << 32);
}

inline std::int16_t loadI16(const std::uint8_t* p) noexcept {
    return static_cast<std::int16_t>(loadU16(p));
}

inline std::int32_t loadI32(const std::uint8_t* p) noexcept {
    return static_cast<std::int32_t>(loadU32(p));
}

inline float loadF32(const std::uint8_t* p) noexcept {
    const std::uint32_t bits = loadU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline float bitsToFloat(std::uint32_t bits) noexcept {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace Xellib
