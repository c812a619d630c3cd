#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include "Runtime/Private/Obj/Component/Base/RootLock.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineAlert.h"
#include "Runtime/Private/XelEngine.h"

#include <cmath>
#include <cstring>

// Local and world transforms: composition through the tree with the inheritance mask and joint
// binding, world values cached behind stale flags, world-space setters, orientation by direction and
// the per-frame move.

namespace XelEngine::Component {

namespace {

using Matrix44 = Xellib::Matrix44;
using Vector4 = Xellib::Vector4;

// While the move worker may be walking a tree, its moves change only under its root's lock: a move
// then lands wholly before the walk that applies it, or after it and is kept for the next frame.
// Outside that window (the update walk) nobody else writes a move, and no lock is taken.
ComponentBase* rootToLockForMove(ComponentBase* component) {
    const ComponentManager* manager = findComponentManager();
    return manager != nullptr && manager->isMoveWalkOpen() ? component->getRoot() : nullptr;
}

// While the workers may walk any tree (from their release in the update until the sync phase has seen
// the last walk), a change to a tree's transforms, and a refresh of its cached world values, holds
// the tree's root lock; outside that window the thread of the phase has the trees to itself.
ComponentBase* rootToLockForChange(ComponentBase* component) {
    const ComponentManager* manager = findComponentManager();
    return manager != nullptr && manager->areWorkersWalking() ? component->getRoot() : nullptr;
}

Matrix44 rotationX(float a) {
    Matrix44 m = Matrix44::identity();
    m.m[1][1] = std::cos(a);
    m.m[1][2] = -std::sin(a);
    m.m[2][1] = std::sin(a);
    m.m[2][2] = std::cos(a);
    return m;
}

Matrix44 rotationY(float a) {
    Matrix44 m = Matrix44::identity();
    m.m[0][0] = std::cos(a);
    m.m[0][2] = std::sin(a);
    m.m[2][0] = -std::sin(a);
    m.m[2][2] = std::cos(a);
    return m;
}

Matrix44 rotationZ(float a) {
    Matrix44 m = Matrix44::identity();
    m.m[0][0] = std::cos(a);
    m.m[0][1] = -std::sin(a);
    m.m[1][0] = std::sin(a);
    m.m[1][1] = std::cos(a);
    return m;
}

Matrix44 product(const Matrix44& a, const Matrix44& b, const Matrix44& c) {
    Matrix44 out;
    Xellib::multiplyMatrix(out, a, b);
    Xellib::multiplyMatrix(out, out, c);
    return out;
}

Vector4 column(const Matrix44& m, int j) {
    return {m.m[0][j], m.m[1][j], m.m[2][j], m.m[3][j]};
}

float length3(const Vector4& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Xellib::transformVector4's sums in its order, inlined: the refresh calls it three times.
Vector4 transform(const Matrix44& m, const Vector4& v) {
    float r[4];
    for (int i = 0; i < 4; ++i) {
        r[i] = m.m[i][0] * v.x + m.m[i][1] * v.y + m.m[i][2] * v.z + m.m[i][3] * v.w;
    }
    return {r[0], r[1], r[2], r[3]};
}

Vector4 normalized(const Vector4& v) {
    const float length = length3(v);
    return {v.x / length, v.y / length, v.z / length, v.w};
}

constexpr float kPi = 3.1415927f;

bool sameBytes(const Vector4& a, const Vector4& b) {
    return std::memcmp(&a, &b, sizeof(Vector4)) == 0;
}

// The sign bits of a translation column, or kNotFinite when an entry is infinite or NaN: its product
// with a zero is then NaN instead of a zero of its sign.
constexpr std::uint32_t kNotFinite = 0x10;

std::uint32_t translationSigns(const Vector4& t) {
    const float entries[4] = {t.x, t.y, t.z, t.w};
    std::uint32_t signs = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &entries[i], sizeof bits);
        if ((bits & 0x7f800000u) == 0x7f800000u) {
            return kNotFinite;
        }
        signs |= (bits >> 31) << i;
    }
    return signs;
}

// The joint's and the world's translation signs together; not finite when either is not.
std::uint32_t refreshSigns(const Vector4& joint, const Vector4& world) {
    return translationSigns(joint) | translationSigns(world) << 5;
}

constexpr std::uint32_t kSignsNotFinite = kNotFinite | kNotFinite << 5;

// Rows 0 to 3 of columns 0 to 2: what the rotation and scale columns of a product with the joint on
// the left read of it, besides the translation column's products with zeros.
bool sameLinearColumns(const Matrix44& joint, const float (&kept)[4][3]) {
    for (int i = 0; i < 4; ++i) {
        if (std::memcmp(joint.m[i], kept[i], sizeof kept[i]) != 0) {
            return false;
        }
    }
    return true;
}

// The fourth column of Xellib::multiplyMatrix(a, b), with the same bits.
Vector4 productTranslation(const Matrix44& a, const Matrix44& b) {
    return {Xellib::productEntry(a, b, 0, 3), Xellib::productEntry(a, b, 1, 3),
            Xellib::productEntry(a, b, 2, 3), Xellib::productEntry(a, b, 3, 3)};
}

} // namespace

Xellib::Matrix44 ComponentBase::eulerToMatrix(const Vector4& e) const {
    if (e.x == 0.0f && e.y == 0.0f && e.z == 0.0f) {
        return Matrix44::identity();
    }
    // The three rotations multiplied left to right, per order (0 = X, 1 = Y, 2 = Z).
    static constexpr int kFactors[6][3] = {
        {2, 1, 0}, // rotateXYZ
        {1, 2, 0}, // rotateXZY
        {2, 0, 1}, // rotateYXZ
        {0, 2, 1}, // rotateYZX
        {1, 0, 2}, // rotateZXY
        {0, 1, 2}, // rotateZYX
    };
    const int* f = kFactors[_rotateOrder < 6 ? _rotateOrder : rotateXZY];
    const Matrix44 r[3] = {rotationX(e.x), rotationY(e.y), rotationZ(e.z)};
    return product(r[f[0]], r[f[1]], r[f[2]]);
}

Xellib::Vector4 ComponentBase::axesToEuler(const Vector4& zAxis, const Vector4& yAxis,
                                           const Vector4& negXAxis) const {
    Vector4 X{-negXAxis.x, -negXAxis.y, -negXAxis.z, 0.0f};
    Vector4 Y = yAxis;
    Vector4 Z = zAxis;
    float ax = 0.0f, ay = 0.0f, az = 0.0f;
    auto undo = [&](const Matrix44& inverse) {
        X = transform(inverse, {X.x, X.y, X.z, 0.0f});
        Y = transform(inverse, {Y.x, Y.y, Y.z, 0.0f});
        Z = transform(inverse, {Z.x, Z.y, Z.z, 0.0f});
    };
    switch (_rotateOrder) {
    case rotateXYZ:
        az = std::atan2(X.y, X.x);
        undo(rotationZ(-az));
        ay = -std::atan2(X.z, X.x);
        undo(rotationY(-ay));
        ax = std::atan2(Y.z, Y.y);
        break;
    case rotateYXZ:
        az = -std::atan2(Y.x, Y.y);
        undo(rotationZ(-az));
        ax = std::atan2(Y.z, Y.y);
        undo(rotationX(-ax));
        ay = -std::atan2(X.z, X.x);
        break;
    case rotateYZX:
        ax = std::atan2(Y.z, Y.y);
        undo(rotationX(-ax));
        az = -std::atan2(Y.x, Y.y);
        undo(rotationZ(-az));
        ay = std::atan2(Z.x, Z.z);
        break;
    case rotateZXY:
        ay = std::atan2(Z.x, Z.z);
        undo(rotationY(-ay));
        ax = -std::atan2(Z.y, Z.z);
        undo(rotationX(-ax));
        az = std::atan2(X.y, X.x);
        break;
    case rotateZYX:
        ax = -std::atan2(Z.y, Z.z);
        undo(rotationX(-ax));
        ay = std::atan2(Z.x, Z.z);
        undo(rotationY(-ay));
        az = std::atan2(X.y, X.x);
        break;
    case rotateXZY:
    default:
        ay = -std::atan2(X.z, X.x);
        undo(rotationY(-ay));
        az = std::atan2(X.y, X.x);
        undo(rotationZ(-az));
        ax = -std::atan2(Z.y, Z.z);
        break;
    }
    return {ax, ay, az, 1.0f};
}

void ComponentBase::setRotateOrder(std::uint32_t order) {
    const RootLock lock(rootToLockForChange(this));
    if (order != _rotateOrder) {
        _rotateOrder = order;
        _impl->localRotationScaleKept = false;
        markDirty(this);
    }
}

Xellib::Matrix44 ComponentBase::localMatrix() const {
    // Rotation times diag(scale): the scale is applied first, so it scales the columns.
    Matrix44 l = eulerToMatrix(_localRotation);
    const float scale[3] = {_localScale.x, _localScale.y, _localScale.z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            l.m[i][j] *= scale[j];
        }
    }
    setPositionColumn(l);
    return l;
}

void ComponentBase::setPositionColumn(Matrix44& local) const {
    local.m[0][3] = _localPosition.x;
    local.m[1][3] = _localPosition.y;
    local.m[2][3] = _localPosition.z;
    local.m[3][3] = _localPosition.w;
}

const Xellib::Matrix44& ComponentBase::keptLocalMatrix() {
    // The columns are those localMatrix() gives: a moved root reads its position only, and a child
    // of a moved root none of its local transform.
    Impl& impl = *_impl;
    if (!impl.localRotationScaleKept) {
        impl.localMatrixCache = localMatrix();
        impl.localRotationScaleKept = true;
        impl.localPositionKept = true;
    } else if (!impl.localPositionKept) {
        setPositionColumn(impl.localMatrixCache);
        impl.localPositionKept = true;
    }
    return impl.localMatrixCache;
}

void ComponentBase::markDirty(ComponentBase* component) {
    markSubtreeStale(component);
    noteTransformChange(component);
}

void ComponentBase::markSubtreeStale(ComponentBase* component) {
    component->_root->_treeChanged = true;
    Impl& impl = *component->_impl;
    impl.matrixStale = impl.positionStale = impl.rotationStale = impl.scaleStale = true;
    component->_worldValuesStale = true;
    for (ComponentBase* child : component->_children) {
        markSubtreeStale(child);
    }
}

bool ComponentBase::isTransformStale() {
    if (_impl->matrixStale) {
        return true;
    }
    if (_jointBound != 0 && _parent != nullptr && _parent->_active) {
        Matrix44 joint;
        _parent->getJointMatrix(joint, _parentJointName.c_str());
        return _impl->cachedJointName != _parentJointName ||
               std::memcmp(&joint, &_impl->cachedJointMatrix, sizeof(Matrix44)) != 0;
    }
    return false;
}

void ComponentBase::prefetchRefreshLines(const ComponentBase* component) {
    // Every line a refresh and the cached world values touch, so their misses overlap instead of
    // queueing one after another; the record's lines are written.
    __builtin_prefetch(&component->_rotateOrder);
    prefetchRecordLines(component->_impl.get());
}

void ComponentBase::prefetchRecordLines(const Impl* impl) {
    // Addresses only, computed from the record's: nothing in it is read.
    const SyncVariable& record = impl->syncVariable;
    __builtin_prefetch(impl, 1);
    __builtin_prefetch(&impl->localMatrixCache, 1);
    __builtin_prefetch(&impl->linearJoint);
    __builtin_prefetch(&record, 1);
    __builtin_prefetch(&record.worldPosition, 1);
    __builtin_prefetch(&record.worldMatrix, 1);
    __builtin_prefetch(&impl->worldAxes, 1);
    __builtin_prefetch(&impl->eulerOfAxes, 1);
}

void ComponentBase::updateWorldMatrix(bool lockRoot) {
    if (!isTransformStale()) {
        return;
    }
    ComponentBase* root = _root;
    ComponentManager* manager = lockRoot ? findComponentManager() : nullptr;
    if (manager != nullptr && manager->holdsObject(root)) {
        // Inside a walk that holds the tree: a nested hold would only count, on a line other
        // threads read while they look for a slot.
        manager = nullptr;
    }
    if (manager != nullptr) {
        manager->lockObject(root);
    }
    // A walk refreshes the children next: their lines are on their way while this one is composed.
    // Read under the root lock, as another thread may attach or detach children meanwhile.
    for (const ComponentBase* child : _children) {
        prefetchRefreshLines(child);
    }
    Impl& impl = *_impl;
    // Read before keptLocalMatrix composes them again.
    const bool localLinearKept = impl.localRotationScaleKept;
    const Matrix44 local = keptLocalMatrix();
    impl.syncVariable.markChanged();
    Matrix44 joint;
    std::uint8_t from = Impl::kLinearRoot;
    if (_parent != nullptr) {
        // The stale ancestors, the topmost first: each refreshes its own stale parent before itself.
        _parent->updateWorldMatrix(false);
        const bool bound = _jointBound != 0;
        _parent->getJointMatrix(joint, bound ? _parentJointName.c_str() : nullptr);
        if (bound) {
            impl.cachedJointName = _parentJointName;
            impl.cachedJointMatrix = joint;
        }
        from = impl.inheritanceMask == 7 ? Impl::kLinearJoint : Impl::kLinearNone;
    }
    if (!localLinearKept || from == Impl::kLinearNone || from != impl.linearFrom ||
        !refreshTranslationOnly(joint, local)) {
        refreshWholeWorld(joint, local, from);
    }
    impl.matrixStale = false;
    if (manager != nullptr) {
        manager->unlockObject(root);
    }
}

bool ComponentBase::refreshTranslationOnly(const Matrix44& joint, const Matrix44& local) {
    // The rotation and scale columns read the translation only in its products with the zeros of the
    // local matrix's last row, and the axes in its products with their zero w: while the values keep
    // their signs and stay finite, those products, and so every other bit, are the last refresh's.
    Impl& impl = *_impl;
    const bool fromJoint = impl.linearFrom == Impl::kLinearJoint;
    if (fromJoint && !sameLinearColumns(joint, impl.linearJoint)) {
        return false;
    }
    const Vector4 jointTranslation = fromJoint ? column(joint, 3) : Vector4{};
    const Vector4 translation = fromJoint ? productTranslation(joint, local) : column(local, 3);
    if (refreshSigns(jointTranslation, translation) != impl.linearSigns) {
        return false;
    }
    Matrix44& world = impl.syncVariable.worldMatrix;
    world.m[0][3] = translation.x;
    world.m[1][3] = translation.y;
    world.m[2][3] = translation.z;
    world.m[3][3] = translation.w;
    return true;
}

void ComponentBase::refreshWholeWorld(const Matrix44& joint, const Matrix44& local, std::uint8_t from) {
    Impl& impl = *_impl;
    Matrix44& world = impl.syncVariable.worldMatrix;
    world = local;
    if (_parent != nullptr) {
        const std::uint32_t mask = impl.inheritanceMask;
        if (mask == 7) {
            Xellib::multiplyMatrix(world, joint, local);
        } else if (mask != 0) {
            Matrix44 base = Matrix44::identity();
            if ((mask & 2u) != 0) {
                // The parent's rotation without its translation (and without its scale when bit 2 is clear).
                for (int j = 0; j < 3; ++j) {
                    const Vector4 axis = column(joint, j);
                    const float length = (mask & 4u) != 0 ? 1.0f : length3(axis);
                    for (int i = 0; i < 3; ++i) {
                        base.m[i][j] = joint.m[i][j] / length;
                    }
                }
            } else if ((mask & 4u) != 0) {
                for (int j = 0; j < 3; ++j) {
                    base.m[j][j] = length3(column(joint, j));
                }
            }
            if ((mask & 1u) != 0) {
                for (int i = 0; i < 4; ++i) {
                    base.m[i][3] = joint.m[i][3];
                }
            }
            Xellib::multiplyMatrix(world, base, local);
        }
    }
    const Vector4 axes[3] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        const Vector4 d = transform(world, axes[i]);
        const float length = length3(d);
        impl.worldAxes[i] = {d.x / length, d.y / length, d.z / length, d.w};
    }
    // What a later refresh may keep of this one.
    impl.linearFrom = Impl::kLinearNone;
    const bool fromJoint = from == Impl::kLinearJoint;
    const std::uint32_t signs = refreshSigns(fromJoint ? column(joint, 3) : Vector4{}, column(world, 3));
    if (from == Impl::kLinearNone || (signs & kSignsNotFinite) != 0) {
        return;
    }
    if (fromJoint) {
        for (int j = 0; j < 3; ++j) {
            // A translation times a non-zero here would reach the rotation and scale columns.
            if (local.m[3][j] != 0.0f) {
                return;
            }
        }
        for (int i = 0; i < 4; ++i) {
            std::memcpy(impl.linearJoint[i], joint.m[i], sizeof impl.linearJoint[i]);
        }
    }
    impl.linearFrom = from;
    impl.linearSigns = signs;
}

void ComponentBase::readWorldMatrix(Matrix44& out) {
    if (useSyncedValues()) {
        const SyncVariable& record = _impl->syncVariable;
        out = record.drawSide().worldMatrix;
        return;
    }
    const RootLock lock(rootToLockForChange(this));
    updateWorldMatrix(true);
    out = _impl->syncVariable.worldMatrix;
}

void ComponentBase::getWorldMatrix(Matrix44& out) {
    readWorldMatrix(out);
}

void ComponentBase::getJointMatrix(Matrix44& out, const char*) {
    readWorldMatrix(out);
}

template <typename Inherited>
bool ComponentBase::refreshCached(bool& stale, std::uint32_t bit, Vector4& value, const Vector4& local,
                                  Inherited inherited) {
    if (!stale) {
        return false;
    }
    if ((_impl->inheritanceMask & bit) != 0 && _parent != nullptr) {
        updateWorldMatrix(true);
        value = inherited();
    } else {
        value = local;
    }
    stale = false;
    return true;
}

bool ComponentBase::refreshWorldPosition() {
    SyncVariable& record = _impl->syncVariable;
    return refreshCached(_impl->positionStale, 1u, record.worldPosition, _localPosition,
                         [&record] { return column(record.worldMatrix, 3); });
}

bool ComponentBase::refreshWorldRotation() {
    Impl& impl = *_impl;
    return refreshCached(
        impl.rotationStale, 2u, impl.syncVariable.worldRotation, _localRotation, [this, &impl] {
            // A moved tree keeps most axes: the same bytes in the same order give the same angles.
            if (impl.eulerOrder != _rotateOrder ||
                std::memcmp(impl.eulerAxes, impl.worldAxes, sizeof impl.worldAxes) != 0) {
                impl.eulerOfAxes = axesToEuler(impl.worldAxes[0], impl.worldAxes[1], impl.worldAxes[2]);
                std::memcpy(impl.eulerAxes, impl.worldAxes, sizeof impl.worldAxes);
                impl.eulerOrder = _rotateOrder;
            }
            return impl.eulerOfAxes;
        });
}

bool ComponentBase::refreshWorldScale() {
    SyncVariable& record = _impl->syncVariable;
    return refreshCached(_impl->scaleStale, 4u, record.worldScale, _localScale, [&record] {
        const Matrix44& w = record.worldMatrix;
        return Vector4{length3(column(w, 0)), length3(column(w, 1)), length3(column(w, 2)), 1.0f};
    });
}

void ComponentBase::refreshWorldValues() {
    if (useSyncedValues()) {
        return;
    }
    // Nothing copies the record before the last of the three is written: one mark stands for all.
    const bool position = refreshWorldPosition();
    const bool rotation = refreshWorldRotation();
    const bool scale = refreshWorldScale();
    if (position || rotation || scale) {
        _impl->syncVariable.markChanged();
    }
}

void ComponentBase::getWorldPosition(Vector4& out) {
    SyncVariable& record = _impl->syncVariable;
    if (useSyncedValues()) {
        out = record.drawSide().worldPosition;
        return;
    }
    const RootLock lock(rootToLockForChange(this));
    if (refreshWorldPosition()) {
        record.markChanged();
    }
    out = record.worldPosition;
}

void ComponentBase::getWorldRotation(Vector4& out) {
    SyncVariable& record = _impl->syncVariable;
    if (useSyncedValues()) {
        out = record.drawSide().worldRotation;
        return;
    }
    const RootLock lock(rootToLockForChange(this));
    if (refreshWorldRotation()) {
        record.markChanged();
    }
    out = record.worldRotation;
}

void ComponentBase::getWorldScale(Vector4& out) {
    SyncVariable& record = _impl->syncVariable;
    if (useSyncedValues()) {
        out = record.drawSide().worldScale;
        return;
    }
    const RootLock lock(rootToLockForChange(this));
    if (refreshWorldScale()) {
        record.markChanged();
    }
    out = record.worldScale;
}

void ComponentBase::setLocalPosition(const Vector4& position) {
    Vector4 v = position;
    v.w = 1.0f;
    const RootLock lock(rootToLockForChange(this));
    if (!sameBytes(v, _localPosition)) {
        _localPosition = v;
        _impl->localPositionKept = false;
        markDirty(this);
    }
}

void ComponentBase::setLocalRotation(const Vector4& rotation) {
    const RootLock lock(rootToLockForChange(this));
    if (!sameBytes(rotation, _localRotation)) {
        _localRotation = rotation;
        _impl->localRotationScaleKept = false;
        markDirty(this);
    }
}

void ComponentBase::setLocalScale(const Vector4& scale) {
    const RootLock lock(rootToLockForChange(this));
    if (!sameBytes(scale, _localScale)) {
        _localScale = scale;
        _impl->localRotationScaleKept = false;
        markDirty(this);
    }
}

void ComponentBase::setWorldPosition(const Vector4& position) {
    Vector4 current;
    getWorldPosition(current);
    if (sameBytes(position, current)) {
        return;
    }
    if ((_impl->inheritanceMask & 1u) != 0 && _parent != nullptr) {
        Matrix44 parent;
        _parent->readWorldMatrix(parent);
        Xellib::invertMatrix(parent, parent);
        setLocalPosition(transform(parent, position));
    } else {
        setLocalPosition(position);
    }
}

void ComponentBase::setWorldRotation(const Vector4& rotation) {
    if ((_impl->inheritanceMask & 2u) == 0 || _parent == nullptr) {
        setLocalRotation(rotation);
        return;
    }
    const Matrix44 target = eulerToMatrix(rotation);
    Matrix44 joint;
    _parent->getJointMatrix(joint, _jointBound != 0 ? _parentJointName.c_str() : nullptr);
    for (int i = 0; i < 3; ++i) {
        joint.m[i][3] = 0.0f;
    }
    joint.m[3][3] = 1.0f;
    Matrix44 m;
    Xellib::invertMatrix(m, joint);
    Xellib::multiplyMatrix(m, m, target);
    setLocalRotation(axesToEuler(normalized(transform(m, {0, 0, 1, 0})),
                                 normalized(transform(m, {0, 1, 0, 0})),
                                 normalized(transform(m, {-1, 0, 0, 0}))));
}

void ComponentBase::setWorldScale(const Vector4& scale) {
    Vector4 current;
    getWorldScale(current);
    if (sameBytes(scale, current)) {
        return;
    }
    if ((_impl->inheritanceMask & 4u) != 0 && _parent != nullptr) {
        // Per axis against the parent's world scale: exact for parents without rotation.
        Vector4 parent;
        _parent->getWorldScale(parent);
        setLocalScale({scale.x / parent.x, scale.y / parent.y, scale.z / parent.z, scale.w});
    } else {
        setLocalScale(scale);
    }
}

void ComponentBase::setWorldMatrix(const Matrix44& matrix) {
    const RootLock lock(rootToLockForChange(this));
    _impl->syncVariable.worldMatrix = matrix;
    _impl->linearFrom = Impl::kLinearNone;
    _impl->syncVariable.markChanged();
    setWorldScale({length3(column(matrix, 0)), length3(column(matrix, 1)), length3(column(matrix, 2)), 1.0f});
    const Vector4 position = column(matrix, 3);
    setWorldPosition(position);
    const Vector4 f = transform(matrix, {0, 0, 1, 0});
    const Vector4 u = transform(matrix, {0, 1, 0, 0});
    lookAt({position.x + f.x, position.y + f.y, position.z + f.z, f.w}, u);
}

void ComponentBase::setWorldRotDir(const Vector4& direction, const Vector4& up) {
    // The angles are found for rotateXZY; a component in another order reads them in its own.
    if (_rotateOrder != rotateXZY) {
        engineAlert("unimplemented", "setWorldRotDir() supports only rotateXZY ");
    }
    const Vector4 d{direction.x, direction.y, direction.z, 0.0f};
    const Vector4 side = Xellib::cross3(up, d);
    const Vector4 v = Xellib::cross3(side, d);
    const float base = v.y <= 0.0f ? kPi : 0.0f;
    const float phi = std::atan2(side.z, side.x);
    const Vector4 d1 = transform(rotationY(phi), d);
    const Vector4 v1 = transform(rotationY(phi), v);
    const float z = base - std::atan2(v1.x, v1.y);
    const Vector4 d2 = transform(rotationZ(-z), d1);
    const float x = -std::atan2(d2.y, d2.z);
    if ((_impl->inheritanceMask & 2u) == 0 || _parent == nullptr) {
        setLocalRotation({x, -phi, z, 1.0f});
        return;
    }
    const Matrix44 world = eulerToMatrix({x, -phi, z, 1.0f});
    Matrix44 joint;
    _parent->getJointMatrix(joint, _jointBound != 0 ? _parentJointName.c_str() : nullptr);
    Matrix44 inverse;
    Xellib::invertMatrix(inverse, joint);
    const Vector4 x1 = transform(inverse, transform(world, {1, 0, 0, 0}));
    Vector4 y1 = transform(inverse, transform(world, {0, 1, 0, 0}));
    Vector4 z1 = transform(inverse, transform(world, {0, 0, 1, 0}));
    const float localBase = y1.y <= 0.0f ? kPi : 0.0f;
    const float localPhi = std::atan2(x1.z, x1.x);
    y1 = transform(rotationY(localPhi), y1);
    z1 = transform(rotationY(localPhi), z1);
    const float localZ = localBase - std::atan2(y1.x, y1.y);
    z1 = transform(rotationZ(-localZ), z1);
    const float localX = -std::atan2(z1.y, z1.z);
    setLocalRotation({localX, -localPhi, localZ, 1.0f});
}

void ComponentBase::lookAt(const Vector4& target, const Vector4& up) {
    Vector4 position;
    getWorldPosition(position);
    Vector4 d{target.x - position.x, target.y - position.y, target.z - position.z, target.w - position.w};
    if (d.x * d.x + d.y * d.y + d.z * d.z > 0.0f) {
        setWorldRotDir(normalized(d), up);
    } else {
        setWorldRotation({0.0f, 0.0f, 0.0f, 1.0f});
    }
}

void ComponentBase::setParentJoint(const std::string& jointName) {
    const RootLock lock(rootToLockForChange(this));
    if (jointName == _parentJointName) {
        return;
    }
    markDirty(this);
    _parentJointName = jointName;
    _jointBound = jointName.empty() ? 0 : 1;
}

void ComponentBase::addMove(const Vector4& move, bool) {
    if (_parent != nullptr && (_parent->_featureBits & 1u) == 0 && (_impl->inheritanceMask & 1u) != 0) {
        _parent->addMove(move, false);
        return;
    }
    const RootLock lock(rootToLockForMove(this));
    _move.x += move.x;
    _move.y += move.y;
    _move.z += move.z;
    _movePending = true;
    noteTransformChange(this);
}

void ComponentBase::cancelMove() {
    const RootLock lock(rootToLockForMove(this));
    clearMove();
}

void ComponentBase::clearMove() {
    const Vector4 none{0.0f, 0.0f, 0.0f, 1.0f};
    // Stored only when set, so the walk leaves the lines of components without a move clean.
    if (_movePending) {
        _movePending = false;
    }
    if (!sameBytes(_move, none)) {
        _move = none;
        noteTransformChange(this);
    }
}

void ComponentBase::moveFromPoint(const Vector4& point, bool flag) {
    // The difference counts once: addMove alone carries it (setting the move first doubled it).
    Vector4 position;
    getWorldPosition(position);
    addMove({position.x - point.x, position.y - point.y, position.z - point.z, position.w}, flag);
}

void ComponentBase::applyMove() {
    if (_movePending) {
        if (_parent == nullptr) {
            setLocalPosition({_localPosition.x + _move.x, _localPosition.y + _move.y,
                              _localPosition.z + _move.z, _localPosition.w});
        } else {
            Vector4 position;
            getWorldPosition(position);
            setWorldPosition({position.x + _move.x, position.y + _move.y, position.z + _move.z, position.w});
        }
    }
    clearMove();
}

Xellib::Vector4 ComponentBase::getMove() {
    if (_parent != nullptr && (_parent->_featureBits & 1u) == 0 && (_impl->inheritanceMask & 1u) != 0) {
        const Vector4 up = _parent->getMove();
        return {_move.x + up.x, _move.y + up.y, _move.z + up.z, _move.w};
    }
    return _move;
}

void ComponentBase::updateTransform() {
    updateWorldMatrix(true);
}

} // namespace XelEngine::Component

namespace XelEngine {

Xellib::Vector4 setVectorLength(const Xellib::Vector4& v, float length) {
    const float current = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / current * length, v.y / current * length, v.z / current * length, v.w};
}

} // namespace XelEngine
