/*
 * Plays one motion over per-node records and writes the pose into a caller's matrix array.
 * construct provides the records, a bind or change method attaches a motion and points the records
 * at its tracks, and setMatrices gives the output. update then evaluates the current frame, hands
 * the result to the blend and root-motion helpers, and only after that advances the frame. Binding
 * resets the frame, loop start and end frame, so a custom range has to be set afterwards.
 */
#include "Xellib/Source/Graphic/Qmd/QmoInstance.h"

#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Graphic/Qmd/Qmo.h"
#include "Xellib/Source/Graphic/Qmd/QmoExpand.h"
#include "Xellib/Source/Graphic/Qmd/QmoFusion.h"
#include "Xellib/Source/Graphic/Qmd/QmoMovable.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/Memory.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace Xellib {

namespace {

constexpr std::size_t kModelNodeEntrySize = 24;

} // namespace

CQmoInstance::CQmoInstance() = default;

CQmoInstance::~CQmoInstance() {
    CQmoInstance::release();
    _motionHandle.release();
    _expandedHandle.release();
}

void CQmoInstance::reset() {
    _speed = 1.0f;
    _ownedBlock = nullptr;
    _records = nullptr;
    _nodeCount = 0;
    _frame = 0.0f;
    _motion = nullptr;
    _matrices = nullptr;
    _fusion = nullptr;
    _movable = nullptr;
    _flags = kLoop;
}

void CQmoInstance::freeOwnedBlock() {
    if (_ownedBlock != nullptr) {
        // The registry only forgets the block; it was taken with an aligned allocation and goes back so.
        Memory::getInstance()->removeRecord(_ownedBlock);
        std::free(_ownedBlock);
        _ownedBlock = nullptr;
    }
}

void CQmoInstance::release() {
    // Has to come before reset, which nulls _ownedBlock and would lose the pointer to the block.
    freeOwnedBlock();
    CQmoInstance::reset();
    _flags = 0;
}

void CQmoInstance::initRecords(void* block, std::int32_t nodeCount) {
    _records = static_cast<MotionNodeRecord*>(block);
    _nodeCount = nodeCount;
    for (std::int32_t i = 0; i < nodeCount; ++i) {
        // The block is raw memory, so each record is built in place. Record i maps to model node i
        // until mapNodeTable runs.
        MotionNodeRecord* record = new (&_records[i]) MotionNodeRecord();
        record->modelIndex = static_cast<std::int16_t>(i);
        record->enabledIndex = static_cast<std::int16_t>(i);
        record->mirrorIndex = -1;
    }
}

void CQmoInstance::construct(std::int32_t nodeCount, void* block) {
    _motion = nullptr;
    _matrices = nullptr;
    _fusion = nullptr;
    _movable = nullptr;
    if (nodeCount <= 0) {
        return;
    }
    // Indices are 16-bit; more records could not be addressed.
    nodeCount = std::min(nodeCount, 0x7FFF);
    // A block passed in stays the caller's: it must have room for nodeCount records, and
    // _ownedBlock does not take it, so it is not freed here.
    if (block == nullptr) {
        // A second construct would otherwise leave the first block behind.
        freeOwnedBlock();
        block = MemAlign(16, std::size_t(nodeCount) * sizeof(MotionNodeRecord), "Graphic\\Qmd\\Qmo",
                         "Xellib::CQmoInstance::construct", 1900);
        if (block == nullptr) {
            _records = nullptr;
            _nodeCount = 0;
            return;
        }
        _ownedBlock = block;
    }
    initRecords(block, nodeCount);
}

void CQmoInstance::bindTracks(MotionNodeRecord* records, std::int32_t recordCount, const CQmo& motion) {
    const std::int32_t count = std::min(recordCount, motion.getNodeCount());
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* tracks = motion.getNodeTracks(i);
        ChannelGroup* groups[3] = {&records[i].translation, &records[i].rotation, &records[i].scale};
        for (int g = 0; g < 3; ++g) {
            // Tracks lie in runs of three per group: translation starts at track 0, rotation at 3,
            // scale at 6. A node without tracks gets null in all three.
            groups[g]->tracks =
                tracks != nullptr ? tracks + std::size_t(g) * 3 * QmoFormat::kTrackSize : nullptr;
            groups[g]->cursor[0] = groups[g]->cursor[1] = groups[g]->cursor[2] = 0;
        }
    }
}

// Switches at once, without a blend. A 60-frame motion gets loop start 0 and end frame 60; null is
// accepted and gives end frame 0. Speed and the loop, interpolate and order bits carry over.
void CQmoInstance::bindMotion(CQmo* motion) {
    _motion = motion;
    _frame = 0.0f;
    _loopStart = 0.0f;
    _flags &= ~(kReachedEnd | kStopped);
    _endFrame = motion != nullptr ? static_cast<float>(motion->getFrameCount()) : 0.0f;
    if (motion != nullptr && motion->hasTracks() && _records != nullptr) {
        bindTracks(_records, _nodeCount, *motion);
    }
    // Told last because the helper reads the new motion and frame back from this instance.
    if (_movable != nullptr) {
        _movable->onMotionChanged(*this);
    }
}

void CQmoInstance::changeMotion(CQmo* motion, float blendTime, std::uint32_t blendFlags) {
    // The blend has to start while _motion, _frame and the records still describe the old motion,
    // since bindMotion overwrites them. Otherwise the switch is immediate.
    if (_motion != nullptr && _fusion != nullptr && blendTime > 0.0f) {
        _fusion->start(*this, blendTime, blendFlags);
    }
    CQmoInstance::bindMotion(motion);
}

void CQmoInstance::changeExpandedMotion(Resource::Handle handle, float blendTime, std::uint32_t blendFlags) {
    // The typed lookup comes before the exchange, so if it throws, the stored handle has not been
    // touched.
    auto* motion = static_cast<QmoExpand*>(handle.getObject(&Resource::TypeTags::QmoExpand));
    // The old handle may be all that keeps the old motion alive while the blend snapshots it.
    Resource::Handle previous = std::exchange(_expandedHandle, std::move(handle));
    changeMotion(motion, blendTime, blendFlags);
}

void CQmoInstance::changeMotionResource(Resource::Handle handle, float blendTime, std::uint32_t blendFlags) {
    auto* motion = static_cast<CQmo*>(handle.getObject(&Resource::TypeTags::Qmo));
    Resource::Handle previous = std::exchange(_motionHandle, std::move(handle));
    changeMotion(motion, blendTime, blendFlags);
}

void CQmoInstance::bindExpandedMotion(Resource::Handle handle) {
    auto* motion = static_cast<QmoExpand*>(handle.getObject(&Resource::TypeTags::QmoExpand));
    Resource::Handle previous = std::exchange(_expandedHandle, std::move(handle));
    bindMotion(motion);
}

void CQmoInstance::bindMotionResource(Resource::Handle handle) {
    auto* motion = static_cast<CQmo*>(handle.getObject(&Resource::TypeTags::Qmo));
    Resource::Handle previous = std::exchange(_motionHandle, std::move(handle));
    bindMotion(motion);
}

void CQmoInstance::setMatrices(Matrix44* matrices) {
    _matrices = matrices;
}

Matrix44* CQmoInstance::getMatrices() const {
    return _matrices;
}

void CQmoInstance::clearMotion() {
    if (_motion == nullptr || _matrices == nullptr) {
        return;
    }
    // The matrix array must have at least as many entries as the motion has nodes.
    for (std::int32_t i = 0; i < _motion->getNodeCount(); ++i) {
        _matrices[i] = Matrix44::identity();
    }
    _motion = nullptr;
}

void CQmoInstance::mapNodesFromModel(Resource::Handle model) {
    mapNodes(static_cast<CQmd2*>(model.getObject(&Resource::TypeTags::Qmd2)));
}

void CQmoInstance::mapNodes(const CQmd2* model) {
    if (model == nullptr) {
        return;
    }
    const CQmd2::NodeTable table = model->getNodeTable();
    mapNodeTable(table.entries, table.count);
}

// Matches name hashes: if motion node 2 has the hash in entry 5, record 2 gets modelIndex 5. The
// first match wins; no match gives -1. The hashes come from the motion, so bind it first; binding
// another one later does not redo the mapping.
void CQmoInstance::mapNodeTable(const std::uint8_t* entries, std::int32_t count) {
    if (_motion == nullptr || _records == nullptr) {
        return;
    }
    // Model indices are 16-bit.
    count = entries != nullptr ? std::clamp(count, 0, 0x7FFF) : 0;
    for (std::int32_t i = 0; i < _nodeCount; ++i) {
        _records[i].modelIndex = -1;
        if (i >= _motion->getNodeCount()) {
            continue;
        }
        const std::uint32_t hash = _motion->getNodeHash(i);
        for (std::int32_t k = 0; k < count; ++k) {
            if (loadU32(entries + std::size_t(k) * kModelNodeEntrySize) == hash) {
                _records[i].modelIndex = static_cast<std::int16_t>(k);
                break;
            }
        }
    }
}

// Leaves modelIndex alone, so enableAllNodes can undo this without a new mapping. Out-of-range
// indices are skipped.
void CQmoInstance::disableNodes(const std::int32_t* indices, std::int32_t count) {
    for (std::int32_t i = 0; indices != nullptr && i < count; ++i) {
        if (indices[i] >= 0 && indices[i] < _nodeCount) {
            _records[indices[i]].enabledIndex = -1;
        }
    }
}

void CQmoInstance::enableAllNodes() {
    for (std::int32_t i = 0; i < _nodeCount; ++i) {
        _records[i].enabledIndex = static_cast<std::int16_t>(i);
    }
}

// Later pairs overwrite earlier ones per record: after {1, 2} and {2, 3}, record 1 still names 2,
// while 2 and 3 name each other.
void CQmoInstance::setMirrorPairs(const std::int32_t* pairs, std::int32_t count) {
    for (std::int32_t i = 0; pairs != nullptr && i < count; ++i) {
        const std::int32_t a = pairs[2 * i];
        const std::int32_t b = pairs[2 * i + 1];
        if (a < 0 || b < 0 || a >= _nodeCount || b >= _nodeCount) {
            continue;
        }
        _records[a].mirrorIndex = static_cast<std::int16_t>(b);
        _records[b].mirrorIndex = static_cast<std::int16_t>(a);
    }
}

void CQmoInstance::clearMirrorPairs() {
    for (std::int32_t i = 0; i < _nodeCount; ++i) {
        _records[i].mirrorIndex = -1;
    }
}

void CQmoInstance::setFusion(CQmoFusion* fusion) {
    _fusion = fusion;
}

void CQmoInstance::setMovable(CQmoMovable* movable) {
    _movable = movable;
}

void CQmoInstance::setFrame(float frame) {
    _frame = frame;
    if (_motion != nullptr) {
        _frame = std::min(_frame, static_cast<float>(_motion->getFrameCount()));
    }
    if (_movable != nullptr) {
        _movable->onFrameSet(*this);
    }
}

float CQmoInstance::getFrame() const {
    return _frame;
}

void CQmoInstance::setSpeed(float speed) {
    _speed = speed;
}

float CQmoInstance::getSpeed() const {
    return _speed;
}

void CQmoInstance::setLoopStart(float frame) {
    _loopStart = std::max(0.0f, frame);
    if (_motion != nullptr) {
        _loopStart = std::min(_loopStart, static_cast<float>(_motion->getFrameCount()));
    }
}

float CQmoInstance::getLoopStart() const {
    return _loopStart;
}

void CQmoInstance::setEndFrame(float frame) {
    if (_motion != nullptr) {
        const float frames = static_cast<float>(_motion->getFrameCount());
        // Negative asks for the whole motion: with 60 frames, -1 gives 60, 45 stays 45 and 90 is
        // cut to 60.
        _endFrame = frame < 0.0f ? frames : std::min(frame, frames);
    } else {
        _endFrame = std::max(0.0f, frame);
    }
}

float CQmoInstance::getEndFrame() const {
    return _endFrame;
}

bool CQmoInstance::hasMotion() const {
    return _motion != nullptr;
}

void CQmoInstance::setLoop(bool on) {
    setFlag(kLoop, on);
}

void CQmoInstance::setInterpolate(bool on) {
    setFlag(kInterpolate, on);
}

void CQmoInstance::setMotionOrder(bool on) {
    setFlag(kMotionOrder, on);
}

bool CQmoInstance::isLoop() const {
    return (_flags & kLoop) != 0;
}

bool CQmoInstance::hasReachedEnd() const {
    return (_flags & kReachedEnd) != 0;
}

bool CQmoInstance::isStopped() const {
    return (_flags & kStopped) != 0;
}

// Leaves out untouched when there is no motion or the node is out of range, so callers fill it
// beforehand. The three getters below do the same.
void CQmoInstance::getNodeTranslation(Vector4& out, std::int32_t node, float frame) {
    if (_motion != nullptr && node >= 0 && node < _nodeCount) {
        _motion->getNodeTranslation(out, &_records[node].translation, node, frame);
    }
}

void CQmoInstance::getNodeRotation(Vector4& out, std::int32_t node, float frame) {
    if (_motion != nullptr && node >= 0 && node < _nodeCount) {
        _motion->getNodeRotation(out, &_records[node].rotation, node, frame);
    }
}

void CQmoInstance::getNodeScale(Vector4& out, std::int32_t node, float frame) {
    if (_motion != nullptr && node >= 0 && node < _nodeCount) {
        _motion->getNodeScale(out, &_records[node].scale, node, frame);
    }
}

void CQmoInstance::getNodeMatrix(Matrix44& out, std::int32_t node, float frame) {
    if (_motion != nullptr && node >= 0 && node < _nodeCount) {
        MotionNodeRecord& record = _records[node];
        _motion->getNodeMatrix(out, &record.translation, &record.rotation, &record.scale, node, frame);
    }
}

// With end 30 and loop start 10, a looping frame of 31.5 wraps to 11.5 when carry is set and to 10
// when it is not. kReachedEnd is raised on a wrap too, kStopped only without looping.
void CQmoInstance::finishStep(float end, bool carry) {
    if (!(_frame >= end)) {
        return;
    }
    _flags |= kReachedEnd;
    if ((_flags & kLoop) != 0) {
        _frame = carry ? _frame - end + _loopStart : _loopStart;
        // A step longer than the loop can still land past the end: frame 65 gives 45, which falls
        // back to 10.
        if (_frame > end) {
            _frame = _loopStart;
        }
    } else {
        _frame = end;
        _flags |= kStopped;
    }
}

void CQmoInstance::update(float dt) {
    if (_matrices == nullptr || _motion == nullptr) {
        return;
    }
    // Both bits describe the latest update only; finishStep raises them again where they apply.
    _flags &= ~(kReachedEnd | kStopped);
    // The pose belongs to the frame before this step is added. The last argument is the inverse of
    // kMotionOrder.
    _motion->evaluate(_records, _nodeCount, _matrices, _frame, (_flags & kInterpolate) != 0,
                      (_flags & kMotionOrder) == 0);
    float step = dt * _speed;
    if (_fusion != nullptr) {
        _fusion->update(*this, step);
        // While a blend with kHoldTime is active the motion's own frame stands still; the blend
        // has already received the full step.
        if (_fusion->isActive() && (_fusion->getBlendFlags() & CQmoFusion::kHoldTime) != 0) {
            step = 0.0f;
        }
    }
    // Runs before the frame moves on, so getFrame still names the frame the matrices were
    // evaluated at.
    if (_movable != nullptr) {
        _movable->update(*this);
    }
    _frame += step;
    finishStep(_endFrame, true);
}

} // namespace Xellib
