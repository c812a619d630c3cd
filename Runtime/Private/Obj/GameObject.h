#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace XelEngine {

namespace Component {
class CollisionBase;
class ResourceCoordinator;
} // namespace Component
using Component::CollisionBase;

// The root of a component tree, registered with the component manager as a root. It is created
// inactive and starts once, when its resource gate is open; before the start setActive only records
// the wanted state. It keeps every collision component of its tree and a bounding sphere over them
// for the collision phase's broad test.
// Threads: as ComponentBase; isNear and the bounds on the Update thread in the collision phase.
class GameObject : public Component::ComponentBase {
public:
    struct Impl {
        bool autoStart = true;
        bool started = false;
        bool wantedActive = true;
        // When set, the start waits for the resource coordinator.
        void* resourceMarker = nullptr;
        std::vector<CollisionBase*> collisionList;
        // 0 never collides, 1 the bounding sphere decides, 2 may always collide.
        std::int32_t boundsMode = 0;
        Vector4 sphereCentreOffset{0.0f, 0.0f, 0.0f, 1.0f};
        float sphereRadius = 0.0f;
    };

    GameObject();
    ~GameObject() override;

    void setActive(bool active) override;
    void onAddDescendant(ComponentBase* descendant) override;
    void onRemoveDescendant(ComponentBase* descendant) override;
    void onDetach() override;
    void registerClassNames() override;
    const char* getClassName() const override;
    // Slot 47: derived objects set themselves up here.
    virtual void onStart();

    // True when the start now waits for the resource coordinator.
    bool requestStart(bool autoStart);
    // True when the object started in this call.
    bool start();
    // Open when no resource marker is set or the coordinator reports 1.
    bool isStartGateOpen() const;
    bool isStarted() const { return _state->started; }
    bool isAutoStart() const { return _state->autoStart; }
    Impl& state() { return *_state; }
    Component::ResourceCoordinator* getResourceCoordinator() const { return _coordinator; }

    // The broad-phase test of two objects' bounding spheres swept by this frame's moves.
    bool isNear(GameObject* other);
    void updateCollisionBounds();

    // A box around the bounding sphere swept by this frame's move, a little wider than isNear reaches:
    // two objects whose boxes miss on an axis are not near. An object near nothing has NaN bounds,
    // which meet no box; one near everything, or whose position, move or radius is not finite,
    // infinite ones. Update thread (collision phase).
    struct NearBox {
        float min[3];
        float max[3];
    };
    NearBox nearBox();
    static bool boxesMeet(const NearBox& a, const NearBox& b) {
        return a.min[0] <= b.max[0] && b.min[0] <= a.max[0] && a.min[2] <= b.max[2] && b.min[2] <= a.max[2] &&
               a.min[1] <= b.max[1] && b.min[1] <= a.max[1];
    }
    // Moves on whenever any object's bounds are recomputed, as transformEpoch does for transforms.
    // Any thread.
    static std::uint64_t boundsEpoch() { return s_boundsEpoch.load(std::memory_order_acquire); }
    // The boundsEpoch of this object's last bounds change: with lastTransformChange and its root it
    // tells a cache of nearBox made at a later epoch that it still holds. Any thread.
    std::uint64_t lastBoundsChange() const { return _lastBoundsChange.load(std::memory_order_acquire); }

    // The component manager's working copy of the collision list, refreshed when the list changed.
    // Update thread (collision phase).
    const std::vector<CollisionBase*>& refreshCollisionSnapshot();
    bool isCollisionListChanged() const { return _collisionListChanged; }

private:
    std::unique_ptr<Impl> _state;
    Component::ResourceCoordinator* _coordinator = nullptr;
    std::vector<CollisionBase*> _collisionSnapshot;
    bool _collisionListChanged = false;
    std::atomic<std::uint64_t> _lastBoundsChange{0};
    static inline std::atomic<std::uint64_t> s_boundsEpoch{1};
};

} // namespace XelEngine
