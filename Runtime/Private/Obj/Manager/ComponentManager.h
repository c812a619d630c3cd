#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Xellib {
class Camera;
}

namespace XelEngine {

class GameObject;
class ThreadPool;

namespace Component {
class CollisionBase;
class ComponentBase;
class DirectionalLightComponent;
} // namespace Component
using Component::CollisionBase;

// The engine's one registry of live components and root game objects. Registration, activation and
// removal requests are queued and applied at fixed flush points so the frame phases walk stable
// lists; deletion is deferred to the sync phase. Also keeps the eight shared root locks, the
// per-layer cameras, the layer draw callbacks, the directional light and the field object.
// Threads: components are created and destroyed on the Update thread in the update phase or the Sync
// thread in the sync phase; every list edit and query takes the manager lock, so either may call.
// lockObject/unlockObject from any engine thread.
class ComponentManager {
public:
    using DrawCallback = void (*)(Xellib::Camera* camera, void* data);

    ComponentManager();
    ComponentManager(const ComponentManager&) = delete;
    ComponentManager& operator=(const ComponentManager&) = delete;
    virtual ~ComponentManager();

    virtual const char* getName() const;
    // Stops, wakes and joins the three workers and the pool; later updates and syncs do nothing.
    // Update thread, between frames (engine shut-down).
    void shutdown();
    // Until shutdown: a deletion requested now is carried out by a later sync phase. Any thread.
    bool isRunning() const;
    // Phase-word bits of a root within one frame.
    static constexpr std::uint32_t kPhaseMoved = 1;
    static constexpr std::uint32_t kPhaseDrawn = 2;
    static constexpr std::uint32_t kPhaseCollided = 4;
    static constexpr std::uint32_t kPhaseField = 8;

    // One update phase: starts, the update walk, collisions; the workers move roots meanwhile.
    // Update thread.
    virtual void update(float timeStep);
    // One layer, or every layer of drawLayers for -1. Main thread.
    virtual void draw(int layer);
    // Snapshot for the draw side, camera copies, deletion. Sync thread.
    virtual void sync();
    // Main thread.
    virtual void endDraw();
    virtual void registerObject(GameObject* root);
    virtual void registerComponent(Component::ComponentBase* component);
    virtual void requestActive(GameObject* root, bool add);
    virtual void releaseObject(GameObject* root);
    virtual void unregisterComponent(Component::ComponentBase* component);
    virtual void setDeleteWithParent(Component::ComponentBase* component, int deleteWithParent);

    // ORs bits into a root's phase word and queues it for the move or sync worker. Any engine thread.
    void markPhaseDone(Component::ComponentBase* root, std::uint32_t bits);
    // True from the release of the move worker until the update phase has seen it finish, so a move
    // added meanwhile may meet the walk that applies it. Any thread.
    bool isMoveWalkOpen() const { return _moveWalkOpen.load(std::memory_order_acquire); }
    // True from the release of the move and sync workers in the update until the sync phase has seen
    // the sync worker's last walk: a tree may then be walked on a worker at any moment, so changes to
    // it hold its root's lock. Any thread.
    bool areWorkersWalking() const { return _workersWalking.load(std::memory_order_acquire); }
    // Frame passes each worker ran itself since construction (field, move, sync): a frame with nothing
    // for a worker leaves it asleep. Tests and tools; any thread.
    struct WorkerPasses {
        std::uint32_t field = 0;
        std::uint32_t move = 0;
        std::uint32_t sync = 0;
    };
    WorkerPasses workerPasses() const;
    // Tests two collision components with each other's group and mask. Update thread.
    static void testCollisionPair(CollisionBase* a, CollisionBase* b);

    // The engine threads' net: a throw out of a component's update, move, pair or field work is caught
    // where the work runs and handed here. One line names the component, its root, the work and the
    // message; the root is taken out (deactivated with its tree) at the next update visit, as the task
    // net takes out a task; the walk, the worker's waits and the frame go on. component is the root when
    // the walks did not note the one that threw. Any engine thread.
    void caughtComponentThrow(Component::ComponentBase* root, Component::ComponentBase* component,
                              const char* work, const char* message);

    // Removals, then (withActive) activation requests.
    void flushRequests(bool withActive);

    // Hooks run on the update thread once the move worker has finished the frame's moves, in the
    // order added, so what the move phase recorded can be reported from the update thread. A hook
    // removed (from any thread) is never called after removePostMoveHook returns.
    void addPostMoveHook(const void* key, std::function<void()> hook);
    void removePostMoveHook(const void* key);
    void runPostMoveHooks();

    // Deactivates and queues; true also for components already queued, dying or unknown.
    bool deleteComponent(Component::ComponentBase* component);
    bool isDeleted(Component::ComponentBase* component) const;
    // Deletes the queued components (sync phase).
    void deleteQueued();
    // Registered and not yet destroyed.
    bool isRegistered(Component::ComponentBase* component) const;

    // Recursive per-root locks shared among eight slots; a ninth root waits for a free slot.
    void lockObject(Component::ComponentBase* root);
    void unlockObject(Component::ComponentBase* root);
    // Whether the calling thread holds the root's lock as its latest hold, so a nested hold would
    // only count. Any thread.
    bool holdsObject(const Component::ComponentBase* root) const;
    // How many holds the root has on its slot (0 without a slot); tests and tools.
    int rootLockUseCount(Component::ComponentBase* root) const;
    // The manager lock, for edits of what the queries read (names, class chains). Any thread.
    std::unique_lock<std::recursive_mutex> lockRegistry() const;

    // Queries; each flushes removals first.
    std::vector<Component::ComponentBase*> getComponents(const char* className);
    std::vector<Component::ComponentBase*> getAllComponents();
    std::vector<GameObject*> getAllRoots();
    std::vector<GameObject*> getWaitingRoots();
    std::vector<GameObject*> getActiveRoots();
    Component::ComponentBase* findUniqueName(const char* name);
    std::vector<Component::ComponentBase*> searchUserName(const char* text);
    std::vector<Component::ComponentBase*> getAmbienceComponents();
    std::vector<Component::ComponentBase*> getGroupPauseComponents();
    // The camera components; the main one is the one whose framework camera draws layer 1.
    std::vector<Component::ComponentBase*> getCameras();
    Component::ComponentBase* getMainCameraComponent();

    // Layer cameras. Paired: layer 1 also sets 2, layer 3 also sets 4.
    void setLayerCamera(Xellib::Camera* camera, int layer, bool paired);
    bool removeLayerCamera(Xellib::Camera* camera, int layer, bool paired);
    void clearLayerCamera(int layer);
    // On the drawing thread inside a draw the layer's synchronised copy, else the registered camera.
    Xellib::Camera* getLayerCamera(int layer);

    void addDrawCallback(DrawCallback function, int layer, void* data);
    void removeDrawCallback(DrawCallback function, int layer, void* data);
    void addEffectDraw(int layer, void* data);
    void removeEffectDraw(int layer, void* data);
    // Runs a layer's before-draw or after-draw callbacks with its camera (frame phases).
    void runDrawCallbacks(int layer, bool after);

    void setDirectionalLight(Component::DirectionalLightComponent* light);
    Component::DirectionalLightComponent* getDirectionalLight() const;
    std::vector<int> getDrawLayers() const;
    void setDrawLayers(std::vector<int> layers);

    void setFieldObject(GameObject* root);
    GameObject* getFieldObject() const;

    // True inside draw on the framework's drawing thread: getters read draw-side copies.
    bool isDrawSide() const;
    bool isInDraw() const { return _inDraw.load(std::memory_order_acquire); }

private:
    struct Impl;

    // Under phaseLock: markPhaseDone's change of one root. Which queue it joined: 0 none, 1 the move
    // queue, 2 the sync queue.
    int markPhaseLocked(Component::ComponentBase* root, std::uint32_t bits);
    // markPhaseDone for several roots in one hold of phaseLock, each bell rung once (or, without ring,
    // left for the caller to ring). Any engine thread.
    void markPhasesDone(Component::ComponentBase* const* roots, std::size_t count, std::uint32_t bits,
                        bool ring = true);
    // Roots a pass marks with the same bits, a few at a time.
    class PhaseMarks;
    void flushLocked(bool withActive);
    // The active roots into storage the caller keeps.
    void copyActiveRoots(std::vector<GameObject*>& into) const;
    // A copy of the active roots in storage its thread keeps from frame to frame.
    class ActiveRoots;
    void startWaitingRoots();
    void updateObjects(float timeStep);
    void prepareCollisions(const std::vector<GameObject*>& roots);
    void runPairPass(const std::vector<GameObject*>& roots);
    // testCollisionPair under the net: a throw takes out the root of the side that threw.
    void testPairGuarded(CollisionBase* a, CollisionBase* b);
    // The roots the net took out since the last call. Update thread.
    std::vector<GameObject*> takenOutRoots();
    void runCollisionField();
    void runObjectMove();
    void runObjectSync();
    // Records that worker index (field, move, sync) has left its thread function.
    void leaveWorker(int index);
    struct WorkerExit {
        ComponentManager& manager;
        int index;
        ~WorkerExit() { manager.leaveWorker(index); }
    };
    // lockObject without waiting: false when another thread holds the root or every slot is taken.
    bool tryLockObject(Component::ComponentBase* root);
    // Pending layer lists and snapshot entry index of one root, under its lock (sync phase).
    void snapshotRoot(std::size_t index, GameObject* root);
    void drawWithCamera(Xellib::Camera* camera, int layer);
    // The snapshot's root at index while it lives, else none. Main thread, in the draw.
    Component::ComponentBase* liveSnapshotRoot(std::size_t index) const;
    void runCallbacks(int layer, bool after, Xellib::Camera* camera);

    std::unique_ptr<Impl> _impl;
    std::vector<GameObject*> _allRoots;
    std::vector<GameObject*> _waitingRoots;
    std::vector<GameObject*> _activeRoots;
    std::vector<Component::ComponentBase*> _allComponents;
    std::atomic<bool> _inDraw{false};
    std::atomic<bool> _moveWalkOpen{false};
    std::atomic<bool> _workersWalking{false};
};

// True when the manager is inside its draw and the caller is the framework's drawing thread: transform
// getters then read the draw-side copies. Any thread.
bool useSyncedValues();

// The walks note the component whose own step a throw left, for the net's line; the first note of a throw
// stands until the net takes it. The calling thread's own.
void noteThrowingComponent(Component::ComponentBase* component);

// The creation shape every engine component follows: construct, set up once, delete-with-parent.
// Update thread (or Sync thread in the sync phase).
template <typename T, typename... Args> T* createComponent(bool deleteWithParent, Args&&... args);

} // namespace XelEngine

#include "Runtime/Private/XelEngine.h"

namespace XelEngine {

template <typename T, typename... Args> T* createComponent(bool deleteWithParent, Args&&... args) {
    T* component = new T(std::forward<Args>(args)...);
    component->initializeOnce();
    if (ComponentManager* manager = getComponentManager()) {
        manager->setDeleteWithParent(component, deleteWithParent ? 1 : 0);
    }
    return component;
}

} // namespace XelEngine
