/*
 * Ties the life of a tree's root to the component manager and keeps the coarse collision bounds
 * that let the manager skip pairs cheaply. Construction registers the root and leaves it inactive;
 * start runs the set-up when the gate is open, then applies the recorded active state. Collision
 * components joining or leaving the tree edit a live list, and such a change recomputes either a
 * sphere or a mode that stands in for one. isNear and nearBox combine that result with the current
 * move, and nearBox must stay at least as generous as isNear. The manager walks a separate copy of
 * the list, refreshed on request.
 */
#include "Runtime/Private/Obj/GameObject.h"

#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/CollisionOverlap.h"
#include "Runtime/Private/Obj/Component/Resource/ResourceCoordinator.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/ThreadScratch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace XelEngine {

namespace {

// Compared with squared lengths, so a move of about 0.01 or less counts as standing still. isNear
// and nearBox must use the same limit, or a box could leave out a path that isNear measures.
constexpr float kStillMoveSq = 9.9999997e-05f;

float objectLengthSq(const Xellib::Vector4& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

// The component and its descendants, depth first, each given to visit: the collision list follows a
// tree as it grows and shrinks without a list of the subtree made for it.
template <class Visit> void visitSubtree(Component::ComponentBase* component, Visit& visit) {
    visit(component);
    for (Component::ComponentBase* child : component->getChildren()) {
        visitSubtree(child, visit);
    }
}

constexpr std::uint32_t kCollisionClassHash = Xellib::hashName("CollisionBase");

// How far a shape reaches past its centre.
float shapeExtent(const Component::CollisionShape& shape) {
    const float s1 = shape.size[0], s2 = shape.size[1], s3 = shape.size[2];
    const float kx = shape.scale.x, ky = shape.scale.y, kz = shape.scale.z;
    switch (shape.kind) {
    case 1:
    case 6:
        return s1 * kx;
    case 2:
        // The length is halved because the reach is measured from the centre: sizes 1 and 4 at
        // scale 1 give 4 * 0.5 + 1 = 3.
        return s2 * 0.5f * ky + s1 * kx;
    case 3:
        return std::max(s2 * 0.5f * ky, s1 * kx);
    case 4:
        return std::max({s3 * kz, s2 * ky, s1 * kx}) * 0.5f * 1.414f;
    default:
        // A negative value marks a shape without an extent; updateCollisionBounds leaves it out of
        // the radius.
        return -1.0f;
    }
}

// The bounding sphere's centre now: from the local position of a root, else the world position.
Xellib::Vector4 nearSphereCentre(GameObject* object, const GameObject::Impl& state) {
    Xellib::Vector4 position = object->getLocalPosition();
    if (object->getRoot() != object) {
        object->getWorldPosition(position);
    }
    // The offset is a difference of world positions, so it is added without being rotated.
    const Xellib::Vector4& offset = state.sphereCentreOffset;
    return {position.x + offset.x, position.y + offset.y, position.z + offset.z, 1.0f};
}

} // namespace

GameObject::GameObject() : _state(std::make_unique<Impl>()) {
    // The base version is named on purpose: the object's own setActive would, before the start,
    // record false as the wanted state, and start would then leave the object inactive.
    ComponentBase::setActive(false);
    if (ComponentManager* manager = getComponentManager()) {
        manager->registerObject(this);
    }
    auto* coordinator = new Component::ResourceCoordinator();
    coordinator->initializeOnce();
    if (ComponentManager* manager = getComponentManager()) {
        manager->setDeleteWithParent(coordinator, 1);
    }
    _coordinator = coordinator;
    attachChild(coordinator, {0, 0, 0});
}

GameObject::~GameObject() {
    if (ComponentManager* manager = getComponentManager()) {
        // This only queues the removal from the manager's root lists, but it drops pending
        // activation requests at once, so no later flush can put the dead root back.
        manager->releaseObject(this);
    }
    _state.reset();
    _collisionSnapshot.clear();
    // The coordinator is deleted with the other delete-with-parent children by the base destructor.
}

void GameObject::setActive(bool active) {
    if (!_state->started) {
        _state->wantedActive = active;
        return;
    }
    // Compared before the base call below changes the state. The manager only queues the request,
    // so its active list follows at a later flush.
    if (active != isActive()) {
        if (ComponentManager* manager = getComponentManager()) {
            manager->requestActive(this, active);
        }
    }
    ComponentBase::setActive(active);
}

void GameObject::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("GameObject");
}

const char* GameObject::getClassName() const {
    return "GameObject";
}

void GameObject::onStart() {}

// With a marker set but no coordinator the gate stays shut.
bool GameObject::isStartGateOpen() const {
    return _state->resourceMarker == nullptr ||
           (_coordinator != nullptr && _coordinator->getState() == Component::ResourceCoordinator::kOpen);
}

bool GameObject::requestStart(bool autoStart) {
    // Stored before the gate opens, because the manager reads it when it visits the waiting roots.
    // With false, the root goes on waiting until something else calls start.
    _state->autoStart = autoStart;
    if (_state->resourceMarker != nullptr) {
        // The component manager starts the object in its next update.
        _coordinator->setState(Component::ResourceCoordinator::kOpen);
        return true;
    }
    if (autoStart) {
        start();
    }
    return false;
}

bool GameObject::start() {
    if (_state->started || !isStartGateOpen()) {
        return false;
    }
    initializeOnce();
    // The object does not count as started yet, so a setActive call made in here is only recorded,
    // and takes effect below.
    onStart();
    // Must come before setActive, which would otherwise just record the wanted state again and
    // leave the object inactive.
    _state->started = true;
    setActive(_state->wantedActive);
    return true;
}

// ---- Collision list and bounds -------------------------------------------------------------------

void GameObject::onAddDescendant(ComponentBase* descendant) {
    if (!_state) {
        return;
    }
    bool added = false;
    auto add = [&](ComponentBase* component) {
        if (!component->hasClassHash(kCollisionClassHash)) {
            return;
        }
        if (auto* collision = dynamic_cast<CollisionBase*>(component)) {
            _state->collisionList.push_back(collision);
            added = true;
        }
    };
    visitSubtree(descendant, add);
    // One recomputation serves the whole subtree, after the list is complete.
    if (added) {
        _collisionListChanged = true;
        updateCollisionBounds();
    }
}

void GameObject::onRemoveDescendant(ComponentBase* descendant) {
    if (!_state) {
        return;
    }
    std::vector<CollisionBase*>& list = _state->collisionList;
    bool removed = false;
    auto remove = [&](ComponentBase* component) {
        // Matched by address, so components that were never listed are simply not found.
        auto it = std::find(list.begin(), list.end(), component);
        if (it != list.end()) {
            list.erase(it);
            removed = true;
        }
    };
    visitSubtree(descendant, remove);
    if (removed) {
        _collisionListChanged = true;
        updateCollisionBounds();
    }
}

void GameObject::onDetach() {
    updateCollisionBounds();
}

void GameObject::updateCollisionBounds() {
    if (!_state) {
        return;
    }
    // Done before the early returns, since a change of mode outdates a cached box too. fetch_add
    // gives the old value, hence the + 1: the first call turns epoch 1 into 2 and stores 2 here.
    _lastBoundsChange.store(s_boundsEpoch.fetch_add(1, std::memory_order_acq_rel) + 1,
                            std::memory_order_release);
    Impl& state = *_state;
    if (state.collisionList.empty()) {
        // The old centre and radius stay behind in modes 0 and 2, so readers must check the mode
        // first.
        state.boundsMode = 0;
        return;
    }
    Vector4 origin;
    getWorldPosition(origin);
    Xellib::ThreadScratch<std::vector<Vector4>, GameObject> scratch;
    std::vector<Vector4>& offsets = scratch.get();
    // The storage is reused between calls and may still hold the last object's offsets.
    offsets.clear();
    Vector4 sum{0.0f, 0.0f, 0.0f, 0.0f};
    for (CollisionBase* collision : state.collisionList) {
        // Polygon data or a joint-bound shape: the sphere cannot follow it.
        if (collision->shape().kind == Component::CollPolyData ||
            collision->getParentJointName().size() != 0) {
            state.boundsMode = 2;
            return;
        }
        Vector4 position;
        collision->getWorldPosition(position);
        const Vector4 offset{position.x - origin.x, position.y - origin.y, position.z - origin.z, 0.0f};
        offsets.push_back(offset);
        sum.x += offset.x;
        sum.y += offset.y;
        sum.z += offset.z;
    }
    // The centre is the mean of the shape positions, and shapes without an extent count too.
    // Offsets of 0 and 4 on x with extents of 1 give centre 2 and radius 2 + 1 = 3.
    const auto n = static_cast<float>(state.collisionList.size());
    const Vector4 centre{sum.x / n, sum.y / n, sum.z / n, 1.0f};
    float radius = 0.0f;
    // A second pass is needed because the distances are taken from the finished mean; offsets[i]
    // belongs to collisionList[i].
    for (std::size_t i = 0; i < state.collisionList.size(); ++i) {
        CollisionBase* collision = state.collisionList[i];
        const float extent = shapeExtent(collision->getWorldShape(true));
        if (extent < 0.0f) {
            continue; // kinds 0 and 5 contribute nothing
        }
        const Vector4 d{offsets[i].x - centre.x, offsets[i].y - centre.y, offsets[i].z - centre.z, 0.0f};
        radius = std::max(radius, std::sqrt(objectLengthSq(d)) + extent);
    }
    state.boundsMode = 1;
    state.sphereCentreOffset = centre;
    state.sphereRadius = radius;
}

bool GameObject::isNear(GameObject* other) {
    const Impl& a = *_state;
    const Impl& b = *other->_state;
    // An object without collision is near nothing, whatever the other's mode.
    if (a.boundsMode == 0 || b.boundsMode == 0) {
        return false;
    }
    if (a.boundsMode == 2 || b.boundsMode == 2) {
        return true;
    }
    const Vector4 moveA = getMove();
    const Vector4 moveB = other->getMove();
    const bool movingA = objectLengthSq(moveA) > kStillMoveSq;
    const bool movingB = objectLengthSq(moveB) > kStillMoveSq;
    const Vector4 cA = nearSphereCentre(this, a);
    const Vector4 cB = nearSphereCentre(other, b);
    // Squared to match the squared distances below: radii 2 and 3 give 25. Spheres that just touch
    // count as near.
    const float reach = (a.sphereRadius + b.sphereRadius) * (a.sphereRadius + b.sphereRadius);
    const Vector4 endA{cA.x + moveA.x, cA.y + moveA.y, cA.z + moveA.z, 1.0f};
    const Vector4 endB{cB.x + moveB.x, cB.y + moveB.y, cB.z + moveB.z, 1.0f};
    if (!movingA && !movingB) {
        const Vector4 d{cA.x - cB.x, cA.y - cB.y, cA.z - cB.z, 0.0f};
        return reach >= objectLengthSq(d);
    }
    if (movingA && movingB) {
        // The whole paths are compared without regard to time, so objects crossing the same spot
        // at different moments still count as near.
        return reach >= segmentSegmentDistanceSq(cA, endA, cB, endB, nullptr, nullptr);
    }
    if (movingA) {
        return reach >= pointSegmentDistanceSq(cB, cA, endA, nullptr);
    }
    return reach >= pointSegmentDistanceSq(cA, cB, endB, nullptr);
}

GameObject::NearBox GameObject::nearBox() {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr NearBox kEvery{{-kInf, -kInf, -kInf}, {kInf, kInf, kInf}};
    const Impl& state = *_state;
    if (state.boundsMode == 0) {
        return {{kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}};
    }
    if (state.boundsMode == 2) {
        return kEvery;
    }
    // The points isNear measures from: the centre, and the end of the move when it counts as moving.
    const Vector4 move = getMove();
    const Vector4 centre = nearSphereCentre(this, state);
    const bool moving = objectLengthSq(move) > kStillMoveSq;
    const float from[3] = {centre.x, centre.y, centre.z};
    const float by[3] = {moving ? move.x : 0.0f, moving ? move.y : 0.0f, moving ? move.z : 0.0f};
    const float radius = state.sphereRadius;
    float magnitude = radius;
    for (int axis = 0; axis < 3; ++axis) {
        magnitude += std::abs(from[axis]) + std::abs(by[axis]);
    }
    // One infinite or NaN part spoils the sum, so this single test covers them all. The unbounded
    // box then leaves the decision to isNear.
    if (!std::isfinite(magnitude)) {
        return kEvery;
    }
    // isNear's rounding may find a pair a little nearer than it is; the box is wider by far more.
    const float reach = radius + 1e-4f + magnitude * 1e-5f;
    NearBox box;
    for (int axis = 0; axis < 3; ++axis) {
        // The move may be negative, so both ends are compared. Centre x 100, move 10 and radius 2
        // give magnitude 112 and reach about 2.0012, so x runs from about 97.9988 to 112.0012.
        box.min[axis] = std::min(from[axis], from[axis] + by[axis]) - reach;
        box.max[axis] = std::max(from[axis], from[axis] + by[axis]) + reach;
    }
    return box;
}

// Hit handlers edit the live list, while this copy changes only on a call made here. The result
// refers to the member itself, so a later refresh shows through references already held.
const std::vector<CollisionBase*>& GameObject::refreshCollisionSnapshot() {
    if (_collisionListChanged && _state) {
        _collisionSnapshot = _state->collisionList;
        _collisionListChanged = false;
    }
    return _collisionSnapshot;
}

} // namespace XelEngine
