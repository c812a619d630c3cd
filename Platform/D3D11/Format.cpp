/*
 * Turns float colours and depth values into the bytes of one texel, and answers how large a
 * format's storage elements are. encodeColor picks a case by format, passes the channels through
 * unorm, snorm16 or half and writes them with put; 32-bit float formats are copied as they are.
 * encodeDepthStencil edits a texel in place, so the part not asked for survives. The size
 * functions know more formats than the encoders do: BC1 has a size, yet encodeColor refuses it. No
 * state is kept, and the caller supplies a buffer with room for the texel.
 */
#include "Platform/D3D11/Format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Platform::D3D11 {

namespace {

// NaN is replaced before the clamp, because clamp would pass it on and lround has no defined
// result for it. Halves round away from zero: 0.5 with max 255 gives 127.5, stored as 128.
std::uint32_t unorm(float v, std::uint32_t max) {
    const float c = std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f);
    return static_cast<std::uint32_t>(std::lround(c * static_cast<float>(max)));
}

// Both ends scale by 32767, so -1 becomes -32767, 0 stays exactly 0 and -32768 is not produced.
std::int32_t snorm16(float v) {
    const float c = std::clamp(std::isnan(v) ? 0.0f : v, -1.0f, 1.0f);
    return static_cast<std::int32_t>(std::lround(c * 32767.0f));
}

std::uint16_t half(float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    const std::int32_t exponent = static_cast<std::int32_t>((bits >> 23) & 0xFF) - 127 + 15;
    std::uint32_t mantissa = bits & 0x7FFFFFu;
    // A NaN gets bit 0x200 set, since dropping its low mantissa bits could leave zero there, which
    // would read as infinity.
    if (((bits >> 23) & 0xFF) == 0xFF) {
        return static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa != 0 ? 0x200u : 0u));
    }
    if (exponent >= 31) {
        return static_cast<std::uint16_t>(sign | 0x7C00u);
    }
    // Below 2^-14 a half has no implied leading 1, so that bit is made explicit and the mantissa
    // shifted down by 14 to 24 places. 2^-25 has exponent -10 and shift 24: h is 0, the bit just
    // below it is 1, and the result rounds up to 1. Smaller magnitudes become a signed zero.
    if (exponent <= 0) {
        if (exponent < -10) {
            return static_cast<std::uint16_t>(sign);
        }
        mantissa |= 0x800000u;
        const std::uint32_t shift = static_cast<std::uint32_t>(14 - exponent);
        std::uint32_t h = mantissa >> shift;
        if ((mantissa >> (shift - 1)) & 1u) {
            ++h;
        }
        return static_cast<std::uint16_t>(sign | h);
    }
    // 65520 has exponent 30 and mantissa 0x7FF000, so h starts as 0x7BFF and rounding carries it
    // to 0x7C00, which is infinity.
    std::uint32_t h = sign | (static_cast<std::uint32_t>(exponent) << 10) | (mantissa >> 13);
    if (mantissa & 0x1000u) {
        ++h; // round half up; carries into the exponent correctly
    }
    return static_cast<std::uint16_t>(h);
}

// The type of value sets the byte count, so the casts at the calls decide how wide a channel is.
// memcpy lets the address have any alignment.
template <class T> void put(std::uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

} // namespace

// Depends on the order of the enum values. Two ranges are needed because uncompressed formats such
// as B8G8R8A8 lie between BC5 and BC6H.
std::uint32_t blockSide(DXGI_FORMAT format) {
    return (format >= DXGI_FORMAT_BC1_TYPELESS && format <= DXGI_FORMAT_BC5_SNORM) ||
                   (format >= DXGI_FORMAT_BC6H_TYPELESS && format <= DXGI_FORMAT_BC7_UNORM_SRGB)
               ? 4
               : 1;
}

// Sizes for block formats count blocks, so divide by blockSide first: a 16x16 BC1 image is 4 by 4
// blocks of 8 bytes, 128 bytes.
std::uint32_t bytesPerTexel(DXGI_FORMAT format) {
    switch (format) {
    case DXGI_FORMAT_BC1_TYPELESS:
    case DXGI_FORMAT_BC1_UNORM:
    case DXGI_FORMAT_BC1_UNORM_SRGB:
    case DXGI_FORMAT_BC4_TYPELESS:
    case DXGI_FORMAT_BC4_UNORM:
    case DXGI_FORMAT_BC4_SNORM:
        return 8;
    case DXGI_FORMAT_BC2_TYPELESS:
    case DXGI_FORMAT_BC2_UNORM:
    case DXGI_FORMAT_BC2_UNORM_SRGB:
    case DXGI_FORMAT_BC3_TYPELESS:
    case DXGI_FORMAT_BC3_UNORM:
    case DXGI_FORMAT_BC3_UNORM_SRGB:
    case DXGI_FORMAT_BC5_TYPELESS:
    case DXGI_FORMAT_BC5_UNORM:
    case DXGI_FORMAT_BC5_SNORM:
    case DXGI_FORMAT_BC6H_TYPELESS:
    case DXGI_FORMAT_BC6H_UF16:
    case DXGI_FORMAT_BC6H_SF16:
    case DXGI_FORMAT_BC7_TYPELESS:
    case DXGI_FORMAT_BC7_UNORM:
    case DXGI_FORMAT_BC7_UNORM_SRGB:
        return 16;
    case DXGI_FORMAT_R32G32B32A32_TYPELESS:
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
        return 16;
    case DXGI_FORMAT_R32G32B32_FLOAT:
        return 12;
    case DXGI_FORMAT_R16G16B16A16_TYPELESS:
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
    case DXGI_FORMAT_R16G16B16A16_UNORM:
    case DXGI_FORMAT_R16G16B16A16_UINT:
    case DXGI_FORMAT_R16G16B16A16_SNORM:
    case DXGI_FORMAT_R16G16B16A16_SINT:
    case DXGI_FORMAT_R32G32_TYPELESS:
    case DXGI_FORMAT_R32G32_FLOAT:
        return 8;
    case DXGI_FORMAT_R10G10B10A2_UNORM:
    case DXGI_FORMAT_R11G11B10_FLOAT:
    case DXGI_FORMAT_R8G8B8A8_TYPELESS:
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
    case DXGI_FORMAT_R8G8B8A8_UINT:
    case DXGI_FORMAT_R32_UINT:
    case DXGI_FORMAT_R16G16_FLOAT:
    case DXGI_FORMAT_R16G16_UNORM:
    case DXGI_FORMAT_R32_TYPELESS:
    case DXGI_FORMAT_D32_FLOAT:
    case DXGI_FORMAT_R32_FLOAT:
    case DXGI_FORMAT_R24G8_TYPELESS:
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
    case DXGI_FORMAT_R24_UNORM_X8_TYPELESS:
    case DXGI_FORMAT_R8G8B8A8_SNORM:
    case DXGI_FORMAT_R16G16_TYPELESS:
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8X8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_TYPELESS:
    case DXGI_FORMAT_B8G8R8X8_TYPELESS:
        return 4;
    case DXGI_FORMAT_R8G8_UNORM:
    case DXGI_FORMAT_R16_FLOAT:
    case DXGI_FORMAT_R16_UNORM:
    case DXGI_FORMAT_R16_UINT:
        return 2;
    case DXGI_FORMAT_R8_UNORM:
    case DXGI_FORMAT_A8_UNORM:
        return 1;
    default:
        return 0;
    }
}

// A false return leaves t untouched.
bool encodeColor(DXGI_FORMAT format, const float c[4], std::uint8_t* t) {
    switch (format) {
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
        std::memcpy(t, c, 16);
        return true;
    case DXGI_FORMAT_R32G32B32_FLOAT:
        std::memcpy(t, c, 12);
        return true;
    case DXGI_FORMAT_R32G32_FLOAT:
        std::memcpy(t, c, 8);
        return true;
    case DXGI_FORMAT_R32_FLOAT:
        std::memcpy(t, c, 4);
        return true;
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
        for (int i = 0; i < 4; ++i) {
            put(t + 2 * i, half(c[i]));
        }
        return true;
    case DXGI_FORMAT_R16G16_FLOAT:
        put(t, half(c[0]));
        put(t + 2, half(c[1]));
        return true;
    case DXGI_FORMAT_R16_FLOAT:
        put(t, half(c[0]));
        return true;
    case DXGI_FORMAT_R16G16B16A16_UNORM:
        for (int i = 0; i < 4; ++i) {
            put(t + 2 * i, static_cast<std::uint16_t>(unorm(c[i], 0xFFFF)));
        }
        return true;
    case DXGI_FORMAT_R16G16B16A16_SNORM:
        for (int i = 0; i < 4; ++i) {
            put(t + 2 * i, static_cast<std::int16_t>(snorm16(c[i])));
        }
        return true;
    case DXGI_FORMAT_R16G16_UNORM:
        put(t, static_cast<std::uint16_t>(unorm(c[0], 0xFFFF)));
        put(t + 2, static_cast<std::uint16_t>(unorm(c[1], 0xFFFF)));
        return true;
    case DXGI_FORMAT_R16_UNORM:
        put(t, static_cast<std::uint16_t>(unorm(c[0], 0xFFFF)));
        return true;
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        for (int i = 0; i < 4; ++i) {
            t[i] = static_cast<std::uint8_t>(unorm(c[i], 0xFF));
        }
        return true;
    // Blue comes first in memory, so red and blue trade places.
    case DXGI_FORMAT_B8G8R8A8_UNORM:
        t[0] = static_cast<std::uint8_t>(unorm(c[2], 0xFF));
        t[1] = static_cast<std::uint8_t>(unorm(c[1], 0xFF));
        t[2] = static_cast<std::uint8_t>(unorm(c[0], 0xFF));
        t[3] = static_cast<std::uint8_t>(unorm(c[3], 0xFF));
        return true;
    case DXGI_FORMAT_R8G8_UNORM:
        t[0] = static_cast<std::uint8_t>(unorm(c[0], 0xFF));
        t[1] = static_cast<std::uint8_t>(unorm(c[1], 0xFF));
        return true;
    case DXGI_FORMAT_R8_UNORM:
        t[0] = static_cast<std::uint8_t>(unorm(c[0], 0xFF));
        return true;
    case DXGI_FORMAT_A8_UNORM:
        t[0] = static_cast<std::uint8_t>(unorm(c[3], 0xFF));
        return true;
    // Red sits in the lowest bits: (1, 0, 0, 1) packs to 0xC00003FF.
    case DXGI_FORMAT_R10G10B10A2_UNORM:
        put(t, unorm(c[0], 1023) | (unorm(c[1], 1023) << 10) | (unorm(c[2], 1023) << 20) |
                   (unorm(c[3], 3) << 30));
        return true;
    default:
        return false;
    }
}

void encodeDepthStencil(DXGI_FORMAT format, bool depth, float value, bool stencil, std::uint8_t stencilValue,
                        std::uint8_t* texel) {
    // This format has no stencil bits, so a stencil request is ignored, and the depth is stored
    // without clamping.
    if (format == DXGI_FORMAT_D32_FLOAT) {
        if (depth) {
            put(texel, value);
        }
        return;
    }
    // Any other format is treated as 24 bits of depth below 8 bits of stencil. The old word is
    // read first so that one part can change alone: 0x80000000 with depth 1.0 becomes 0x80FFFFFF.
    std::uint32_t word = 0;
    std::memcpy(&word, texel, sizeof word);
    if (depth) {
        word = (word & 0xFF000000u) | unorm(value, 0xFFFFFF);
    }
    if (stencil) {
        word = (word & 0x00FFFFFFu) | (static_cast<std::uint32_t>(stencilValue) << 24);
    }
    put(texel, word);
}

} // namespace Platform::D3D11
