/*
 * Runs a camera motion and exposes the result as camera values. construct lays out matrices and
 * records, bindCameraMotion attaches a motion to those records, and each update evaluates the
 * current frame into the matrices before moving time on. Position, up and target are read from the
 * matrices, whereas the lens values come straight from the motion object.
 */
#include "Xellib/Source/Graphic/Qmd/QcmInstance.h"

#include "Xellib/Source/Graphic/Qmd/Qcm.h"
#include "Xellib/Source/System/Memory.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace Xellib {

CQcmInstance::CQcmInstance() = default;

CQcmInstance::~CQcmInstance() {
    _cameraHandle.release();
}

std::size_t CQcmInstance::blockSize(std::int32_t nodeCount) {
    const std::size_t n = static_cast<std::size_t>(std::max(nodeCount, 0));
    // The rounding applies to the records alone: three take 168 bytes, which becomes 192.
    return n * sizeof(Matrix44) + (n * sizeof(MotionNodeRecord) + 31) / 32 * 32;
}

void CQcmInstance::construct(std::int32_t nodeCount, void* block) {
    if (nodeCount <= 0) {
        return;
    }
    // Node indices in the records are signed 16-bit, so the count is capped at their largest
    // value.
    nodeCount = std::min(nodeCount, 0x7FFF);
    if (block == nullptr) {
        freeOwnedBlock();
        block =
            MemAlign(32, blockSize(nodeCount), "Graphic\\Qmd\\Qcm", "Xellib::CQcmInstance::construct", 246);
        // The previous block is already gone, so the pointers and count are reset to keep later
        // calls from using it.
        if (block == nullptr) {
            _matrices = nullptr;
            _records = nullptr;
            _nodeCount = 0;
            return;
        }
        _ownedBlock = block;
    }
    // A block passed in must hold blockSize(nodeCount) bytes; it is not recorded in _ownedBlock.
    auto* matrices = static_cast<Matrix44*>(block);
    for (std::int32_t i = 0; i < nodeCount; ++i) {
        new (&matrices[i]) Matrix44(Matrix44::identity());
    }
    _matrices = matrices;
    initRecords(matrices + nodeCount, nodeCount);
}

void CQcmInstance::changeMotion(CQmo*, float, std::uint32_t) {}

void CQcmInstance::bindMotion(CQmo*) {}

void CQcmInstance::setMatrices(Matrix44*) {}

void CQcmInstance::bindCameraMotionResource(Resource::Handle handle) {
    auto* cameraMotion = static_cast<CQcm*>(handle.getObject(&Resource::TypeTags::Qcm));
    // getObject may throw, so it runs before any member changes. The old handle is held in
    // previous until the function ends, keeping the old motion's resource held while _cameraMotion
    // still points to it.
    Resource::Handle previous = std::exchange(_cameraHandle, std::move(handle));
    bindCameraMotion(cameraMotion);
}

void CQcmInstance::bindCameraMotion(CQcm* cameraMotion) {
    _cameraMotion = cameraMotion;
    _frame = 0.0f;
    _loopStart = 0.0f;
    // A value of 0 or less makes update use the motion's full frame count as the end.
    _endFrame = -1.0f;
    // Tracks are attached only if the records exist, so construct has to be called before this.
    if (cameraMotion != nullptr && _records != nullptr) {
        bindTracks(_records, _nodeCount, *cameraMotion);
    }
}

void CQcmInstance::update(float dt) {
    if (_matrices == nullptr || _cameraMotion == nullptr) {
        return;
    }
    _flags &= ~(kReachedEnd | kStopped);
    // Evaluation comes before the time step, so the first update after binding shows frame 0
    // whatever dt is.
    _cameraMotion->evaluate(_records, _nodeCount, _matrices, _frame, (_flags & kInterpolate) != 0,
                            (_flags & kMotionOrder) == 0);
    _frame += dt * _speed;
    const float end = _endFrame > 0.0f ? _endFrame : static_cast<float>(_cameraMotion->getFrameCount());
    finishStep(end, false);
}

// Without matrices, out is left as the caller set it; getUp and getTarget do the same.
void CQcmInstance::getPosition(Vector4& out) const {
    if (_matrices == nullptr || _nodeCount < 1) {
        return;
    }
    const Matrix44& m = _matrices[0];
    out = Vector4{m.m[0][3], m.m[1][3], m.m[2][3], m.m[3][3]};
}

void CQcmInstance::getUp(Vector4& out) const {
    if (_matrices == nullptr || _nodeCount < 1) {
        return;
    }
    const Matrix44& m = _matrices[0];
    const float x = m.m[0][1];
    const float y = m.m[1][1];
    const float z = m.m[2][1];
    // Dividing by the length removes any scale from the y axis. The fourth component is passed on
    // undivided.
    const float length = std::sqrt(x * x + y * y + z * z);
    out = Vector4{x / length, y / length, z / length, m.m[3][1]};
}

void CQcmInstance::getTarget(Vector4& out) const {
    if (_matrices == nullptr || _nodeCount < 2) {
        return;
    }
    const Matrix44& m = _matrices[1];
    out = Vector4{m.m[0][3], m.m[1][3], m.m[2][3], m.m[3][3]};
}

// With a lens node this is the value from the motion's latest evaluate, so read it after update.
float CQcmInstance::getFieldOfView() const {
    return _cameraMotion != nullptr ? _cameraMotion->getFieldOfView() : 0.0f;
}

float CQcmInstance::getAspect() const {
    return _cameraMotion != nullptr ? _cameraMotion->getAspect() : 0.0f;
}

float CQcmInstance::getNear() const {
    return _cameraMotion != nullptr ? _cameraMotion->getNear() : 0.0f;
}

float CQcmInstance::getFar() const {
    return _cameraMotion != nullptr ? _cameraMotion->getFar() : 0.0f;
}

const Vector4* CQcmInstance::getExtents() const {
    return _cameraMotion != nullptr ? &_cameraMotion->getExtents() : nullptr;
}

} // namespace Xellib
