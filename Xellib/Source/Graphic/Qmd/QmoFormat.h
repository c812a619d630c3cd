#pragma once

#include "Xellib/Source/Graphic/Qmd/MotionNodeRecord.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cmath>
#include <cstdint>

// The qmo1 image layout shared by plain, expanded and camera motions: checked once when an image is
// bound, so the per-frame reads below trust it.
namespace Xellib::QmoFormat {

constexpr std::uint64_t kHeadSize = 64;
constexpr std::uint64_t kCameraHeadSize = 144;
constexpr std::uint64_t kCameraBlockSize = 80;
constexpr std::uint64_t kTrackSize = 12;
constexpr std::uint64_t kClipSize = 16;
constexpr std::uint64_t kNodeTrackBytes = 9 * kTrackSize;
constexpr std::uint32_t kMagic = 0x316F6D71u; // "qmo1"
// 2 pi / 65535 as the data was quantised with (float bits 0x38C910A4).
constexpr float kRotationStep = 9.5875264e-5f;
constexpr float kScaleStep = 0.01f;

enum KeyKind : std::uint8_t { kQuantised = 0, kKey8 = 1, kKey16 = 2 };
enum Channel : std::uint8_t { kTranslation = 0, kRotation = 1, kScale = 2 };

inline KeyKind keyKind(std::uint16_t flags) noexcept {
    return (flags & 2u) != 0 ? kKey16 : (flags & 1u) != 0 ? kKey8 : kQuantised;
}
inline std::uint32_t keySize(KeyKind kind) noexcept {
    return kind == kKey16 ? 16u : kind == kKey8 ? 8u : 4u;
}
inline std::uint64_t up16(std::uint64_t n) noexcept {
    return (n + 15) / 16 * 16;
}

// Where the sections of a bound image are, resolved and checked against the image.
struct Layout {
    const std::uint8_t* hashes = nullptr;
    const std::uint8_t* clip = nullptr;
    const std::uint8_t* nodeTracks = nullptr; // node 0's nine track records
    const std::uint8_t* keys = nullptr;
    std::int32_t nodeCount = 0;
    std::int32_t frameCount = 0;
    std::uint32_t clipUnits = 0;
    std::uint32_t keySize = 4;
    KeyKind kind = kQuantised;
    float positionScale = 1.0f;
};

// Reads the sections of the image whose sub-header lies at subOffset. Every offset, count and every key
// range of the tracks the nodes own is checked against size in 64 bits; answers the reason for a refusal,
// or null when the image holds together.
const char* readLayout(const std::uint8_t* image, std::uint64_t size, std::uint64_t subOffset, Layout& out);

// up16(headSize + 4 x nodes) + 16 x clip units + up16(12 x tracks) + keys x key size, with the sub-header
// at the offset the head names; 0 when the head or the counts cannot be read.
std::uint64_t imageSize(const std::uint8_t* image, std::uint64_t size, std::uint64_t headSize);

// The frame truncated toward zero as a 32-bit number; out of range and NaN give the most negative one.
inline std::int32_t truncFrame(float frame) noexcept {
    if (frame >= -2147483648.0f && frame < 2147483648.0f) {
        return static_cast<std::int32_t>(frame);
    }
    return INT32_MIN;
}
inline std::uint16_t wholeFrame(float frame) noexcept {
    return static_cast<std::uint16_t>(truncFrame(frame));
}

inline float channelDefault(Channel channel) noexcept {
    return channel == kScale ? 1.0f : 0.0f;
}

// Index of the key that holds at whole frame F, searched from the cursor, which is moved to it.
inline std::uint32_t findKey(const std::uint8_t* first, std::uint32_t stride, std::uint32_t count,
                             std::uint32_t lastFrame, std::uint32_t frame, std::uint16_t& cursor) noexcept {
    std::uint32_t index;
    std::uint32_t c = cursor;
    if (lastFrame == 0) {
        // Every key sits at frame 0: the channel is its constant first key.
        index = 0;
    } else if (frame >= lastFrame) {
        index = count - 1;
    } else {
        if (c >= count) {
            c = 0;
        }
        if (frame < loadU16(first + std::size_t(c) * stride)) {
            std::uint32_t i = c;
            while (i > 0 && loadU16(first + std::size_t(i) * stride) > frame) {
                --i;
            }
            index = i;
        } else {
            index = 0;
            for (std::uint32_t i = c; i < count; ++i) {
                const std::uint32_t at = loadU16(first + std::size_t(i) * stride);
                if (at == frame) {
                    index = i;
                    break;
                }
                if (at > frame) {
                    index = i - 1;
                    break;
                }
            }
        }
    }
    cursor = static_cast<std::uint16_t>(index);
    return index;
}

// A 4- or 8-byte channel at whole frame F. The track record was checked by readLayout.
template <KeyKind Kind>
inline float readWholeChannel(const Layout& layout, const std::uint8_t* track, Channel channel,
                              std::uint32_t frame, std::uint16_t& cursor) noexcept {
    static_assert(Kind != kKey16, "16-byte keys read at the fractional frame");
    const std::uint32_t count = loadU16(track + 4);
    if (count == 0) {
        cursor = 0;
        return channelDefault(channel);
    }
    constexpr std::uint32_t stride = Kind == kKey8 ? 8u : 4u;
    const std::uint8_t* first = layout.keys + std::size_t(loadU32(track)) * stride;
    const std::uint8_t* key =
        first + std::size_t(findKey(first, stride, count, loadU16(track + 8), frame, cursor)) * stride;
    if constexpr (Kind == kQuantised) {
        const float raw = static_cast<float>(loadI16(key + 2));
        return channel == kTranslation ? raw / layout.positionScale
               : channel == kRotation  ? raw * kRotationStep
                                       : raw * kScaleStep;
    } else {
        return loadF32(key + 4);
    }
}

// One channel at whole frame F (4- and 8-byte keys) or at the fractional frame (16-byte keys, linear
// where the key's mode asks). The track record was checked by readLayout.
template <KeyKind Kind>
inline float readChannel(const Layout& layout, const std::uint8_t* track, Channel channel, float frame,
                         std::uint16_t& cursor) noexcept {
    if constexpr (Kind != kKey16) {
        return readWholeChannel<Kind>(layout, track, channel, wholeFrame(frame), cursor);
    } else {
        const std::uint32_t count = loadU16(track + 4);
        if (count == 0) {
            cursor = 0;
            return channelDefault(channel);
        }
        constexpr std::uint32_t stride = 16u;
        const std::uint8_t* first = layout.keys + std::size_t(loadU32(track)) * stride;
        const std::uint32_t lastFrame = loadU16(track + 8);
        const std::uint32_t index = findKey(first, stride, count, lastFrame, wholeFrame(frame), cursor);
        const std::uint8_t* key = first + std::size_t(index) * stride;
        const float a = loadF32(key + 4);
        const std::uint32_t mode = loadU16(key + 2) & 0xFu;
        if (lastFrame == 0 || index + 1 >= count || (mode != 2 && mode != 3)) {
            return a;
        }
        const float fa = loadU16(key);
        const float fb = loadU16(key + stride);
        // Keys sharing a frame, or a frame before the first key, hold the key instead of dividing by
        // zero or running backwards.
        if (!(fb > fa) || !(frame > fa)) {
            return a;
        }
        const float b = loadF32(key + stride + 4);
        return a + (frame - fa) / (fb - fa) * (b - a);
    }
}

// M = T * Rz * Ry * Rx * S: scaled first, then rotated about x, y, z, then moved.
inline void composeNodeMatrix(Matrix44& out, const float t[3], const float r[3], const float s[3]) noexcept {
    const float sx = std::sin(r[0]), cx = std::cos(r[0]);
    const float sy = std::sin(r[1]), cy = std::cos(r[1]);
    const float sz = std::sin(r[2]), cz = std::cos(r[2]);
    out.m[0][0] = cz * cy * s[0];
    out.m[1][0] = sz * cy * s[0];
    out.m[2][0] = -sy * s[0];
    out.m[0][1] = (cz * sy * sx - sz * cx) * s[1];
    out.m[1][1] = (sz * sy * sx + cz * cx) * s[1];
    out.m[2][1] = cy * sx * s[1];
    out.m[0][2] = (cz * sy * cx + sz * sx) * s[2];
    out.m[1][2] = (sz * sy * cx - cz * sx) * s[2];
    out.m[2][2] = cy * cx * s[2];
    out.m[0][3] = t[0];
    out.m[1][3] = t[1];
    out.m[2][3] = t[2];
    out.m[3][0] = 0.0f;
    out.m[3][1] = 0.0f;
    out.m[3][2] = 0.0f;
    out.m[3][3] = 1.0f;
}

// The pose reflected through the plane x = 0.
inline void mirrorMatrixX(Matrix44& m) noexcept {
    m.m[0][1] = -m.m[0][1];
    m.m[0][2] = -m.m[0][2];
    m.m[0][3] = -m.m[0][3];
    m.m[1][0] = -m.m[1][0];
    m.m[2][0] = -m.m[2][0];
}

// out := (1 - t) * out + t * b over all 16 elements.
inline void lerpMatrix(Matrix44& out, const Matrix44& b, float t) noexcept {
    const float u = 1.0f - t;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.m[r][c] = u * out.m[r][c] + t * b.m[r][c];
        }
    }
}

} // namespace Xellib::QmoFormat
