/*
 * Turns the offsets and counts stored in a motion image into checked pointers, and works out how
 * large a block its sections need. Both functions reach the sections through the same sub-header:
 * readLayout takes its offset from the caller, while imageSize reads it from the head. Each value
 * is bounds-checked before it is used to reach the next section. Neither function copies data or
 * keeps state.
 */
#include "Xellib/Source/Graphic/Qmd/QmoFormat.h"

namespace Xellib::QmoFormat {

namespace {

// The sub-header's words, relative to its start.
constexpr std::uint64_t kClipUnits = 0;
constexpr std::uint64_t kClipOffset = 4;
constexpr std::uint64_t kHashOffset = 24;
constexpr std::uint64_t kTrackCount = 28;
constexpr std::uint64_t kTrackOffset = 32;
constexpr std::uint64_t kKeyCount = 36;
constexpr std::uint64_t kKeyOffset = 40;
constexpr std::uint64_t kSubHeaderSize = 44;

} // namespace

// Fills out only after the last check, so a refusal leaves it untouched. The pointers stored there
// point into image, which must outlive them.
const char* readLayout(const std::uint8_t* image, std::uint64_t size, std::uint64_t subOffset, Layout& out) {
    if (image == nullptr || size < kHeadSize) {
        return "head cut short";
    }
    if (!fitsInImage(subOffset, kSubHeaderSize, size)) {
        return "sub-header outside the image";
    }
    const std::uint8_t* sub = image + subOffset;
    const std::int32_t clipUnits = loadI32(sub + kClipUnits);
    const std::int32_t clipOffset = loadI32(sub + kClipOffset);
    const std::int32_t hashOffset = loadI32(sub + kHashOffset);
    const std::int32_t trackCount = loadI32(sub + kTrackCount);
    const std::int32_t trackOffset = loadI32(sub + kTrackOffset);
    const std::int32_t keyCount = loadI32(sub + kKeyCount);
    const std::int32_t keyOffset = loadI32(sub + kKeyOffset);
    // Signs are tested before the casts to unsigned below, where a negative value would become
    // huge. At least one clip unit is required because the clip fields are read next.
    if (clipUnits < 1 || clipOffset < 0 || hashOffset < 0 || trackCount < 0 || trackOffset < 0 ||
        keyCount < 0 || keyOffset < 0) {
        return "negative offset or count";
    }
    if (!fitsInImage(std::uint64_t(clipOffset), kClipSize * std::uint64_t(clipUnits), size)) {
        return "clip section outside the image";
    }
    const std::uint8_t* clip = image + clipOffset;
    const std::int16_t frames = loadI16(clip);
    const std::int16_t nodes = loadI16(clip + 2);
    if (frames < 0 || nodes < 0) {
        return "negative frame or node count";
    }
    if (!fitsInImage(std::uint64_t(hashOffset), 4 * std::uint64_t(nodes), size)) {
        return "node name table outside the image";
    }
    if (!fitsInImage(std::uint64_t(trackOffset), kTrackSize * std::uint64_t(trackCount), size)) {
        return "track table outside the image";
    }
    const std::uint64_t firstTrack = loadU32(clip + 8);
    // Nine consecutive tracks belong to each node: 2 nodes starting at track 5 need a table of at
    // least 23.
    if (nodes > 0 && firstTrack + 9 * std::uint64_t(nodes) > std::uint64_t(trackCount)) {
        return "node tracks beyond the track table";
    }
    // Bit 1 of the flags wins over bit 0, so flags 3 selects 16-byte keys.
    const KeyKind kind = keyKind(loadU16(image + 8));
    const std::uint32_t stride = keySize(kind);
    if (!fitsInImage(std::uint64_t(keyOffset), std::uint64_t(stride) * std::uint64_t(keyCount), size)) {
        return "key data outside the image";
    }
    // Without nodes firstTrack was not checked, so it must not move the pointer.
    const std::uint8_t* nodeTracks = image + trackOffset + (nodes > 0 ? firstTrack * kTrackSize : 0);
    for (std::uint64_t t = 0; t < 9 * std::uint64_t(nodes); ++t) {
        const std::uint8_t* track = nodeTracks + t * kTrackSize;
        const std::int32_t firstKey = loadI32(track);
        const std::uint64_t count = loadU16(track + 4);
        // Empty tracks pass with any first key, since the channel readers return a default before
        // touching the keys. A first key of -1 needs its own test: widened and added to a count of
        // 4 it would wrap to 3 and pass.
        if (count > 0 && (firstKey < 0 || std::uint64_t(firstKey) + count > std::uint64_t(keyCount))) {
            return "track keys beyond the key data";
        }
    }
    out.hashes = image + hashOffset;
    out.clip = clip;
    out.nodeTracks = nodeTracks;
    out.keys = image + keyOffset;
    out.nodeCount = nodes;
    out.frameCount = frames;
    out.clipUnits = static_cast<std::uint32_t>(clipUnits);
    out.keySize = stride;
    out.kind = kind;
    out.positionScale = loadF32(image + 12);
    return nullptr;
}

std::uint64_t imageSize(const std::uint8_t* image, std::uint64_t size, std::uint64_t headSize) {
    if (image == nullptr || size < kHeadSize) {
        return 0;
    }
    const std::uint64_t subOffset = loadU32(image + 4);
    if (!fitsInImage(subOffset, kSubHeaderSize, size)) {
        return 0;
    }
    const std::uint8_t* sub = image + subOffset;
    const std::int32_t clipUnits = loadI32(sub + kClipUnits);
    const std::int32_t clipOffset = loadI32(sub + kClipOffset);
    const std::int32_t trackCount = loadI32(sub + kTrackCount);
    const std::int32_t keyCount = loadI32(sub + kKeyCount);
    // Four clip bytes suffice here, as only the node count at byte 2 is read.
    if (clipUnits < 0 || clipOffset < 0 || trackCount < 0 || keyCount < 0 ||
        !fitsInImage(std::uint64_t(clipOffset), 4, size)) {
        return 0;
    }
    const std::int16_t nodes = loadI16(image + clipOffset + 2);
    if (nodes < 0) {
        return 0;
    }
    const std::uint64_t stride = keySize(keyKind(loadU16(image + 8)));
    // With a 64-byte head, 10 nodes, 1 clip unit, 90 tracks and 100 four-byte keys: 112 + 16 +
    // 1088 + 400 = 1616.
    return up16(headSize + 4 * std::uint64_t(nodes)) + kClipSize * std::uint64_t(clipUnits) +
           up16(kTrackSize * std::uint64_t(trackCount)) + std::uint64_t(keyCount) * stride;
}

} // namespace Xellib::QmoFormat
