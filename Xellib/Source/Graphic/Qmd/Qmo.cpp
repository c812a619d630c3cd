/*
 * Binds a motion image and turns its per-channel keys into one matrix per node for a requested
 * frame. construct checks the head, takes a copy or the image in place, and lets readLayout find
 * the sections that later reads go through. Evaluation picks a loop from a table by key kind and
 * interpolation, composes a matrix from nine channels per node and stores it where the node's
 * record sends it. The key cursors belong to the caller's records and move as channels are read,
 * so two evaluations must not share records at the same time.
 */
#include "Xellib/Source/Graphic/Qmd/Qmo.h"

#include "Xellib/Source/System/HashName.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace Xellib {

using namespace QmoFormat;

namespace {

template <KeyKind K> using KindTag = std::integral_constant<KeyKind, K>;

// Turns the stored key kind into a template argument by calling f with the matching tag. The three
// calls have to return the same type; a value other than kKey8 and kKey16 is read as quantised.
template <typename F> decltype(auto) withKind(KeyKind kind, F&& f) {
    switch (kind) {
    case kKey8:
        return f(KindTag<kKey8>{});
    case kKey16:
        return f(KindTag<kKey16>{});
    default:
        return f(KindTag<kQuantised>{});
    }
}

template <KeyKind Kind>
void readGroup(const Layout& layout, const std::uint8_t* tracks, Channel channel, float frame,
               std::uint16_t* cursors, float* out) {
    for (int axis = 0; axis < 3; ++axis) {
        out[axis] = readChannel<Kind>(layout, tracks + axis * kTrackSize, channel, frame, cursors[axis]);
    }
}

// A group's three channels at the frame, and with Second also at whole frame F + 1 (4- and 8-byte keys).
// Each channel is read at both frames before the next; the cursors are the channels' own, so they end
// where reading the group at the frame and then at F + 1 would leave them. A channel without keys, or
// whose keys all sit at frame 0, reads the same at both.
template <KeyKind Kind, bool Second>
inline void readGroupAt(const Layout& layout, const std::uint8_t* tracks, Channel channel,
                        std::uint16_t* cursors, float frame, std::uint32_t whole, std::uint32_t next,
                        float* a, float* b) noexcept {
    for (int axis = 0; axis < 3; ++axis) {
        const std::uint8_t* track = tracks + std::size_t(axis) * kTrackSize;
        // 16-byte keys take the frame with its fraction, since they interpolate by themselves. b
        // stays unwritten here, and evaluateNodes keeps this kind off the blending path.
        if constexpr (Kind == kKey16) {
            a[axis] = readChannel<Kind>(layout, track, channel, frame, cursors[axis]);
        } else {
            a[axis] = readWholeChannel<Kind>(layout, track, channel, whole, cursors[axis]);
            if constexpr (Second) {
                b[axis] = loadU16(track + 4) == 0 || loadU16(track + 8) == 0
                              ? a[axis]
                              : readWholeChannel<Kind>(layout, track, channel, next, cursors[axis]);
            }
        }
    }
}

// A node's nine channel values at the frame (a) and with Second at whole frame F + 1 (b).
template <KeyKind Kind, bool Second>
inline void readNodeChannels(const Layout& layout, const std::uint8_t* tracks, MotionNodeRecord& record,
                             float frame, std::uint32_t whole, std::uint32_t next, float* a,
                             float* b) noexcept {
    readGroupAt<Kind, Second>(layout, tracks, kTranslation, record.translation.cursor, frame, whole, next, a,
                              b);
    readGroupAt<Kind, Second>(layout, tracks + 3 * kTrackSize, kRotation, record.rotation.cursor, frame,
                              whole, next, a + 3, b + 3);
    readGroupAt<Kind, Second>(layout, tracks + 6 * kTrackSize, kScale, record.scale.cursor, frame, whole,
                              next, a + 6, b + 6);
}

// (1 - t) * pose(a) + t * pose(b) over all 16 elements, each pose mirrored when asked, written to out.
// The bottom rows of both poses are (0, 0, 0, 1), so theirs blend to (0, 0, 0, (1 - t) + t) exactly.
inline void composeBlend(Matrix44& out, const float* a, const float* b, float t, bool mirrored) noexcept {
    Matrix44 first;
    Matrix44 second;
    composeNodeMatrix(first, a, a + 3, a + 6);
    composeNodeMatrix(second, b, b + 3, b + 6);
    if (mirrored) {
        mirrorMatrixX(first);
        mirrorMatrixX(second);
    }
    // The blend works on matrix elements, not on angles: with t = 0.25, elements 2 and 6 give 0.75
    // * 2 + 0.25 * 6 = 3.
    const float u = 1.0f - t;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.m[r][c] = u * first.m[r][c] + t * second.m[r][c];
        }
    }
    out.m[3][0] = 0.0f;
    out.m[3][1] = 0.0f;
    out.m[3][2] = 0.0f;
    out.m[3][3] = u + t;
}

// Where node i's matrix goes, or -1 when it goes nowhere (disabled, unmapped, or a mirror partner
// outside the records).
inline std::int32_t destination(const MotionNodeRecord* records, std::int32_t recordCount, std::int32_t i,
                                bool mapToModel) {
    // For example, a node with mirrorIndex 8 whose partner has modelIndex 20 writes to 20 with
    // mapToModel and to 8 without.
    const MotionNodeRecord& record = records[i];
    if (record.modelIndex < 0 || record.enabledIndex < 0) {
        return -1;
    }
    if (record.mirrorIndex < 0) {
        return mapToModel ? record.modelIndex : i;
    }
    if (record.mirrorIndex >= recordCount) {
        return -1;
    }
    return mapToModel ? records[record.mirrorIndex].modelIndex : record.mirrorIndex;
}

// A node's keys lie far apart in the image, and a cold image would stall on each: the evaluation asks
// for the keys of a node a few ahead (where its cursors point, this frame and the next) and for the
// track records of one further on. The key prefetches must be inlined before the compiler looks at
// side effects: a separate function that only reads memory and prefetches counts as pure, and its calls
// are dropped as dead.
constexpr std::int32_t kKeysAhead = 3;
// Must stay larger than kKeysAhead: prefetchKeys reads the track records, so they are asked for
// three nodes before they are needed.
constexpr std::int32_t kTracksAhead = 6;

template <KeyKind Kind>
[[gnu::always_inline]] inline void prefetchKeys(const Layout& layout, const MotionNodeRecord& record,
                                                std::int32_t node) noexcept {
    constexpr std::size_t stride = Kind == kKey16 ? 16u : Kind == kKey8 ? 8u : 4u;
    const std::uint8_t* tracks = layout.nodeTracks + std::size_t(node) * kNodeTrackBytes;
    const ChannelGroup* groups[3] = {&record.translation, &record.rotation, &record.scale};
    for (int g = 0; g < 3; ++g) {
        for (int axis = 0; axis < 3; ++axis) {
            const std::uint8_t* track = tracks + std::size_t(g * 3 + axis) * kTrackSize;
            const std::uint32_t keyCount = loadU16(track + 4);
            if (keyCount == 0) {
                continue;
            }
            // A cursor can be past the end when the record last served a track with more keys;
            // cursor 40 on a track of 12 keys falls back to key 0.
            const std::uint32_t cursor = groups[g]->cursor[axis] < keyCount ? groups[g]->cursor[axis] : 0;
            const std::uint8_t* first = layout.keys + std::size_t(loadU32(track)) * stride;
            __builtin_prefetch(first + std::size_t(cursor) * stride);
            // Two keys on covers the step to the next frame, held to the last key: cursor 4 of 5
            // keys asks for key 4 again.
            __builtin_prefetch(first + std::size_t(std::min(cursor + 2, keyCount - 1)) * stride);
        }
    }
}

inline void prefetchTracks(const Layout& layout, std::int32_t node) noexcept {
    const std::uint8_t* tracks = layout.nodeTracks + std::size_t(node) * kNodeTrackBytes;
    // 108 bytes reach over three lines.
    __builtin_prefetch(tracks);
    __builtin_prefetch(tracks + 64);
    // The last byte catches the third cache line when the records start late in one: from offset
    // 60, the touches at 60, 124 and 167 fall in three different 64-byte lines.
    __builtin_prefetch(tracks + kNodeTrackBytes - 1);
}

// Asks for keys ahead of use and writes one matrix for each node that has a record and a
// destination. At frame 12.25, whole is 12, t is 0.25 and next is 13.
template <KeyKind Kind, bool Interpolate>
void evaluateNodes(const Layout& layout, MotionNodeRecord* records, std::int32_t recordCount,
                   Matrix44* matrices, float frame, bool mapToModel) {
    const std::int32_t count = std::min(layout.nodeCount, recordCount);
    const std::int32_t whole = truncFrame(frame);
    const float t = whole == INT32_MIN ? 0.0f : frame - static_cast<float>(whole);
    const std::uint32_t wholeF = wholeFrame(frame);
    // Key frames are 16-bit numbers, so the next frame is cut to the same width: after 65535 comes
    // 0.
    const std::uint32_t next = static_cast<std::uint16_t>(whole + 1);
    // The loop below asks for keys three nodes ahead, so nodes 0 to 2 have to be asked for here.
    for (std::int32_t n = 0; n < std::min(count, kKeysAhead); ++n) {
        prefetchKeys<Kind>(layout, records[n], n);
    }
    for (std::int32_t i = 0; i < count; ++i) {
        if (i + kTracksAhead < count) {
            prefetchTracks(layout, i + kTracksAhead);
        }
        if (i + kKeysAhead < count) {
            prefetchKeys<Kind>(layout, records[i + kKeysAhead], i + kKeysAhead);
        }
        const std::int32_t target = destination(records, recordCount, i, mapToModel);
        if (target < 0) {
            continue;
        }
        const bool mirrored = records[i].mirrorIndex >= 0;
        const std::uint8_t* tracks = layout.nodeTracks + std::size_t(i) * kNodeTrackBytes;
        float a[9];
        float b[9];
        // Only a positive fraction needs the second frame; on a whole frame, or with a negative t,
        // one read per channel is enough.
        if (Interpolate && Kind != kKey16 && t > 0.0f) {
            readNodeChannels<Kind, true>(layout, tracks, records[i], frame, wholeF, next, a, b);
            composeBlend(matrices[target], a, b, t, mirrored);
        } else {
            readNodeChannels<Kind, false>(layout, tracks, records[i], frame, wholeF, next, a, b);
            Matrix44 pose;
            composeNodeMatrix(pose, a, a + 3, a + 6);
            if (mirrored) {
                mirrorMatrixX(pose);
            }
            matrices[target] = pose;
        }
    }
}

using Evaluator = void (*)(const Layout&, MotionNodeRecord*, std::int32_t, Matrix44*, float, bool);

// Indexed by key kind, plus 3 when interpolating; 16-byte keys interpolate by their own modes.
constexpr Evaluator kEvaluators[6] = {
    evaluateNodes<kQuantised, false>, evaluateNodes<kKey8, false>, evaluateNodes<kKey16, false>,
    evaluateNodes<kQuantised, true>,  evaluateNodes<kKey8, true>,  evaluateNodes<kKey16, false>,
};

// A key's value as stored, for the equality tests of the key queries.
float storedValue(KeyKind kind, const std::uint8_t* key) {
    // A quantised key holds a 16-bit frame and then a 16-bit value, compared unscaled; the other
    // kinds hold a float at byte 4.
    return kind == kQuantised ? static_cast<float>(loadI16(key + 2)) : loadF32(key + 4);
}

// Quantised values come from 16-bit integers, which a float holds exactly, so they can be compared
// with ==. Float keys get a tolerance: 1.0 and 1.000001 are the same, 1.0 and 1.0001 are not.
bool sameValue(KeyKind kind, float a, float b) {
    return kind == kQuantised ? a == b : std::fabs(a - b) < 1e-5f;
}

} // namespace

CQmo::~CQmo() {
    clearBinding();
}

int CQmo::reset() {
    clearBinding();
    return 0;
}

int CQmo::release() {
    return reset();
}

void CQmo::clearBinding() {
    _image = nullptr;
    _subHeader = nullptr;
    _layout = Layout{};
    _block = nullptr;
}

// Drops any binding, then keeps the pointer to the text, not a copy, so the text must live as long
// as the motion. The -1 lets construct return the call directly.
int CQmo::refuse(const char* why) {
    clearBinding();
    _refusal = why;
    return -1;
}

std::uint8_t* CQmo::takeImage(const std::uint8_t* image, void* block, std::uint64_t copySize,
                              std::uint64_t& size) {
    if (block == nullptr) {
        // Bound in place: a plain motion marks the caller's (writable) image as taken.
        return const_cast<std::uint8_t*>(image);
    }
    // An unreadable head gives a copySize of 0, which this test turns away before anything is
    // copied.
    if (copySize < kHeadSize || copySize > size) {
        return nullptr;
    }
    std::memcpy(block, image, static_cast<std::size_t>(copySize));
    // From here on the bound size is that of the copy, so readLayout checks against bytes that are
    // really in the block.
    size = copySize;
    return static_cast<std::uint8_t*>(block);
}

void CQmo::bind(std::uint8_t* image, std::uint64_t subOffset, const Layout& layout, void* block) {
    _image = image;
    _subHeader = image + subOffset;
    _layout = layout;
    _block = block;
    _refusal = nullptr;
}

std::uint64_t CQmo::computeImageSize(const std::uint8_t* image, std::uint64_t size) {
    return imageSize(image, size, kHeadSize);
}

int CQmo::construct(const std::uint8_t* image, std::uint64_t size, void* block) {
    clearBinding();
    if (image == nullptr || size < kHeadSize) {
        return refuse("head cut short");
    }
    if (loadU32(image) != kMagic) {
        return refuse("not a qmo1 image");
    }
    // The mark written at the end of a successful bind makes these two bytes non-zero, which is
    // how a second in-place bind is caught.
    if (loadU16(image + 10) != 0) {
        return refuse("image already bound, or a camera motion");
    }
    std::uint64_t boundSize = size;
    std::uint8_t* bound = takeImage(image, block, computeImageSize(image, size), boundSize);
    if (bound == nullptr) {
        return refuse("image cut short");
    }
    // The layout is read from the bound bytes, not from image, so with a block its pointers lead
    // into the copy.
    Layout layout;
    if (const char* why = readLayout(bound, boundSize, 16, layout)) {
        return refuse(why);
    }
    // Marked only after the layout was accepted: a refused in-place image stays unmarked and can
    // be tried again. With a block the mark goes into the copy and the source stays bindable.
    bound[10] = 1;
    bound[11] = 0;
    bind(bound, 16, layout, block);
    return 0;
}

void CQmo::evaluateTracks(MotionNodeRecord* records, std::int32_t recordCount, Matrix44* matrices,
                          float frame, bool interpolate, bool mapToModel) {
    if (_image == nullptr || records == nullptr || matrices == nullptr) {
        return;
    }
    // The table depends on the numeric order quantised, kKey8, kKey16 of the kinds: kKey8 is entry
    // 1, or entry 4 when interpolating.
    kEvaluators[_layout.kind + (interpolate ? 3 : 0)](_layout, records, recordCount, matrices, frame,
                                                      mapToModel);
}

void CQmo::evaluate(MotionNodeRecord* records, std::int32_t recordCount, Matrix44* matrices, float frame,
                    bool interpolate, bool mapToModel) {
    evaluateTracks(records, recordCount, matrices, frame, interpolate, mapToModel);
}

// Goes through the virtual evaluate, so a derived motion answers with its own; model indices are
// not used as destinations.
void CQmo::evaluateAtFrame(MotionNodeRecord* records, std::int32_t recordCount, Matrix44* matrices,
                           std::int32_t frame) {
    evaluate(records, recordCount, matrices, static_cast<float>(frame), false, false);
}

std::int32_t CQmo::findNodeByHash(std::uint32_t hash) const {
    for (std::int32_t i = 0; i < _layout.nodeCount; ++i) {
        if (loadU32(_layout.hashes + 4 * std::size_t(i)) == hash) {
            return i;
        }
    }
    return -1;
}

std::int32_t CQmo::findNode(std::string_view name) const {
    return findNodeByHash(hashName(name));
}

std::uint32_t CQmo::getNodeHash(std::int32_t node) const {
    return validNode(node) ? loadU32(_layout.hashes + 4 * std::size_t(node)) : 0;
}

// The key queries below lean on this null: a motion without tracks, such as an expanded one, makes
// them return early.
const std::uint8_t* CQmo::getNodeTracks(std::int32_t node) const {
    if (!validNode(node) || _layout.nodeTracks == nullptr) {
        return nullptr;
    }
    return _layout.nodeTracks + std::size_t(node) * kNodeTrackBytes;
}

// The largest count among the six translation and rotation tracks; scale tracks are not looked at.
// Counts of 5, 5, 12, 1, 1 and 1 give 12.
std::int32_t CQmo::getNodeKeyCount(std::int32_t node) const {
    const std::uint8_t* tracks = getNodeTracks(node);
    if (tracks == nullptr) {
        return 0;
    }
    std::int32_t largest = 0;
    for (int t = 0; t < 6; ++t) {
        largest = std::max<std::int32_t>(largest, loadU16(tracks + t * kTrackSize + 4));
    }
    return largest;
}

// Looks at the first and last key of each translation and rotation track, which relies on keys
// being stored in rising frame order. Tracks spanning 0 to 30 and 5 to 42 give 0 and 42.
void CQmo::getNodeKeyRange(std::int32_t node, std::uint16_t& first, std::uint16_t& last) const {
    const std::uint8_t* tracks = getNodeTracks(node);
    if (tracks == nullptr) {
        return;
    }
    std::uint32_t lowest = 0xFFFFu;
    std::uint32_t highest = 0;
    bool any = false;
    for (int t = 0; t < 6; ++t) {
        const std::uint8_t* track = tracks + t * kTrackSize;
        const std::uint32_t count = loadU16(track + 4);
        if (count == 0) {
            continue;
        }
        const std::uint8_t* keys = _layout.keys + std::size_t(loadU32(track)) * _layout.keySize;
        lowest = std::min<std::uint32_t>(lowest, loadU16(keys));
        highest = std::max<std::uint32_t>(highest, loadU16(keys + std::size_t(count - 1) * _layout.keySize));
        any = true;
    }
    first = any ? static_cast<std::uint16_t>(lowest) : 0;
    last = any ? static_cast<std::uint16_t>(highest) : 0;
}

// Counts the keys that repeat the value of the key before them, so 1, 1, 1, 2 counts two. Scale is
// left out, and without tracks both outputs stay untouched.
std::int32_t CQmo::countRepeatedKeys(std::int32_t node, std::int32_t& rotation,
                                     std::int32_t& translation) const {
    const std::uint8_t* tracks = getNodeTracks(node);
    if (tracks == nullptr) {
        return 0;
    }
    std::int32_t counts[2] = {0, 0};
    for (int t = 0; t < 6; ++t) {
        const std::uint8_t* track = tracks + t * kTrackSize;
        const std::uint32_t count = loadU16(track + 4);
        const std::uint8_t* keys = _layout.keys + std::size_t(loadU32(track)) * _layout.keySize;
        for (std::uint32_t k = 1; k < count; ++k) {
            const float previous = storedValue(_layout.kind, keys + std::size_t(k - 1) * _layout.keySize);
            const float current = storedValue(_layout.kind, keys + std::size_t(k) * _layout.keySize);
            if (sameValue(_layout.kind, previous, current)) {
                ++counts[t / 3];
            }
        }
    }
    translation = counts[0];
    rotation = counts[1];
    return translation;
}

// Each pair of equal neighbouring keys overwrites the last one found, axis by axis. With x held
// over 20 to 25, y over 3 to 4 and no hold in z, the answer is 3 and 4. Without a hold, from and
// to stay as they were.
void CQmo::findLastHold(std::int32_t node, std::uint16_t& from, std::uint16_t& to, bool translation) const {
    const std::uint8_t* tracks = getNodeTracks(node);
    if (tracks == nullptr) {
        return;
    }
    const int base = translation ? 0 : 3;
    for (int t = base; t < base + 3; ++t) {
        const std::uint8_t* track = tracks + t * kTrackSize;
        const std::uint32_t count = loadU16(track + 4);
        const std::uint8_t* keys = _layout.keys + std::size_t(loadU32(track)) * _layout.keySize;
        for (std::uint32_t k = 1; k < count; ++k) {
            const std::uint8_t* before = keys + std::size_t(k - 1) * _layout.keySize;
            const std::uint8_t* key = keys + std::size_t(k) * _layout.keySize;
            if (sameValue(_layout.kind, storedValue(_layout.kind, before), storedValue(_layout.kind, key))) {
                from = loadU16(before);
                to = loadU16(key);
            }
        }
    }
}

bool CQmo::hasTracks() const {
    return true;
}

namespace {

// A group's three channel values at the whole frame; the group gives the cursors (null: from key 0).
void readQueryGroup(const Layout& layout, const std::uint8_t* tracks, Channel channel, ChannelGroup* group,
                    float frame, Vector4& out) {
    std::uint16_t local[3] = {0, 0, 0};
    std::uint16_t* cursors = group != nullptr ? group->cursor : local;
    // The fraction is dropped before the read, so even 16-byte keys answer for the whole frame:
    // 12.75 reads frame 12.
    const float whole = static_cast<float>(wholeFrame(frame));
    // Three tracks per channel group: this needs kTranslation, kRotation and kScale to be 0, 1 and
    // 2.
    const std::uint8_t* first = tracks + std::size_t(channel) * 3 * kTrackSize;
    float v[3];
    withKind(layout.kind,
             [&](auto kind) { readGroup<decltype(kind)::value>(layout, first, channel, whole, cursors, v); });
    out.x = v[0];
    out.y = v[1];
    out.z = v[2];
}

} // namespace

// Leaves out untouched when the node has no tracks, which getNodeMatrix relies on; the same holds
// for rotation and scale.
void CQmo::getNodeTranslation(Vector4& out, ChannelGroup* group, std::int32_t node, float frame) const {
    if (const std::uint8_t* tracks = getNodeTracks(node)) {
        readQueryGroup(_layout, tracks, kTranslation, group, frame, out);
    }
}

void CQmo::getNodeRotation(Vector4& out, ChannelGroup* group, std::int32_t node, float frame) const {
    if (const std::uint8_t* tracks = getNodeTracks(node)) {
        readQueryGroup(_layout, tracks, kRotation, group, frame, out);
    }
}

void CQmo::getNodeScale(Vector4& out, ChannelGroup* group, std::int32_t node, float frame) const {
    if (const std::uint8_t* tracks = getNodeTracks(node)) {
        readQueryGroup(_layout, tracks, kScale, group, frame, out);
    }
}

void CQmo::getNodeMatrix(Matrix44& out, ChannelGroup* translation, ChannelGroup* rotation,
                         ChannelGroup* scale, std::int32_t node, float frame) const {
    if (!validNode(node)) {
        return;
    }
    // These values stand when a getter writes nothing: no movement, no rotation and unit scale, so
    // a motion without tracks composes from rest values.
    Vector4 t{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 r{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 s{1.0f, 1.0f, 1.0f, 1.0f};
    getNodeTranslation(t, translation, node, frame);
    getNodeRotation(r, rotation, node, frame);
    getNodeScale(s, scale, node, frame);
    const float tv[3] = {t.x, t.y, t.z};
    const float rv[3] = {r.x, r.y, r.z};
    const float sv[3] = {s.x, s.y, s.z};
    composeNodeMatrix(out, tv, rv, sv);
}

} // namespace Xellib
