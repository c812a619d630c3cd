/*
 * Derives movement from the root node's matrix by keeping the last pose and subtracting it from
 * the current one. onMotionChanged must run first, as it looks up the root index that the other
 * steps depend on. The instance then calls update once per step, after its matrices are evaluated,
 * and the owner reads the deltas before the next update replaces them.
 */
#include "Xellib/Source/Graphic/Qmd/QmoMovable.h"

#include "Xellib/Source/Graphic/Qmd/Qmo.h"
#include "Xellib/Source/Graphic/Qmd/QmoInstance.h"
#include "Xellib/Source/System/HashName.h"

#include <cmath>

namespace Xellib {

namespace {

constexpr Vector4 kRest{0.0f, 0.0f, 0.0f, 1.0f};

Vector4 translationOf(const Matrix44& m) {
    return {m.m[0][3], m.m[1][3], m.m[2][3], 1.0f};
}

// Heading about y; undefined looking straight along y, where it counts as 0.
float yawOf(const Matrix44& m) {
    if (m.m[2][1] == 1.0f || m.m[2][1] == -1.0f) {
        return 0.0f;
    }
    // A turn by t about y puts -sin t in m[2][0] and cos t in m[2][2], so a quarter turn gives
    // atan2(1, 0), about 1.571 radians.
    return std::atan2(-m.m[2][0], m.m[2][2]);
}

} // namespace

CQmoMovable::CQmoMovable() = default;

CQmoMovable::~CQmoMovable() = default;

void CQmoMovable::reset() {
    _previousTranslation = kRest;
    _previousRotation = kRest;
    _deltaTranslation = kRest;
    _deltaRotation = kRest;
    _rootIndex = -1;
}

void CQmoMovable::onMotionChanged(CQmoInstance& instance) {
    const std::uint32_t hash = _rootName.empty() ? 0 : hashName(_rootName);
    // Clears the old root index first, so a null motion leaves it at -1 and update does nothing.
    reset();
    _lastFrame = instance.getFrame();
    if (const CQmo* motion = instance.getMotion()) {
        _rootIndex = motion->findNodeByHash(hash);
    }
}

void CQmoMovable::onFrameSet(CQmoInstance& instance) {
    if (_rootIndex >= 0) {
        instance.getNodeTranslation(_previousTranslation, _rootIndex, instance.getFrame());
        instance.getNodeRotation(_previousRotation, _rootIndex, instance.getFrame());
    }
    // Without this, a jump back to an earlier frame would look like a loop wrap in update.
    _lastFrame = instance.getFrame();
}

void CQmoMovable::update(CQmoInstance& instance) {
    const Matrix44* matrices = instance.getMatrices();
    if (_rootIndex < 0 || matrices == nullptr) {
        return;
    }
    const Matrix44& root = matrices[_rootIndex];
    const Vector4 current = translationOf(root);
    const float yaw = yawOf(root);
    const float frame = instance.getFrame();
    // Example: previous x 9, end x 10, start x 0 and current x 1 give (10 - 9) + (1 - 0) = 2,
    // where a plain difference would give -8.
    if (instance.isLoop() && _lastFrame > frame) {
        // Wrapped since the last update: the way to the end frame plus the way from the loop start.
        Matrix44 start = Matrix44::identity();
        // getNodeMatrix leaves its output alone for a node outside the records, so both matrices
        // begin as identity.
        Matrix44 end = Matrix44::identity();
        instance.getNodeMatrix(start, _rootIndex, instance.getLoopStart());
        instance.getNodeMatrix(end, _rootIndex, instance.getEndFrame());
        const Vector4 a = translationOf(start);
        const Vector4 b = translationOf(end);
        _deltaTranslation = {(b.x - _previousTranslation.x) + (current.x - a.x),
                             (b.y - _previousTranslation.y) + (current.y - a.y),
                             (b.z - _previousTranslation.z) + (current.z - a.z), 1.0f};
        _deltaRotation = {-_previousRotation.x, (yawOf(end) - _previousRotation.y) + (yaw - yawOf(start)),
                          -_previousRotation.z, 1.0f};
    } else {
        _deltaTranslation = {current.x - _previousTranslation.x, current.y - _previousTranslation.y,
                             current.z - _previousTranslation.z, 1.0f};
        _deltaRotation = {-_previousRotation.x, yaw - _previousRotation.y, -_previousRotation.z, 1.0f};
    }
    // Stored only now, because both branches above still need the old pose.
    _previousTranslation = current;
    _previousRotation = {0.0f, yaw, 0.0f, 1.0f};
    _lastFrame = frame;
}

Vector4 CQmoMovable::getPreviousTranslation() const {
    return _previousTranslation;
}

Vector4 CQmoMovable::getPreviousRotation() const {
    return _previousRotation;
}

Vector4 CQmoMovable::getDeltaTranslation() const {
    return _deltaTranslation;
}

Vector4 CQmoMovable::getDeltaRotation() const {
    return _deltaRotation;
}

} // namespace Xellib
