#include "Xellib/Source/Graphic/Qmd/QmoFusion.h"

#include "Xellib/Source/Graphic/Qmd/Qmo.h"
#include "Xellib/Source/Graphic/Qmd/QmoInstance.h"
#include "Xellib/Source/Graphic/Qmd/Quaternion.h"
#include "Xellib/Source/System/Memory.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Xellib {

CQmoFusion::~CQmoFusion() {
    CQmoFusion::release();
}

void CQmoFusion::reset() {
    _ownedBlock = nullptr;
    _records = nullptr;
    _capacity = 0;
    _activeCount = 0;
    _active = 0;
    _elapsed = 0.0f;
    _duration = 0.0f;
    _blendFlags = 0;
}

void CQmoFusion::release() {
    if (_ownedBlock != nullptr) {
        MemFree(_ownedBlock);
        if (_records == _ownedBlock) {
            _records = nullptr;
            _capacity = 0;
            _activeCount = 0;
            _active = 0;
        }
        _ownedBlock = nullptr;
    }
}

void CQmoFusion::construct(std::int32_t recordCount, void* block) {
    if (recordCount <= 0) {
        return;
    }
    if (block == nullptr) {
        release();
        block = CpuMemAlign(16, std::size_t(recordCount) * sizeof(FusionRecord), "Graphic\\Qmd\\Qmo",
                            "Xellib::CQmoFusion::construct", 2279);
        if (block == nullptr) {
            _records = nullptr;
            _capacity = 0;
            return;
        }
        _ownedBlock = block;
    }
    _records = static_cast<FusionRecord*>(block);
    _capacity = recordCount;
    _activeCount = 0;
    for (std::int32_t i = 0; i < recordCount; ++i) {
        FusionRecord* record = new (&_records[i]) FusionRecord();
        record->matrix = Matrix44::identity();
    }
}

void CQmoFusion::start(CQmoInstance& instance, float duration, std::uint32_t blendFlags) {
    _blendFlags = blendFlags;
    _elapsed = 0.0f;
    _duration = duration;
    const CQmo* motion = instance.getMotion();
    const MotionNodeRecord* nodes = instance.getRecords();
    const Matrix44* matrices = instance.getMatrices();
    // Records beyond the capacity or the instance's own records would be written out of bounds.
    _activeCount = motion != nullptr && nodes != nullptr
                       ? std::min({motion->getNodeCount(), _capacity, instance.getNodeCount()})
                       : 0;
    for (std::int32_t i = 0; i < _activeCount; ++i) {
        FusionRecord& record = _records[i];
        const std::int32_t slot = nodes[i].modelIndex;
        record.matrix = slot < 0 || matrices == nullptr ? Matrix44::identity() : matrices[slot];
        record.hash = motion->getNodeHash(i);
        record.target = -1;
        record.flags = FusionRecord::kUnresolved;
    }
    _active = duration > 0.0f ? 1 : 0;
}

void CQmoFusion::update(CQmoInstance& instance, float dt) {
    if (_active != 1) {
        return;
    }
    _elapsed += dt;
    if (_elapsed > _duration) {
        _elapsed = _duration;
        _active = 0;
    }
    const float t = _elapsed / _duration;
    const CQmo* motion = instance.getMotion();
    const MotionNodeRecord* nodes = instance.getRecords();
    Matrix44* matrices = instance.getMatrices();
    if (matrices == nullptr) {
        return;
    }
    for (std::int32_t j = 0; j < _activeCount; ++j) {
        FusionRecord& record = _records[j];
        if ((record.flags & FusionRecord::kUnresolved) != 0) {
            record.target = -1;
            if (motion != nullptr && nodes != nullptr) {
                const std::int32_t k = motion->findNodeByHash(record.hash);
                if (k >= 0 && k < instance.getNodeCount()) {
                    record.target = nodes[k].modelIndex;
                }
            }
            record.flags &= ~FusionRecord::kUnresolved;
        }
        if ((record.flags & FusionRecord::kExcluded) != 0 || record.target < 0) {
            continue;
        }
        Matrix44& pose = matrices[record.target];
        blendPose(pose, record.matrix, pose, t);
    }
}

bool CQmoFusion::setDuration(float duration) {
    _duration = duration;
    _active = duration > 0.0f ? 1 : 0;
    return _active != 0;
}

void CQmoFusion::setNodeExcluded(std::int32_t record, bool on) {
    if (record < 0 || record >= _activeCount) {
        return;
    }
    if (on) {
        _records[record].flags |= FusionRecord::kExcluded;
    } else {
        _records[record].flags &= ~FusionRecord::kExcluded;
    }
}

namespace {

float columnLength(const Matrix44& m, int c) {
    return std::sqrt(m.m[0][c] * m.m[0][c] + m.m[1][c] * m.m[1][c] + m.m[2][c] * m.m[2][c]);
}

bool finite(const Vector4& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The rotation of m, whose column lengths are given, as a quaternion; the identity when it cannot be read.
Vector4 rotationOf(const Matrix44& m, const float lengths[3]) noexcept {
    constexpr Vector4 identity{0.0f, 0.0f, 0.0f, 1.0f};
    // normalizeAxes, with the lengths the blend has already taken.
    Matrix44 axes;
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            axes.m[r][c] = m.m[r][c] / lengths[c];
        }
    }
    if (std::isnan(axes.m[0][0]) || std::isnan(axes.m[1][0]) || std::isnan(axes.m[2][0])) {
        return identity;
    }
    try {
        const Vector4 q = matrixToQuaternion(axes);
        return finite(q) ? q : identity;
    } catch (...) {
        return identity;
    }
}

} // namespace

void blendPose(Matrix44& out, const Matrix44& a, const Matrix44& b, float t) noexcept {
    float translation[3];
    for (int r = 0; r < 3; ++r) {
        translation[r] = a.m[r][3] + (b.m[r][3] - a.m[r][3]) * t;
    }
    float scale[3];
    float lengthsA[3];
    float lengthsB[3];
    for (int c = 0; c < 3; ++c) {
        lengthsA[c] = columnLength(a, c);
        lengthsB[c] = columnLength(b, c);
        scale[c] = lengthsA[c] + (lengthsB[c] - lengthsA[c]) * t;
    }
    const float w = a.m[3][3];
    Matrix44 rotation;
    quaternionToMatrix(rotation, slerp(rotationOf(a, lengthsA), rotationOf(b, lengthsB), t));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            rotation.m[r][c] *= scale[c];
        }
        rotation.m[r][3] = translation[r];
    }
    rotation.m[3][3] = w;
    out = rotation;
}

void blendInstances(CQmoInstance& target, const CQmoInstance& a, const CQmoInstance& b, float t) {
    const CQmo* motion = a.getMotion();
    Matrix44* out = target.getMatrices();
    const Matrix44* from = a.getMatrices();
    const Matrix44* to = b.getMatrices();
    if (motion == nullptr || out == nullptr || from == nullptr || to == nullptr) {
        return;
    }
    for (std::int32_t i = 0; i < motion->getNodeCount(); ++i) {
        blendPose(out[i], from[i], to[i], t);
    }
}

} // namespace Xellib
