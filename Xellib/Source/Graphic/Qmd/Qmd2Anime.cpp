/*
 * Evaluates keyframe channels and turns them into node matrices, node visibility and the shaders'
 * material parameters. The animation classes own no data: bind stores pointers into the model's
 * sections, and a query goes from a node or material record to a channel and then into
 * Qmd2Channel. Before bind, and after reset, queries find no records and fall back to visible
 * nodes, the identity or a count of 0. Players pair an animation with a frame, speed and flags,
 * and materialAnimeCallback uses one to upload a material's parameters.
 */
#include "Xellib/Source/Graphic/Qmd/Qmd2Anime.h"

#include <cmath>

#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Format.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/WrapAngle.h"

namespace Xellib {

namespace Qmd2Channel {

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;

// Both key layouts are read with the same record stride and the value at byte 4; a dense lookup
// simply ignores the frame number in front of it.
float keyValue(const std::uint8_t* keys, std::uint32_t index) {
    return loadF32(keys + std::size_t(index) * Qmd2::kKeyRecord + 4);
}

std::uint16_t keyFrame(const std::uint8_t* keys, std::uint32_t index) {
    return loadU16(keys + std::size_t(index) * Qmd2::kKeyRecord);
}

} // namespace

float value(const std::uint8_t* channel, const std::uint8_t* keys, bool sparse, std::uint16_t frame) {
    const std::uint32_t count = loadU32(channel);
    const std::uint32_t word = loadU32(channel + 4);
    // The constant case comes first because there the second word holds float bits, not a key
    // index.
    if (count == 0) {
        return bitsToFloat(word);
    }
    if (count == 1 || keys == nullptr) {
        return keys != nullptr ? keyValue(keys, word) : 0.0f;
    }
    if (!sparse) {
        // Dense keys loop every count frames: with 30 keys, frame 31 reads the second key.
        return keyValue(keys, word + frame % count);
    }
    // The last key's frame number is the loop length, so that frame itself already wraps to 0.
    // With keys at 0, 10 and 20 holding 0, 1 and 3, frame 25 becomes g = 5, the search stops at i
    // = 1, and the result is 0 + 5/10 * 1 = 0.5.
    const std::uint32_t period = keyFrame(keys, word + count - 1);
    // A period of 0 breaks the format's rule; the channel then holds its first key.
    if (period == 0) {
        return keyValue(keys, word);
    }
    const std::uint32_t g = frame % period;
    std::uint32_t i = 0;
    // Finds the first key later than g. The last key's frame is the period and g is below it, so
    // the key at i is later than g and f1 - f0 below cannot be zero.
    while (i < count - 1 && keyFrame(keys, word + i) <= g) {
        ++i;
    }
    // The first key starts after g, so there is no earlier key to blend from and its value is
    // held.
    if (i == 0) {
        return keyValue(keys, word);
    }
    const float f0 = keyFrame(keys, word + i - 1);
    const float f1 = keyFrame(keys, word + i);
    const float v0 = keyValue(keys, word + i - 1);
    const float v1 = keyValue(keys, word + i);
    return v0 + (static_cast<float>(g) - f0) / (f1 - f0) * (v1 - v0);
}

std::uint16_t integerFrame(float frame) {
    // Written as a negated test so that NaN, which fails the comparison, also gives frame 0.
    if (!(frame >= 0.0f)) {
        return 0;
    }
    // From 65536 up the frame wraps modulo 65536, so 65537.5 gives 1. The wider cast is needed
    // because converting a float of 2^32 or more to 32 bits is undefined.
    return frame >= 65536.0f ? static_cast<std::uint16_t>(static_cast<std::uint64_t>(frame))
                             : static_cast<std::uint16_t>(static_cast<std::uint32_t>(frame));
}

float valueAt(const std::uint8_t* channel, const std::uint8_t* keys, bool sparse, float frame, bool angle) {
    const std::uint16_t fi = integerFrame(frame);
    // Uses the same test as integerFrame, so a negative or NaN frame pairs frame 0 with t = 0.
    const float t = frame >= 0.0f ? frame - std::floor(frame) : 0.0f;
    const float a = value(channel, keys, sparse, fi);
    const float b = value(channel, keys, sparse, static_cast<std::uint16_t>(fi + 1));
    if (angle) {
        // When the angles lie on opposite sides of the seam at pi, a full turn is added to the
        // negative one before blending. For a = 3, b = -3 and t = 0.5 this gives (6.283 - 3) * 0.5
        // + 1.5 = 3.14, where a plain blend would give 0.
        if (a > kHalfPi && b < -kHalfPi) {
            return wrapAngle((kTwoPi + b) * t + (1.0f - t) * a);
        }
        if (b > kHalfPi && a < -kHalfPi) {
            return wrapAngle((kTwoPi + a) * (1.0f - t) + b * t);
        }
    }
    return (1.0f - t) * a + t * b;
}

} // namespace Qmd2Channel

namespace {

// T * Rz * Ry * Rx * S with the translation in the fourth column.
void composeNode(Matrix44& out, const float (&v)[9]) {
    // Expects v as translation 0-2, rotation angles 3-5 and scale 6-8. Scaling columns rather than
    // rows puts S on the right of the product, so scale acts before rotation.
    eulerToMatrix(out, Vector4{v[3], v[4], v[5], 0.0f});
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out.m[r][c] *= v[6 + c];
        }
        out.m[r][3] = v[r];
    }
}

std::uint32_t paramHash() {
    static const std::uint32_t hash = hashName("Param");
    return hash;
}

} // namespace

CQmd2ObjAnime::~CQmd2ObjAnime() = default;

void CQmd2ObjAnime::bind(const std::uint8_t* nodes, std::int32_t nodeCount, const std::uint8_t* transforms,
                         const std::uint8_t* animations, const std::uint8_t* keys, bool sparse,
                         std::uint16_t endFrame) {
    _nodes = nodes;
    // A null table forces the count to 0, so the range test in nodeRecord rejects any index.
    _nodeCount = nodes != nullptr ? nodeCount : 0;
    _transforms = transforms;
    _animations = animations;
    // At most one of the two key pointers is set, and a non-null _sparseKeys is what later marks
    // the layout as sparse. With null keys both stay null and keyed channels evaluate to 0.
    _denseKeys = sparse ? nullptr : keys;
    _sparseKeys = sparse ? keys : nullptr;
    _endFrame = endFrame;
}

void CQmd2ObjAnime::reset() {
    *this = CQmd2ObjAnime();
}

const std::uint8_t* CQmd2ObjAnime::nodeRecord(std::int32_t node) const {
    return node >= 0 && node < _nodeCount ? _nodes + std::size_t(node) * Qmd2::kNodeRecord : nullptr;
}

bool CQmd2ObjAnime::isVisible(std::int32_t node, std::uint16_t frame) const {
    const std::uint8_t* record = nodeRecord(node);
    // Byte 27 is the record's kind: 1 selects a fixed transform, 2 an animation. Only an animated
    // node can be hidden.
    if (record == nullptr || record[27] != 2 || _animations == nullptr) {
        return true;
    }
    // The index is taken as it stands, so the nodes must have passed a range check such as the one
    // in parseNodes.
    const std::uint8_t* animation = _animations + std::size_t(loadI32(record + 40)) * Qmd2::kAnimationRecord;
    const bool sparse = _sparseKeys != nullptr;
    const float v = Qmd2Channel::value(animation + 9 * Qmd2::kChannelRecord,
                                       sparse ? _sparseKeys : _denseKeys, sparse, frame);
    return v != 0.0f; // NaN counts as visible
}

bool CQmd2ObjAnime::computeNodeMatrix(Matrix44& out, std::int32_t node, std::uint16_t frame) const {
    return evaluate(out, node, frame, false);
}

bool CQmd2ObjAnime::computeNodeMatrixInterpolated(Matrix44& out, std::int32_t node, float frame) const {
    return evaluate(out, node, frame, true);
}

// Shared by both matrix queries. A 16-bit frame converts to float exactly, so the integer path
// gets the same frame back from integerFrame.
bool CQmd2ObjAnime::evaluate(Matrix44& out, std::int32_t node, float frame, bool interpolate) const {
    out = Matrix44::identity();
    const std::uint8_t* record = nodeRecord(node);
    if (record == nullptr) {
        return false;
    }
    const std::int32_t index = loadI32(record + 40);
    float v[9];
    if (record[27] == 1 && _transforms != nullptr) {
        const std::uint8_t* t = _transforms + std::size_t(index) * Qmd2::kTransformRecord;
        for (int i = 0; i < 9; ++i) {
            v[i] = loadF32(t + 4 * i);
        }
    } else if (record[27] == 2 && _animations != nullptr) {
        const std::uint8_t* a = _animations + std::size_t(index) * Qmd2::kAnimationRecord;
        const bool sparse = _sparseKeys != nullptr;
        const std::uint8_t* keys = sparse ? _sparseKeys : _denseKeys;
        const std::uint16_t whole = Qmd2Channel::integerFrame(frame);
        for (int i = 0; i < 9; ++i) {
            const std::uint8_t* channel = a + std::size_t(i) * Qmd2::kChannelRecord;
            // Channels 3 to 5 are the rotations, so only they ask valueAt for the angle blend.
            v[i] = interpolate ? Qmd2Channel::valueAt(channel, keys, sparse, frame, i >= 3 && i < 6)
                               : Qmd2Channel::value(channel, keys, sparse, whole);
        }
    } else {
        return false;
    }
    composeNode(out, v);
    return true;
}

CQmd2MatAnime::~CQmd2MatAnime() = default;

void CQmd2MatAnime::bind(const std::uint8_t* materials, std::int32_t materialCount,
                         const std::uint8_t* channels, const std::uint8_t* keys, bool sparse,
                         std::uint16_t endFrame) {
    _materials = materials;
    _materialCount = materials != nullptr ? materialCount : 0;
    _channels = channels;
    _denseKeys = sparse ? nullptr : keys;
    _sparseKeys = sparse ? keys : nullptr;
    _endFrame = endFrame;
}

void CQmd2MatAnime::reset() {
    *this = CQmd2MatAnime();
}

const std::uint8_t* CQmd2MatAnime::material(std::int32_t material) const {
    return material >= 0 && material < _materialCount
               ? _materials + std::size_t(material) * Qmd2::kMaterialRecord
               : nullptr;
}

std::uint32_t CQmd2MatAnime::paramCount(std::int32_t index) const {
    const std::uint8_t* record = material(index);
    if (record == nullptr || _channels == nullptr) {
        return 0;
    }
    const std::uint32_t n = loadU16(record + 14);
    return n < kMaxParams ? n : kMaxParams;
}

const std::uint8_t* CQmd2MatAnime::channel(std::int32_t index, std::uint32_t parameter) const {
    if (parameter >= paramCount(index)) {
        return nullptr;
    }
    // paramCount has already given 0 for an unknown material, so material(index) cannot be null
    // here.
    const std::uint32_t first = loadU16(material(index) + 12);
    return _channels + std::size_t(first + parameter) * Qmd2::kChannelRecord;
}

bool CQmd2MatAnime::getParam(float& out, std::int32_t index, std::uint32_t parameter,
                             std::uint16_t frame) const {
    const std::uint8_t* c = channel(index, parameter);
    if (c == nullptr) {
        return false;
    }
    out = Qmd2Channel::value(c, keys(), hasSparseKeys(), frame);
    return true;
}

CQmd2ObjAnimePlayer::~CQmd2ObjAnimePlayer() = default;

void CQmd2ObjAnimePlayer::reset() {
    anime = nullptr;
    frame = 0.0f;
    speed = 1.0f;
    flags = 0;
}

CQmd2MatAnimePlayer::~CQmd2MatAnimePlayer() = default;

void CQmd2MatAnimePlayer::reset() {
    anime = nullptr;
    frame = 0.0f;
    speed = 1.0f;
    flags = 0;
}

void CQmd2MatAnimePlayer::apply(std::int32_t material) const {
    if (anime == nullptr) {
        return;
    }
    // The whole array is zeroed and uploaded, so slots past count read 0 rather than values left
    // by another material. A material without parameters uploads nothing and leaves the constant
    // as it was.
    float params[CQmd2MatAnime::kMaxParams] = {};
    const std::uint32_t count = anime->paramCount(material);
    const std::uint16_t whole = Qmd2Channel::integerFrame(frame);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* c = anime->channel(material, i);
        params[i] = (flags & kInterpolate) != 0
                        ? Qmd2Channel::valueAt(c, anime->keys(), anime->hasSparseKeys(), frame, false)
                        : Qmd2Channel::value(c, anime->keys(), anime->hasSparseKeys(), whole);
    }
    if (count > 0) {
        ConstantEngine::getInstance()->set(ConstantEngine::kFloatArray, paramHash(), params,
                                           CQmd2MatAnime::kMaxParams);
    }
}

const void* materialAnimeCallback(std::int32_t material, void* player, const void*, const void*) {
    // The cast from void* cannot be checked, so the callback must be installed with a
    // CQmd2MatAnimePlayer.
    const auto* p = static_cast<const CQmd2MatAnimePlayer*>(player);
    if (p == nullptr) {
        return nullptr;
    }
    p->apply(material);
    if ((p->flags & CQmd2MatAnimePlayer::kOwnMaterials) != 0 && p->anime != nullptr) {
        return p->anime->material(material);
    }
    return nullptr;
}

void advanceAnimeFrame(float& frame, float speed, std::uint16_t endFrame) {
    frame += speed;
    // The end frame itself is still played, and the overshoot is dropped: with endFrame 30, 29.5 +
    // 1 restarts at 0, not 0.5.
    if (frame > static_cast<float>(endFrame)) {
        frame = 0.0f;
    }
}

} // namespace Xellib
