#pragma once

#include "Runtime/Private/Obj/CollisionOverlap.h"
#include "Runtime/Private/Obj/CollisionShape.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/Obj/PolyDataReader.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <vector>

namespace XelEngine {
namespace Component {

class CollisionBase;

struct HitEntry {
    Vector4 point{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 normal{0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t contactKind = 0;
    std::int32_t attribute = 0;
};

// What every hit handler receives: the entries, the other side, and a summary of the first entry
// (note: attribute before contactKind, the reverse of HitEntry).
struct HitList {
    std::vector<HitEntry> entries;
    CollisionBase* partner = nullptr;
    Vector4 point{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 normal{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t attribute = 0;
    std::int32_t contactKind = 0;
    // The component the hits were recorded on (set by recordHits): what a receiver's copy knows of
    // the side that hit it.
    CollisionBase* recorder = nullptr;

    // The first entry of an empty list is also copied into the summary.
    void append(const HitEntry& entry);
    void clear();
};

// Data a sender hands to every receiver it touches; the block is EngineMemory owned by the writer.
struct CollisionUserData {
    std::uint32_t kind = 0;
    std::uint32_t size = 0;
    void* block = nullptr;
};

// A collision component: one shape, tested in pairs by the component manager's collision phase, with
// hit lists handed to the handlers of both sides; polygon data answers segment and sphere queries.
// Threads: setters on the Update thread; updateShapeTransform in the collision preparation (one
// thread per component); checkCollision and recordHits on the Update thread or the collision-field
// worker; segmentQuery, sphereQuery and nearestSphereQuery from any thread (the polygon mutex
// serialises them).
class CollisionBase : public ComponentBase {
public:
    using HitCallback = void (*)(void* context, HitList hits, CollisionBase* caller);
    using UserDataReceiver = void (*)(void* context, HitList hits, CollisionUserData* data,
                                      CollisionBase* receiver);

    struct Impl {
        CollisionShape shape;
        CollisionShape altShape;
        CollisionShape worldShape;
        void* polyWork = nullptr;
        std::uint8_t useAltShape = 0;
        std::unique_ptr<std::recursive_mutex> polyMutex;
        std::vector<HitCallback> hitCallbacks;
        std::vector<void*> hitCallbackContexts;
        std::vector<UserDataReceiver> userDataReceivers;
        std::vector<void*> userDataReceiverContexts;
        std::uint8_t transformDirty = 1;
        Vector4 lastMove{0.0f, 0.0f, 0.0f, 0.0f};
        // What the last updateShape computed from (the rest is the component's _refresh): the same
        // inputs give the same records, so a component tested against many partners in one pass is
        // refreshed once.
        Vector4 refreshPosition{0.0f, 0.0f, 0.0f, 0.0f};
        Vector4 refreshMove{0.0f, 0.0f, 0.0f, 0.0f};
    };

    CollisionBase();
    ~CollisionBase() override;

    void setLocalPosition(const Vector4& position) override;
    void setLocalRotation(const Vector4& rotation) override;
    void setLocalScale(const Vector4& scale) override;
    void setDebugDraw(bool enable) override;
    void onInitialize() override;
    void update(float step) override;
    void registerClassNames() override;
    void drawDebug(Xellib::Camera* camera, int layer) override;
    const char* getClassName() const override;

    virtual bool segmentQuery(const Vector4& start, const Vector4& end, CollisionContact* contact,
                              std::int32_t filter);
    virtual bool sphereQuery(const Vector4& centre, float radius, std::vector<CollisionContact>* contacts,
                             std::int32_t filter);
    // The single best contact of a sphere (PolyDataReader::queryNearestSphere), as the capsule
    // branch of the pair test asks it; a component that answers for other polygon data overrides it.
    virtual bool nearestSphereQuery(const Vector4& centre, float radius, CollisionContact& contact);
    virtual void onHit(HitList& hits);
    virtual void afterHits(HitList& hits);
    virtual bool acceptPartner(CollisionBase* partner) { return true; }
    virtual void receiveUserData(const CollisionUserData& data, HitList hits, CollisionBase* sender);
    virtual void setCustomShape(const CollisionShape& shape);

    void setSphere(float radius);
    // Without a start point the sweep starts at the component's world position.
    void setSweptSphere(float radius, const Vector4* start);
    void setBox(const Vector4& edges);
    void setFan(float radius, float height, float angle);
    void setCapsule(float radius, float height);
    // Copies the image into the component's work block. False when the image is refused or no
    // engine memory is available; the shape is polygon data either way.
    bool setPolyData(const void* image, std::size_t size);

    void updateShapeTransform();
    void updateShape();
    CollisionShape getWorldShape(bool wantAlt);
    const CollisionShape& shape() const { return _impl->shape; }

    // Inline up to the far-pair rejection, which most pairs of a pass take. While the partner's last
    // refresh still holds, the checks before the rejection read one line of it.
    bool checkCollision(CollisionBase* partner, HitList* partnerHits, HitList* ownHits) {
        if (!isActive()) {
            return false;
        }
        // Pair tests never run on the drawing side (see the threads above), so the live epoch is the
        // refresh key.
        std::uint64_t key = transformEpoch();
        ComponentBase* partnerRoot =
            partner->_refresh.epoch == key ? partner->_refresh.root : partner->getRoot();
        if (getRoot() == partnerRoot) {
            return false;
        }
        if ((_refresh.acceptance & partner->_refresh.acceptance) != kAcceptsAll) {
            if (!acceptPartner(partner) || !partner->acceptPartner(this)) {
                return false;
            }
            learnAcceptance();
            partner->learnAcceptance();
            // A handler may have changed a transform.
            key = transformEpoch();
        }
        const std::uint32_t cell = cellSizeBits();
        refreshShape(key, cell);
        partner->refreshShape(key, cell);
        // Polygon data is never rejected here.
        if (shapesApart(_refresh.reach, partner->_refresh.reach)) {
            return false;
        }
        return checkNearPair(partner, partnerHits, ownHits);
    }
    // Half-line test; polygon data turns start and end into its local space in place.
    bool checkCollisionRay(Vector4& start, Vector4& end, HitList* hits);
    void recordHits(HitList& hits, bool callOnHit);
    void addHitCallback(HitCallback function, void* context);
    void addUserDataReceiver(UserDataReceiver function, void* context);
    // Takes out every entry of that function with that context.
    void removeUserDataReceiver(UserDataReceiver function, void* context);
    void clearUserData();

    PolyDataReader& polyData() { return _polyData; }
    Impl& collisionState() { return *_impl; }
    // After a shape record of collisionState() was written directly: the next refresh recomputes.
    // The thread that writes the record.
    void markShapeWritten() { invalidateRefresh(); }

    std::uint32_t maskStart = 0;
    std::uint32_t groupStart = 0;
    PolyDataReader _polyData;
    CollisionUserData userData;
    // Group bits whose contacts this component handles.
    std::uint32_t mask = 0;
    // Group bits this component belongs to.
    std::uint32_t group = 0;

private:
    void writeShape(const CollisionShape& shape, const char* engineName, bool updateBounds);
    // The epoch a live refresh records; the draw side's synced values change without a new epoch,
    // so there it is a value no refresh records. Any thread.
    static std::uint64_t refreshKey() { return useSyncedValues() ? kDrawSideKey : transformEpoch(); }
    static std::uint32_t cellSizeBits() { return std::bit_cast<std::uint32_t>(collisionGridCellSize); }
    // updateShape with the refresh key and the grid cell size already read.
    void refreshShape(std::uint64_t key, std::uint32_t cellBits) {
        if ((_refresh.epoch != key) | (_refresh.cellSizeBits != cellBits)) {
            recomputeShape(key);
        }
    }
    void invalidateRefresh() {
        _refresh.epoch = 0;
        _refresh.shapeWritten = 1;
    }
    // Whether this component's class keeps the base acceptPartner. Its class is complete by the time
    // it meets a partner, so the first pair test tells.
    void learnAcceptance() {
        if (_refresh.acceptance == kAcceptanceUnknown) {
            _refresh.acceptance = typeid(*this) == typeid(CollisionBase) ? kAcceptsAll : kAcceptsByClass;
        }
    }
    void recomputeShape(std::uint64_t key);
    // checkCollision of a pair whose reaches are refreshed and not apart.
    bool checkNearPair(CollisionBase* partner, HitList* partnerHits, HitList* ownHits);
    bool polygonBranch(CollisionBase* polygonSide, CollisionBase* other, const CollisionShape& otherShape,
                       HitList* polygonHits, HitList* otherHits);

    static constexpr std::uint64_t kDrawSideKey = ~std::uint64_t{0};
    static constexpr std::uint8_t kAcceptanceUnknown = 0;
    static constexpr std::uint8_t kAcceptsAll = 1;
    static constexpr std::uint8_t kAcceptsByClass = 2;

    // What a pair test reads of the partner before it knows the two are near, in one line.
    struct alignas(64) RefreshState {
        // transformEpoch at the last live refresh; 0 for none or after a shape record was written.
        std::uint64_t epoch = 0;
        // The root as that refresh found it: every change of a root moves the epoch on.
        ComponentBase* root = nullptr;
        std::uint32_t cellSizeBits = 0;
        std::uint8_t shapeWritten = 1;
        std::uint8_t acceptance = kAcceptanceUnknown;
        ShapeReach reach; // of the shape under test
    };
    static_assert(sizeof(RefreshState) == 64);

    std::unique_ptr<Impl> _impl;
    RefreshState _refresh;
};

// The largest reach of a box's corners below its centre along the world's down direction, at least 0.
// Any thread.
float boxDepthBelowCentre(const CollisionShape& box);

} // namespace Component

using Component::CollisionBase;

} // namespace XelEngine
