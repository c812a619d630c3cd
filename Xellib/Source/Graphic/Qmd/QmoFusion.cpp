#include "Xellib/Source/Graphic/Qmd/QmoFusion.h"

#include "Xellib/Source/Graphic/Qmd/Qmo.h"
#include "Xellib/Source/Graphic/Qmd/QmoInstance.h"
#include "Xellib/Source/Graphic/Qmd/Quaternion.h"
#include "Xellib/Source/System/Memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

// Four floats worked lane by lane: one row of a matrix, or the three column values and a spare. Each lane
// rounds exactly as the same scalar expression would, so results stay bit for bit those of the per-element
// form while the divisions and square roots go four at a time.
using Lanes = float __attribute__((vector_size(16)));

Lanes rowOf(const Matrix44& m, int r) noexcept {
    Lanes row;
    std::memcpy(&row, m.m[r], sizeof(row));
    return row;
}

Lanes sqrtLanes(Lanes v) noexcept {
#if defined(__SSE__)
    return __builtin_ia32_sqrtps(v);
#else
    return Lanes{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// One side of a blend: its rows and the lengths of its first three columns (lane 3 is not a length).
struct Side {
    explicit Side(const Matrix44& m) noexcept : rows{rowOf(m, 0), rowOf(m, 1), rowOf(m, 2)} {
        lengths = sqrtLanes(rows[0] * rows[0] + rows[1] * rows[1] + rows[2] * rows[2]);
    }
    Lanes rows[3];
    Lanes lengths;
};

bool finite(const Vector4& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The rotation of a side as a quaternion: its axes divided by their lengths, then converted; the identity
// when it cannot be read (a NaN first axis, no usable candidate, a non-finite result).
[[gnu::always_inline]] inline Vector4 rotationOf(const Side& side) noexcept {
    constexpr Vector4 identity{0.0f, 0.0f, 0.0f, 1.0f};
    Matrix44 axes;
    for (int r = 0; r < 3; ++r) {
        const Lanes row = side.rows[r] / side.lengths;
        for (int c = 0; c < 3; ++c) {
            axes.m[r][c] = row[c];
        }
    }
    if (std::isnan(axes.m[0][0]) || std::isnan(axes.m[1][0]) || std::isnan(axes.m[2][0])) {
        return identity;
    }
    Vector4 q;
    return quaternionOfRotation(axes, q) && finite(q) ? q : identity;
}

} // namespace

// Threads: any thread; out may be a or b.
void blendPose(Matrix44& out, const Matrix44& a, const Matrix44& b, float t) noexcept {
    const Side from(a);
    const Side to(b);
    const Lanes scale = from.lengths + (to.lengths - from.lengths) * t;
    const float w = a.m[3][3];
    Matrix44 rotation;
    quaternionToMatrix(rotation, slerp(rotationOf(from), rotationOf(to), t));
    for (int r = 0; r < 3; ++r) {
        // Lane 3 of a row is its translation.
        const Lanes row = from.rows[r] + (to.rows[r] - from.rows[r]) * t;
        for (int c = 0; c < 3; ++c) {
            rotation.m[r][c] *= scale[c];
        }
        rotation.m[r][3] = row[3];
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
