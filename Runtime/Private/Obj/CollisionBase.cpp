#include "Runtime/Private/Obj/CollisionBase.h"

#include "Runtime/Private/Obj/CollisionDebugDraw.h"
#include "Runtime/Private/Obj/CollisionOverlap.h"
#include "Runtime/Private/Obj/CollisionVector.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineAlert.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/System/ThreadScratch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace XelEngine::Component {

using namespace CollisionVector;

// ---- Hit lists ------------------------------------------------------------------------------------

void HitList::append(const HitEntry& entry) {
    if (entries.empty()) {
        point = entry.point;
        normal = entry.normal;
        attribute = entry.attribute;
        contactKind = entry.contactKind;
    }
    entries.push_back(entry);
}

void HitList::clear() {
    std::vector<HitEntry> kept = std::move(entries);
    kept.clear();
    *this = HitList();
    entries = std::move(kept); // the storage stays for the next hits
}

namespace {

constexpr float kPi = 3.14159265f;

HitEntry toEntry(const CollisionContact& contact) {
    return {contact.point, contact.normal, contact.contactKind, contact.attribute};
}

void appendContacts(HitList* list, const std::vector<CollisionContact>& contacts, CollisionBase* partner) {
    if (list == nullptr) {
        return;
    }
    for (const CollisionContact& contact : contacts) {
        list->append(toEntry(contact));
    }
    list->partner = partner;
}

// What a polygon pair test collects.
struct PolygonContacts {
    std::vector<CollisionContact> contacts;
    std::vector<CollisionContact> touching;
    std::vector<CollisionContact> mirrored;
};

bool isBox(std::int32_t kind) {
    return kind == CollBox || kind == CollOrientedBox;
}

} // namespace

// ---- Construction and the component operations ---------------------------------------------------

CollisionBase::CollisionBase() : _impl(std::make_unique<Impl>()) {
    setDrawLayer(1, true);
    setDrawLayer(2, true);
    setRender(true, true);
    mask = maskStart;
    group = groupStart;
}

// The polygon work block and the user data block are freed with their owner by the manager.
CollisionBase::~CollisionBase() = default;

void CollisionBase::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("CollisionBase");
}

const char* CollisionBase::getClassName() const {
    return "CollisionBase";
}

void CollisionBase::onInitialize() {}

void CollisionBase::update(float step) {
    ComponentBase::update(step);
    _impl->transformDirty = 1;
}

void CollisionBase::setDebugDraw(bool enable) {
    setRender(enable, true);
    ComponentBase::setDebugDraw(enable);
}

namespace {

// The root's bounding sphere covers the shape where it now is.
void refreshRootBounds(CollisionBase* collision) {
    if (auto* root = dynamic_cast<GameObject*>(collision->getRoot())) {
        root->updateCollisionBounds();
    }
}

} // namespace

void CollisionBase::setLocalPosition(const Vector4& position) {
    ComponentBase::setLocalPosition(position);
    refreshRootBounds(this);
}

void CollisionBase::setLocalRotation(const Vector4& rotation) {
    ComponentBase::setLocalRotation(rotation);
    refreshRootBounds(this);
}

void CollisionBase::setLocalScale(const Vector4& scale) {
    ComponentBase::setLocalScale(scale);
    refreshRootBounds(this);
}

// ---- Shape setters --------------------------------------------------------------------------------

void CollisionBase::writeShape(const CollisionShape& shape, const char* engineName, bool updateBounds) {
    _impl->shape = shape;
    _impl->altShape = shape;
    _impl->worldShape = shape;
    invalidateRefresh();
    _engineName = engineName;
    if (updateBounds) {
        refreshRootBounds(this);
    }
}

namespace {

CollisionShape withSize(CollisionShape shape, std::int32_t kind, float s0, float s1, float s2) {
    shape.kind = kind;
    shape.size[0] = s0;
    shape.size[1] = s1;
    shape.size[2] = s2;
    return shape;
}

} // namespace

void CollisionBase::setSphere(float radius) {
    writeShape(withSize(_impl->shape, CollSphere, radius, 0.0f, 0.0f), "Sphere", true);
}

void CollisionBase::setSweptSphere(float radius, const Vector4* start) {
    CollisionShape shape = withSize(_impl->shape, CollSweptSphere, radius, 0.0f, 0.0f);
    if (start != nullptr) {
        shape.startPosition = *start;
    } else {
        getWorldPosition(shape.startPosition);
    }
    writeShape(shape, "Sphere", true);
}

void CollisionBase::setBox(const Vector4& edges) {
    writeShape(withSize(_impl->shape, CollBox, edges.x, edges.y, edges.z), "Box", true);
}

void CollisionBase::setFan(float radius, float height, float angle) {
    writeShape(withSize(_impl->shape, CollFan, radius, height, angle), "Fan", true);
}

void CollisionBase::setCapsule(float radius, float height) {
    writeShape(withSize(_impl->shape, CollCapsule, radius, height, 0.0f), "Capsule", true);
}

void CollisionBase::setCustomShape(const CollisionShape& shape) {
    writeShape(shape, "CustomCollision", false);
}

bool CollisionBase::setPolyData(const void* image, std::size_t size) {
    bool built = false;
    {
        std::unique_lock<std::recursive_mutex> lock;
        if (_impl->polyMutex) {
            lock = std::unique_lock(*_impl->polyMutex);
        }
        const bool measured = _polyData.measure(image, size);
        if (_impl->polyWork != nullptr) {
            freeOwned(_impl->polyWork);
            _impl->polyWork = nullptr;
        }
        if (measured) {
            _impl->polyWork = allocOwned(_polyData.workSize(), 32);
            built = _impl->polyWork != nullptr && _polyData.build(_impl->polyWork, _polyData.workSize());
        }
        if (!built) {
            // Nothing of the caller's image is kept: the queries find nothing.
            _polyData.clear();
        }
    }
    if (!_impl->polyMutex) {
        _impl->polyMutex = std::make_unique<std::recursive_mutex>();
    }
    writeShape(withSize(_impl->shape, CollPolyData, 0.0f, 0.0f, 0.0f), "PolyData", true);
    return built;
}

// ---- Shape refresh --------------------------------------------------------------------------------

void CollisionBase::updateShapeTransform() {
    Impl& impl = *_impl;
    const Vector4 move = getMove();
    if (std::memcmp(&move, &impl.lastMove, sizeof(Vector4)) != 0) {
        impl.transformDirty = 1;
        impl.lastMove = move;
    }
    if (impl.transformDirty == 0) {
        return;
    }
    getWorldPosition(impl.shape.startPosition);
    getWorldRotation(impl.shape.rotation);
    impl.shape.rotationMatrix = rotationMatrixXZY(impl.shape.rotation);
    getWorldScale(impl.shape.scale);
    invalidateRefresh();
    updateShape();
    impl.transformDirty = 0;
}

void CollisionBase::updateShape() {
    // The epoch is read before the inputs: a change made meanwhile leaves a newer epoch behind. The
    // draw side reads synced values, which change without a new epoch.
    refreshShape(refreshKey(), cellSizeBits());
}

void CollisionBase::recomputeShape(std::uint64_t key) {
    Impl& impl = *_impl;
    RefreshState& state = _refresh;
    const std::uint32_t cellBits = cellSizeBits();
    const bool unchanged = state.shapeWritten == 0 && state.cellSizeBits == cellBits;
    ComponentBase* root = getRoot();
    // Changes elsewhere moved the epoch on, none in this tree since the last live refresh: the
    // records hold.
    if (unchanged && key != kDrawSideKey && state.epoch != 0 && state.root == root &&
        root->lastTransformChange() <= state.epoch) {
        state.epoch = key;
        return;
    }
    // Recorded before the inputs are read: a change made meanwhile leaves a newer epoch behind.
    state.epoch = key == kDrawSideKey ? 0 : key;
    state.root = root;
    const Vector4 move = getMove();
    Vector4 position;
    getWorldPosition(position);
    if (unchanged && std::memcmp(&move, &impl.refreshMove, sizeof(Vector4)) == 0 &&
        std::memcmp(&position, &impl.refreshPosition, sizeof(Vector4)) == 0) {
        return;
    }
    state.shapeWritten = 0;
    impl.refreshMove = move;
    impl.refreshPosition = position;
    state.cellSizeBits = cellBits;
    impl.shape.position = {position.x + move.x, position.y + move.y, position.z + move.z, position.w};
    impl.useAltShape = 0;
    if (impl.shape.kind == CollSphere && lengthSq(move) > 0.0f) {
        // Tested as the sphere swept over this frame's move.
        impl.altShape = impl.shape;
        impl.altShape.kind = CollSweptSphere;
        updateGridCell(impl.altShape);
        impl.useAltShape = 1;
    } else if (impl.shape.kind == CollSweptSphere &&
               lengthSq(sub(impl.shape.startPosition, impl.shape.position)) < 0.01f) {
        impl.altShape = impl.shape;
        impl.altShape.kind = CollSphere;
        updateGridCell(impl.altShape);
        impl.useAltShape = 1;
    }
    impl.worldShape = impl.shape;
    updateGridCell(impl.worldShape);
    state.reach = shapeReachOf(impl.useAltShape != 0 ? impl.altShape : impl.worldShape);
}

CollisionShape CollisionBase::getWorldShape(bool wantAlt) {
    updateShape();
    return wantAlt && _impl->useAltShape != 0 ? _impl->altShape : _impl->worldShape;
}

// ---- Pair test ------------------------------------------------------------------------------------

bool CollisionBase::checkNearPair(CollisionBase* partner, HitList* partnerHits, HitList* ownHits) {
    const CollisionShape& sa = _impl->useAltShape != 0 ? _impl->altShape : _impl->worldShape;
    const CollisionShape& sb =
        partner->_impl->useAltShape != 0 ? partner->_impl->altShape : partner->_impl->worldShape;
    if (sa.kind == CollPolyData) {
        if (sb.kind == CollPolyData) {
            return false;
        }
        return polygonBranch(this, partner, sb, ownHits, partnerHits);
    }
    if (sb.kind == CollPolyData) {
        return polygonBranch(partner, this, sa, partnerHits, ownHits);
    }
    Vector4 pointOnB, pointOnA, dirBtoA, dirAtoB;
    if (!testShapeOverlap(sa, sb, &pointOnB, &pointOnA, &dirBtoA, &dirAtoB)) {
        return false;
    }
    // A box side keeps its own point; every other side the point on its partner.
    const HitEntry forA{isBox(sa.kind) ? pointOnA : pointOnB, dirBtoA, 3, 0};
    const HitEntry forB{isBox(sb.kind) ? pointOnB : pointOnA, dirAtoB, 3, 0};
    if (partnerHits != nullptr) {
        partnerHits->append(forB);
        partnerHits->partner = this;
    }
    if (ownHits != nullptr) {
        ownHits->append(forA);
        ownHits->partner = partner;
    }
    return true;
}

bool CollisionBase::polygonBranch(CollisionBase* polygonSide, CollisionBase* other,
                                  const CollisionShape& otherShape, HitList* polygonHits,
                                  HitList* otherHits) {
    CollisionBase* p = polygonSide;
    CollisionShape s = otherShape;
    Matrix44 world;
    p->getWorldMatrix(world);
    const Matrix44 identity = Matrix44::identity();
    const bool moved = std::memcmp(&world, &identity, sizeof(Matrix44)) != 0;
    if (moved) {
        Matrix44 inverse;
        Xellib::invertMatrix(inverse, world);
        s.position = transform(inverse, s.position);
        s.startPosition = transform(inverse, s.startPosition);
    }
    // Lists the thread keeps from pair to pair: a frame's pair tests allocate nothing once warm.
    Xellib::ThreadScratch<PolygonContacts, PolygonContacts> scratch;
    std::vector<CollisionContact>& contacts = scratch.get().contacts;
    std::vector<CollisionContact>& touching = scratch.get().touching;
    std::vector<CollisionContact>& mirrored = scratch.get().mirrored;
    contacts.clear();
    const auto freshContact = [] {
        CollisionContact c;
        c.point.w = 1.0f;
        c.normal.w = 1.0f;
        c.attribute = -1;
        return c;
    };
    if (s.kind == CollCapsule) {
        const float r = s.scale.x * s.size[0];
        // A capsule shorter than its diameter is a sphere.
        const float inner = std::max(0.0f, s.scale.y * s.size[1] * 0.5f - r);
        const Vector4 axis = rotate(eulerToMatrix(s.rotation), {0.0f, 1.0f, 0.0f, 1.0f});
        const Vector4 top = add(s.position, mul(axis, inner));
        const Vector4 bottom = sub(s.position, mul(axis, inner));
        CollisionContact c1 = freshContact();
        CollisionContact c2 = freshContact();
        // Under the polygon mutex, as other threads query the same data; the field's top answers
        // for its blocks, as in the other queries.
        const bool has1 = p->nearestSphereQuery(top, r, c1);
        const bool has2 = p->nearestSphereQuery(bottom, r, c2);
        if (has1 && has2) {
            contacts.push_back(c2.distance <= c1.distance ? c2 : c1);
        } else if (has1 || has2) {
            contacts.push_back(has2 ? c2 : c1);
        }
    } else {
        float radius = 0.0f;
        switch (s.kind) {
        case CollSphere:
        case CollFan:
        case CollSweptSphere:
            radius = s.scale.x * s.size[0];
            break;
        case CollBox:
        case CollOrientedBox:
            radius = boxDepthBelowCentre(s);
            break;
        default:
            return false;
        }
        // Slide along the polygons over this frame's move so that a fast sphere cannot pass a wall.
        Vector4 centre = s.position;
        if (lengthSq(sub(s.position, s.startPosition)) >= radius * radius) {
            const float epsilon = radius * 0.01f;
            Vector4 from = s.startPosition;
            Vector4 to = s.position;
            Vector4 push{0.0f, 0.0f, 0.0f, 0.0f};
            CollisionContact contact = freshContact();
            // Every crossing moves the end in front of a plane; a bound keeps corrupt data finite.
            for (int guard = 0; guard < 64 && p->segmentQuery(from, to, &contact, -1); ++guard) {
                contacts.push_back(contact);
                const Vector4 n = contact.normal;
                from = add(contact.point, mul(n, epsilon));
                to = add(to, mul(n, dot(n, sub(contact.point, to)) + epsilon));
                push = add(push, mul(n, (radius - epsilon) * 0.99f));
                contact = freshContact();
            }
            centre = to;
            if (!contacts.empty()) {
                centre = add(centre, push);
            }
        }
        if (p->sphereQuery(centre, radius, &touching, -1) && !touching.empty()) {
            for (const CollisionContact& c : touching) {
                // A contact reached only through another polygon lies behind it.
                const Vector4 d = normalized(sub(c.point, centre));
                const Vector4 v = rotate(axisAngleMatrix(kPi, c.normal), neg(d));
                const Vector4 probe = add(c.point, mul(v, radius * 0.5f));
                CollisionContact scratch = freshContact();
                if (!p->segmentQuery(centre, {probe.x, probe.y, probe.z, centre.w}, &scratch, -1)) {
                    contacts.push_back(c);
                }
            }
        }
    }
    if (contacts.empty()) {
        return false;
    }
    if (contacts.size() >= 2) {
        if (s.kind == CollSweptSphere) {
            const Vector4 dir = normalized(sub(s.position, s.startPosition));
            std::sort(contacts.begin(), contacts.end(),
                      [&dir](const CollisionContact& a, const CollisionContact& b) {
                          return dot(dir, a.normal) < dot(dir, b.normal);
                      });
        } else {
            const Vector4 at = s.position;
            std::sort(contacts.begin(), contacts.end(),
                      [&at](const CollisionContact& a, const CollisionContact& b) {
                          return dot(sub(a.point, at), a.normal) < dot(sub(b.point, at), b.normal);
                      });
        }
    }
    if (moved) {
        for (CollisionContact& c : contacts) {
            c.point = transform(world, c.point);
            c.normal = normalized(rotate(world, c.normal));
        }
    }
    mirrored.assign(contacts.begin(), contacts.end());
    for (CollisionContact& c : mirrored) {
        c.normal = {-c.normal.x, -c.normal.y, -c.normal.z, c.normal.w};
    }
    appendContacts(otherHits, contacts, p);
    appendContacts(polygonHits, mirrored, other);
    return true;
}

float boxDepthBelowCentre(const CollisionShape& s) {
    const float* down = WorldManager::getInstance()->params()->gravityDirection;
    const Vector4 downDir{down[0], down[1], down[2], 0.0f};
    const Vector4 h = mul({s.size[0] * s.scale.x, s.size[1] * s.scale.y, s.size[2] * s.scale.z, 0.0f}, 0.5f);
    float depth = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        const Vector4 offset{(corner & 1) != 0 ? h.x : -h.x, (corner & 2) != 0 ? h.y : -h.y,
                             (corner & 4) != 0 ? h.z : -h.z, 0.0f};
        depth = std::max(depth, dot(rotate(s.rotationMatrix, offset), downDir));
    }
    return depth;
}

// ---- Handlers -------------------------------------------------------------------------------------

void CollisionBase::recordHits(HitList& hits, bool callOnHit) {
    hits.recorder = this;
    if (userData.block != nullptr && hits.partner != nullptr) {
        hits.partner->receiveUserData(userData, hits, this);
    }
    // A callback may add callbacks: the length is read again each time.
    for (std::size_t i = 0; i < _impl->hitCallbacks.size(); ++i) {
        _impl->hitCallbacks[i](_impl->hitCallbackContexts[i], hits, this);
    }
    if (callOnHit) {
        onHit(hits);
    }
}

void CollisionBase::receiveUserData(const CollisionUserData& data, HitList hits, CollisionBase*) {
    for (std::size_t i = 0; i < _impl->userDataReceivers.size(); ++i) {
        CollisionUserData copy = data;
        _impl->userDataReceivers[i](_impl->userDataReceiverContexts[i], hits, &copy, this);
    }
}

void CollisionBase::onHit(HitList&) {}

void CollisionBase::afterHits(HitList&) {}

void CollisionBase::addHitCallback(HitCallback function, void* context) {
    _impl->hitCallbacks.push_back(function);
    _impl->hitCallbackContexts.push_back(context);
}

void CollisionBase::addUserDataReceiver(UserDataReceiver function, void* context) {
    _impl->userDataReceivers.push_back(function);
    _impl->userDataReceiverContexts.push_back(context);
}

void CollisionBase::removeUserDataReceiver(UserDataReceiver function, void* context) {
    Impl& impl = *_impl;
    for (std::size_t i = 0; i < impl.userDataReceivers.size();) {
        if (impl.userDataReceivers[i] == function && impl.userDataReceiverContexts[i] == context) {
            impl.userDataReceivers.erase(impl.userDataReceivers.begin() + static_cast<std::ptrdiff_t>(i));
            impl.userDataReceiverContexts.erase(impl.userDataReceiverContexts.begin() +
                                                static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void CollisionBase::clearUserData() {
    if (userData.block != nullptr) {
        if (EngineMemory* memory = getEngineMemory()) {
            memory->free(userData.block);
        }
    }
    userData = CollisionUserData();
}

// ---- Half-line test and polygon queries -----------------------------------------------------------

bool CollisionBase::checkCollisionRay(Vector4& start, Vector4& end, HitList* hits) {
    if (!isActive()) {
        return false;
    }
    const std::int32_t kind = _impl->shape.kind;
    if (kind == CollBox) {
        updateShape();
        const SegmentTest test = segmentTest(_impl->worldShape.kind);
        Vector4 point, normal;
        if (test == nullptr || !test(_impl->worldShape, start, end, &point, &normal)) {
            return false;
        }
        if (hits != nullptr) {
            hits->clear();
            hits->append({point, normal, 1, 0});
            hits->partner = this;
        }
        return true;
    }
    if (kind == CollPolyData) {
        Matrix44 world;
        getWorldMatrix(world);
        Matrix44 inverse;
        Xellib::invertMatrix(inverse, world);
        start = transform(inverse, start);
        end = transform(inverse, end);
        if (hits == nullptr) {
            return segmentQuery(start, end, nullptr, -1);
        }
        CollisionContact contact;
        contact.point.w = 1.0f;
        contact.normal.w = 1.0f;
        contact.attribute = -1;
        if (!segmentQuery(start, end, &contact, -1)) {
            return false;
        }
        hits->clear();
        hits->append(
            {transform(world, contact.point), transform(world, contact.normal), 1, contact.attribute});
        hits->partner = this;
        return true;
    }
    engineAlert("unimplemented", "checkCollisionRay() supports only CollBox CollPolyData");
    return false;
}

bool CollisionBase::segmentQuery(const Vector4& start, const Vector4& end, CollisionContact* contact,
                                 std::int32_t filter) {
    if (_impl->shape.kind != CollPolyData || !_impl->polyMutex) {
        return false;
    }
    std::lock_guard lock(*_impl->polyMutex);
    CollisionContact scratch;
    return _polyData.querySegment(contact != nullptr ? *contact : scratch, start, end, filter);
}

bool CollisionBase::sphereQuery(const Vector4& centre, float radius, std::vector<CollisionContact>* contacts,
                                std::int32_t filter) {
    if (_impl->shape.kind != CollPolyData || !_impl->polyMutex) {
        return false;
    }
    // Without a list to fill, the answer goes to one the thread keeps between queries.
    Xellib::ThreadScratch<std::vector<CollisionContact>, CollisionBase> scratch;
    std::vector<CollisionContact>& found = contacts != nullptr ? *contacts : scratch.get();
    std::lock_guard lock(*_impl->polyMutex);
    _polyData.querySphereContacts(centre, radius, filter, found);
    return !found.empty();
}

bool CollisionBase::nearestSphereQuery(const Vector4& centre, float radius, CollisionContact& contact) {
    if (_impl->shape.kind != CollPolyData || !_impl->polyMutex) {
        return false;
    }
    std::lock_guard lock(*_impl->polyMutex);
    return _polyData.queryNearestSphere(contact, centre, radius);
}

// ---- Debug drawing --------------------------------------------------------------------------------

void CollisionBase::drawDebug(Xellib::Camera* camera, int layer) {
    updateShape();
    const CollisionShape shape = _impl->worldShape;
    if ((layer == 1 && shape.kind != CollPolyData) || (layer == 2 && shape.kind == CollPolyData)) {
        return;
    }
    Vector4 position;
    getWorldPosition(position);
    Vector4 rotation;
    getWorldRotation(rotation);
    drawCollisionFigure(shape, position, eulerToMatrix(rotation), camera);
}

} // namespace XelEngine::Component
