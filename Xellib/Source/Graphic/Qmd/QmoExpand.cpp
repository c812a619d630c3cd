/*
 * Trades memory for speed: construct evaluates each node at each whole frame once and stores the
 * matrices in a table, so playing only looks matrices up and at most blends two of them. The block
 * holds the head, the hashes, the clip section and the table, one row of frameCount matrices per
 * node, and computeBlockSize has to add up the same sections that construct lays out. The queries
 * take translation, rotation and scale back out of a stored matrix, without cursors. A block is
 * freed here only if construct allocated it.
 */
#include "Xellib/Source/Graphic/Qmd/QmoExpand.h"

#include "Xellib/Source/System/Memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace Xellib {

using namespace QmoFormat;

namespace {

constexpr std::uint64_t kMatrixBytes = 64;

// Fills one row of the table, frame f at byte 64 * f. One record serves the whole row, so each
// channel's cursor carries on from the frame before while the frames rise.
template <KeyKind Kind> void expandNode(const Layout& layout, std::int32_t node, std::uint8_t* row) {
    MotionNodeRecord record;
    const std::uint8_t* tracks = layout.nodeTracks + std::size_t(node) * kNodeTrackBytes;
    for (std::int32_t f = 0; f < layout.frameCount; ++f) {
        const float frame = static_cast<float>(f);
        float t[3];
        float r[3];
        float s[3];
        for (int axis = 0; axis < 3; ++axis) {
            t[axis] = readChannel<Kind>(layout, tracks + axis * kTrackSize, kTranslation, frame,
                                        record.translation.cursor[axis]);
            r[axis] = readChannel<Kind>(layout, tracks + (3 + axis) * kTrackSize, kRotation, frame,
                                        record.rotation.cursor[axis]);
            s[axis] = readChannel<Kind>(layout, tracks + (6 + axis) * kTrackSize, kScale, frame,
                                        record.scale.cursor[axis]);
        }
        Matrix44 pose;
        composeNodeMatrix(pose, t, r, s);
        std::memcpy(row + std::size_t(f) * kMatrixBytes, &pose, kMatrixBytes);
    }
}

Matrix44 loadMatrix(const std::uint8_t* at) {
    Matrix44 m;
    std::memcpy(&m, at, kMatrixBytes);
    return m;
}

} // namespace

QmoExpand::~QmoExpand() {
    freeOwnedBlock();
}

void QmoExpand::freeOwnedBlock() {
    if (_ownedBlock != nullptr) {
        MemFree(_ownedBlock);
        _ownedBlock = nullptr;
    }
}

// Forgets the binding but keeps an allocated block, which goes with release, the next construct or
// the destructor. _table has to be cleared too, because the lookups test it and not _image.
int QmoExpand::reset() {
    clearBinding();
    _table = nullptr;
    return 0;
}

int QmoExpand::release() {
    reset();
    freeOwnedBlock();
    return 0;
}

std::uint64_t QmoExpand::computeBlockSize(const std::uint8_t* image, std::uint64_t size) {
    if (image == nullptr || size < 8) {
        return 0;
    }
    const std::uint64_t sub = loadU32(image + 4);
    // Tested in this order so that size - sub cannot wrap below zero.
    if (sub > size || size - sub < 8) {
        return 0;
    }
    const std::uint64_t clipUnits = loadU32(image + sub);
    const std::int32_t clipOffset = loadI32(image + sub + 4);
    if (clipOffset < 0 || std::uint64_t(clipOffset) + 4 > size) {
        return 0;
    }
    const std::int16_t frames = loadI16(image + clipOffset);
    const std::int16_t nodes = loadI16(image + clipOffset + 2);
    if (frames < 0 || nodes < 0) {
        return 0;
    }
    // For 2 nodes, 3 frames and 4 clip units this is up16(kHeadSize + 8) + 64 + 384.
    return up16(kHeadSize + 4 * std::uint64_t(nodes)) + 16 * clipUnits +
           kMatrixBytes * std::uint64_t(nodes) * std::uint64_t(frames);
}

int QmoExpand::construct(const std::uint8_t* image, std::uint64_t size, void* block) {
    // A block from an earlier construct is freed even if the new image is then refused; reset
    // comes first so nothing still points into it.
    reset();
    freeOwnedBlock();
    if (image == nullptr || size < kHeadSize) {
        return refuse("head cut short");
    }
    // The block size is computed from the sub-header the head names, the sections from the one at 16;
    // an image where the two differ cannot be laid out safely.
    if (loadU32(image + 4) != 16) {
        return refuse("sub-header not at 16");
    }
    Layout source;
    if (const char* why = readLayout(image, size, 16, source)) {
        return refuse(why);
    }
    const std::uint64_t blockSize = computeBlockSize(image, size);
    // A block handed in has to hold computeBlockSize bytes; its size is not known here.
    if (block == nullptr) {
        if (blockSize > SIZE_MAX) {
            return refuse("no room for the matrix table");
        }
        block = CpuMemAlign(16, static_cast<std::size_t>(blockSize), "Graphic\\Qmd\\Qmo",
                            "Xellib::QmoExpand::construct", 1452);
        if (block == nullptr) {
            return refuse("no room for the matrix table");
        }
        _ownedBlock = block;
    }
    auto* out = static_cast<std::uint8_t*>(block);
    const std::uint64_t nodes = std::uint64_t(source.nodeCount);
    // Same rounding as in computeBlockSize; a change to one has to be made in the other, or the
    // table runs past the block.
    const std::uint64_t clipAt = up16(kHeadSize + 4 * nodes);
    const std::uint64_t clipBytes = 16 * std::uint64_t(source.clipUnits);
    std::memcpy(out, image, kHeadSize);
    std::memcpy(out + kHeadSize, source.hashes, static_cast<std::size_t>(4 * nodes));
    std::memcpy(out + clipAt, source.clip, static_cast<std::size_t>(clipBytes));
    std::uint8_t* table = out + clipAt + clipBytes;
    for (std::int32_t node = 0; node < source.nodeCount; ++node) {
        std::uint8_t* row = table + std::size_t(node) * std::size_t(source.frameCount) * kMatrixBytes;
        switch (source.kind) {
        case kKey8:
            expandNode<kKey8>(source, node, row);
            break;
        case kKey16:
            expandNode<kKey16>(source, node, row);
            break;
        default:
            expandNode<kQuantised>(source, node, row);
            break;
        }
    }
    Layout layout = source;
    layout.hashes = out + kHeadSize;
    layout.clip = out + clipAt;
    // With no track pointer, getNodeTracks answers null, so the inherited queries cannot look for
    // keys this motion does not hold.
    layout.nodeTracks = nullptr;
    layout.keys = nullptr;
    bind(out, 16, layout, block);
    _table = table;
    return 0;
}

const std::uint8_t* QmoExpand::entry(std::int32_t node, float frame) const {
    if (_table == nullptr || !validNode(node) || _layout.frameCount <= 0) {
        return nullptr;
    }
    // With 30 frames, frame 45.7 becomes 29, and for node 2 that is matrix 2 * 30 + 29 = 89, at
    // byte 5696.
    std::int32_t f = std::clamp(truncFrame(frame), 0, _layout.frameCount - 1);
    return _table + (std::size_t(node) * std::size_t(_layout.frameCount) + std::size_t(f)) * kMatrixBytes;
}

void QmoExpand::evaluate(MotionNodeRecord* records, std::int32_t recordCount, Matrix44* matrices, float frame,
                         bool interpolate, bool mapToModel) {
    if (_table == nullptr || records == nullptr || matrices == nullptr || _layout.frameCount <= 0) {
        return;
    }
    const std::int32_t last = _layout.frameCount - 1;
    // Frames below 0 would address the rows of earlier nodes: they read frame 0.
    const std::int32_t whole = std::clamp(truncFrame(frame), 0, last);
    const float t = frame - static_cast<float>(whole);
    const std::int32_t next = std::min(whole + 1, last);
    // Frames outside the table do not blend: past the end next equals whole, however large t is,
    // and frame -2 gives whole 0 and t = -2.
    const bool blend = interpolate && t > 0.0f && next != whole;
    const std::int32_t count = std::min(_layout.nodeCount, recordCount);
    for (std::int32_t i = 0; i < count; ++i) {
        const MotionNodeRecord& record = records[i];
        if (record.modelIndex < 0 || record.enabledIndex < 0) {
            continue;
        }
        std::int32_t target;
        const bool mirrored = record.mirrorIndex >= 0;
        if (!mirrored) {
            target = mapToModel ? record.modelIndex : i;
        } else if (record.mirrorIndex < recordCount) {
            target = mapToModel ? records[record.mirrorIndex].modelIndex : record.mirrorIndex;
        } else {
            continue;
        }
        if (target < 0) {
            continue;
        }
        const std::uint8_t* row = _table + std::size_t(i) * std::size_t(_layout.frameCount) * kMatrixBytes;
        Matrix44 pose = loadMatrix(row + std::size_t(whole) * kMatrixBytes);
        // The table holds unmirrored poses, as mirroring belongs to the caller's records. Both
        // poses are mirrored before they are blended.
        if (mirrored) {
            mirrorMatrixX(pose);
        }
        if (blend) {
            Matrix44 second = loadMatrix(row + std::size_t(next) * kMatrixBytes);
            if (mirrored) {
                mirrorMatrixX(second);
            }
            lerpMatrix(pose, second, t);
        }
        matrices[target] = pose;
    }
}

// Every frame counts as a key here, whichever node is asked for.
std::int32_t QmoExpand::getNodeKeyCount(std::int32_t) const {
    return _layout.frameCount;
}

void QmoExpand::getNodeKeyRange(std::int32_t, std::uint16_t& first, std::uint16_t& last) const {
    first = 0;
    last = static_cast<std::uint16_t>(std::max(_layout.frameCount - 1, 0));
}

std::int32_t QmoExpand::countRepeatedKeys(std::int32_t, std::int32_t&, std::int32_t&) const {
    return 0;
}

void QmoExpand::findLastHold(std::int32_t, std::uint16_t&, std::uint16_t&, bool) const {}

bool QmoExpand::hasTracks() const {
    return false;
}

void QmoExpand::getNodeTranslation(Vector4& out, ChannelGroup*, std::int32_t node, float frame) const {
    const std::uint8_t* at = entry(node, frame);
    if (at == nullptr) {
        return;
    }
    const Matrix44 m = loadMatrix(at);
    // Translation is the fourth column. Unlike the plain motion, this also writes w, from the
    // matrix corner.
    out = Vector4{m.m[0][3], m.m[1][3], m.m[2][3], m.m[3][3]};
}

void QmoExpand::getNodeRotation(Vector4& out, ChannelGroup*, std::int32_t node, float frame) const {
    const std::uint8_t* at = entry(node, frame);
    if (at == nullptr) {
        return;
    }
    Matrix44 m = loadMatrix(at);
    // Scale is taken out of the columns first, so non-uniform scale does not bend the angles.
    for (int c = 0; c < 3; ++c) {
        const float length = std::sqrt(m.m[0][c] * m.m[0][c] + m.m[1][c] * m.m[1][c] + m.m[2][c] * m.m[2][c]);
        // A column scaled to zero has no direction to restore and is left as it is, which avoids a
        // division by zero.
        if (length > 0.0f) {
            for (int r = 0; r < 3; ++r) {
                m.m[r][c] /= length;
            }
        }
    }
    // R = Rz * Ry * Rx: row 2 is (-sin y, cos y sin x, cos y cos x), column 0 (cos z cos y, sin z cos y).
    const float cosY = std::sqrt(m.m[0][0] * m.m[0][0] + m.m[1][0] * m.m[1][0]);
    if (cosY > 1e-6f) {
        out.x = std::atan2(m.m[2][1], m.m[2][2]);
        out.y = std::atan2(-m.m[2][0], cosY);
        // A turn of 30 degrees about z alone has column 0 = (0.866, 0.5, 0), and atan2(0.5, 0.866)
        // gives the 30 degrees back, in radians.
        out.z = std::atan2(m.m[1][0], m.m[0][0]);
    } else {
        // Looking straight along y: only x - z (or x + z) is defined; z is taken as 0.
        const float half = std::numbers::pi_v<float> / 2.0f;
        out.y = m.m[2][0] < 0.0f ? half : -half;
        // With y at 90 degrees and x at 30, m[2][0] is -1, m[0][1] is 0.5 and m[1][1] is 0.866, so
        // x comes out as 30 degrees.
        out.x = std::atan2(-m.m[2][0] * m.m[0][1], m.m[1][1]);
        out.z = 0.0f;
    }
}

// The column lengths are the scale, so a negative scale comes back positive.
void QmoExpand::getNodeScale(Vector4& out, ChannelGroup*, std::int32_t node, float frame) const {
    const std::uint8_t* at = entry(node, frame);
    if (at == nullptr) {
        return;
    }
    const Matrix44 m = loadMatrix(at);
    float length[3];
    for (int c = 0; c < 3; ++c) {
        length[c] = std::sqrt(m.m[0][c] * m.m[0][c] + m.m[1][c] * m.m[1][c] + m.m[2][c] * m.m[2][c]);
    }
    out = Vector4{length[0], length[1], length[2], 1.0f};
}

// Answers the stored matrix of the whole frame without blending; out is untouched when entry finds
// none.
void QmoExpand::getNodeMatrix(Matrix44& out, ChannelGroup*, ChannelGroup*, ChannelGroup*, std::int32_t node,
                              float frame) const {
    const std::uint8_t* at = entry(node, frame);
    if (at != nullptr) {
        out = loadMatrix(at);
    }
}

} // namespace Xellib
