#include "Runtime/Private/Obj/Manager/ComponentManager.h"

#include "Runtime/Private/Effect/EffectManager.h"
#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Component/Camera/Camera.h"
#include "Runtime/Private/Obj/Component/Light/DirectionalLightComponent.h"
#include "Runtime/Private/Obj/FieldMapObject.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/PairPassBoxes.h"
#include "Runtime/Private/Obj/Manager/WorkerPass.h"
#include "Runtime/Private/System/EngineAssert.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/System/ProfilerMarker.h"
#include "Runtime/Private/System/ThreadPool.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/System/Framework.h"
#include "Xellib/Source/System/FrameworkAsync.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/RetireQueue.h"
#include "Xellib/Source/System/Singleton.h"
#include "Xellib/Source/System/ThreadScratch.h"
#include "Xellib/Source/System/ThreadSignal.h"
#include "Xellib/Source/System/WaitBell.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory_resource>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace XelEngine {

using Component::ComponentBase;
using Xellib::WaitBell;

namespace {

constexpr const char* kPath = "Runtime\\Private\\Obj\\Manager\\ComponentManager";
constexpr int kRootLockSlots = 8;
// The root lock slot this thread took last and still holds (none once it let go of it last).
thread_local void* t_heldSlot = nullptr;
// The slot this thread took last: taken again when free, so threads that lock roots one after another
// each keep to a slot of their own instead of passing the first free one between them.
thread_local int t_lastSlot = 0;

// The two hit lists of a pair test.
struct PairHits {
    Component::HitList ofA;
    Component::HitList ofB;
};

// A change of a counter only one thread writes at a time (the holder of the lock that guards it), so
// no locked instruction is needed. Returns the new value.
int bump(std::atomic<int>& counter, int by) {
    const int value = counter.load(std::memory_order_relaxed) + by;
    counter.store(value, std::memory_order_relaxed);
    return value;
}

// A worker's signal: work requested (by the update, or by a sync without one), done, or neither.
constexpr std::uint32_t kSignalIdle = 0;
constexpr std::uint32_t kSignalWork = 1;
constexpr std::uint32_t kSignalDone = 2;

// Waits for the done bit of a worker's signal. It sleeps at once: it is called only while the worker has
// walks left, and a waiter that yields or spins meanwhile takes a core from the threads doing the work.
void waitDone(ThreadSignal& signal) {
    signal.wait(kSignalDone);
}

// For locks held for a few loads and stores at a time by several threads: one that finds the lock
// taken retries briefly before it sleeps, since a sleeper costs both sides a trip through the kernel.
template <typename Mutex> std::unique_lock<Mutex> lockBriefly(Mutex& mutex) {
    constexpr int kSpins = 64;
    for (int spin = 0; spin < kSpins; ++spin) {
        if (mutex.try_lock()) {
            return std::unique_lock<Mutex>(mutex, std::adopt_lock);
        }
        Xellib::spinPause();
    }
    return std::unique_lock<Mutex>(mutex);
}

// Ends a worker's pass: its queue emptied, the pass closed, its signal done. By the worker, or by the
// thread waiting for it when the worker had nothing to walk.
void finishPass(std::recursive_mutex& lock, std::vector<ComponentBase*>& queue,
                std::atomic<std::size_t>& queued, WorkerPass& pass, ThreadSignal& signal) {
    {
        const auto guard = lockBriefly(lock);
        queue.clear();
        queued.store(0, std::memory_order_release);
    }
    pass.close();
    signal.store(kSignalDone);
}

// A slot's mutex stands for whichever root holds the slot, so the race detector, which keys lock order
// by mutex, would see two roots locked in one order as an inversion once they took the slots the other
// way round. Under ThreadSanitizer every lock of a slot's mutex is also reported as a lock of the root
// itself (a lock at the root's address), so lock order is checked per root, and the suppressions drop
// only the reports through the slot mutexes (lockSlotMutex). Elsewhere these do nothing.
#if defined(__SANITIZE_THREAD__)
constexpr unsigned kRootLockFlags = __tsan_mutex_write_reentrant | __tsan_mutex_not_static;
void beforeRootLock(const ComponentBase* root) {
    __tsan_mutex_pre_lock(const_cast<ComponentBase*>(root), kRootLockFlags);
}
void afterRootLock(const ComponentBase* root, bool tryLock = false) {
    if (tryLock) {
        __tsan_mutex_pre_lock(const_cast<ComponentBase*>(root), kRootLockFlags | __tsan_mutex_try_lock);
    }
    __tsan_mutex_post_lock(const_cast<ComponentBase*>(root),
                           kRootLockFlags | (tryLock ? __tsan_mutex_try_lock : 0u), 0);
}
void beforeRootUnlock(const ComponentBase* root) {
    __tsan_mutex_pre_unlock(const_cast<ComponentBase*>(root), 0);
}
void afterRootUnlock(const ComponentBase* root) {
    __tsan_mutex_post_unlock(const_cast<ComponentBase*>(root), 0);
}
void forgetRootLock(const ComponentBase* component) {
    __tsan_mutex_destroy(const_cast<ComponentBase*>(component), __tsan_mutex_not_static);
}
#else
void beforeRootLock(const ComponentBase*) {}
void afterRootLock(const ComponentBase*, bool = false) {}
void beforeRootUnlock(const ComponentBase*) {}
void afterRootUnlock(const ComponentBase*) {}
void forgetRootLock(const ComponentBase*) {}
#endif

// The one place a slot's mutex is waited for (named in the race detector's suppressions).
[[gnu::noinline]] void lockSlotMutex(std::recursive_mutex& mutex) {
    mutex.lock();
}

template <typename T> bool contains(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

template <typename T> void eraseFirst(std::vector<T*>& list, const T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) {
        list.erase(it);
    }
}

// Before the walk of batch[index]: each root further on in the batch gets its next step of
// look-ahead (Step at that distance), so the lines the walk touches are on their way one root ahead
// of it.
template <void (ComponentBase::*Step)(int) const, typename Root = ComponentBase>
void prefetchAhead(const std::vector<Root*>& batch, std::size_t index) {
    constexpr std::size_t kFarthest = 5;
    if (index == 0) {
        // A new batch: the roots at its front had no look-ahead yet, so they take their steps now.
        for (std::size_t distance = kFarthest; distance >= 2; --distance) {
            for (std::size_t k = 1; k < distance && k < batch.size(); ++k) {
                (batch[k]->*Step)(static_cast<int>(distance));
            }
        }
    }
    for (std::size_t distance = 1; distance <= kFarthest; ++distance) {
        if (index + distance < batch.size()) {
            (batch[index + distance]->*Step)(static_cast<int>(distance));
        }
    }
}

} // namespace

struct ComponentManager::Impl {
    // Roots whose components threw on some engine thread, taken out at the next update visit; under
    // managerLock.
    std::vector<GameObject*> takenOutRoots;
    std::recursive_mutex postMoveLock;
    std::vector<std::pair<const void*, std::function<void()>>> postMoveHooks;
    int postMoveDepth = 0;
    struct LayerCamera {
        Xellib::Camera* camera = nullptr;
        // The draw side's copy, made in the sync phase.
        std::unique_ptr<Xellib::Camera> synced;
    };
    struct RemovedRoot {
        GameObject* root;
        bool takenOut; // already erased from allRoots and waitingRoots by a partial flush
    };
    // One cache line each: a holder counting its holds does not disturb look-ups in the other slots.
    struct alignas(64) RootLockSlot {
        std::recursive_mutex mutex;
        // Changed under slotLock; read without it only by the holder, for whom it cannot change.
        std::atomic<ComponentBase*> owner{nullptr};
        // The holds taken under slotLock (a thread's first hold, or one that locked the mutex again),
        // by holders and by threads waiting for the mutex. Changed under slotLock only.
        std::atomic<int> claims{0};
        // Changed only by the thread inside the mutex: how often it holds the root, and how many of
        // those holds locked the mutex itself (the others only counted). The use count is claims plus
        // the holds that only counted.
        std::atomic<int> depth{0};
        std::atomic<int> locks{0};
    };
    using CallbackList = std::vector<std::pair<void*, DrawCallback>>;

    std::vector<int> drawLayers{1, 2, 3, 4};
    std::vector<LayerCamera> layerCameras;
    GameObject* fieldObject = nullptr;
    std::vector<RemovedRoot> removedRoots;
    std::vector<ComponentBase*> removedComponents;
    std::vector<std::uint8_t> removedTaken; // flushLocked's marks, one per removal
    std::vector<std::pair<GameObject*, bool>> activeRequests;
    bool drawnThisFrame = false;
    std::vector<ComponentBase*> deletionQueue;
    std::vector<ComponentBase*> deletingList;
    // The entries of the three indexes below, kept for the next ones when they go: an object made
    // and deleted in a frame (a hit's effect) then costs the indexes no heap block. Under managerLock.
    std::pmr::unsynchronized_pool_resource indexEntries;
    // Indexes over the lists above so membership tests stay constant time with thousands queued.
    std::pmr::unordered_set<ComponentBase*> queued{&indexEntries};
    std::pmr::unordered_map<ComponentBase*, std::size_t> deletingIndex{&indexEntries};
    std::pmr::unordered_map<ComponentBase*, int> liveCount{&indexEntries};
    int nextSerial = 0;
    Component::DirectionalLightComponent* directionalLight = nullptr;
    int workerCount = 1;
    RootLockSlot rootLocks[kRootLockSlots];
    // The slot table: the owners again, beside the lock that guards them, so a look-up reads the
    // lines it has just taken instead of eight lines other threads write.
    alignas(64) mutable std::mutex slotLock;
    int slotWaiters = 0;
    const ComponentBase* slotOwners[kRootLockSlots] = {};
    std::condition_variable slotFreed;
    mutable std::recursive_mutex managerLock;
    std::recursive_mutex phaseLock;
    mutable std::recursive_mutex cameraLock;
    std::vector<CallbackList> beforeDraw;
    std::vector<CallbackList> afterDraw;
    std::unique_ptr<ThreadPool> pool;
    struct SnapshotEntry {
        WeakComponentRef root;
        Component::LayerList layers; // its own and its descendants'
        // Whether it was its own root then: the draw side draws the trees the sync phase saw, while the
        // Update thread may attach or detach the root meanwhile.
        bool ownRoot = false;
    };
    // Appended under phaseLock; the workers copy new entries under it too, so a list that grows
    // never moves under a reader.
    std::vector<ComponentBase*> moveQueue;
    std::vector<ComponentBase*> syncQueue;
    std::vector<ComponentBase*> syncQueueSorted; // the sync phase's look-up copy, Sync thread only
    // The sync queue's first entries the worker has walked in this pass, sorted; Sync thread only.
    std::vector<ComponentBase*> syncWalkedSorted;
    // Lengths of the two queues, stored under phaseLock: a worker looks here before taking the lock.
    std::atomic<std::size_t> moveQueued{0};
    std::atomic<std::size_t> syncQueued{0};
    // The move and sync workers' passes. The sync pass counts its walked entries after each walk (the
    // worker walks the queue in order, each entry once), so the sync phase knows which trees are done.
    WorkerPass movePass;
    WorkerPass syncPass;
    // The roots the drawing and the moves queue for the sync worker in the update phase wait for both to
    // end, and the later of the two wakes the worker once for all of them: counted down from 2 by the
    // end of the drawing and the end of the moves, set again by each sync phase (the drawing may end
    // before the update has begun).
    std::atomic<int> syncWakeAfter{2};
    // Rung after whatever each worker waits for: the move worker for a longer queue or fieldPassDone,
    // the sync worker for a longer queue or syncPassDone, the field worker for a root's pair bit or
    // pairPassDone; all three at shut-down.
    WorkerBell moveBell;
    WorkerBell syncBell;
    WorkerBell pairBell;
    std::vector<SnapshotEntry> snapshot; // written in sync, read by the draw side
    PairPassBoxes pairPassBoxes;         // Update thread, in the pair pass
    // Roots whose destruction has begun, and that count when the sync phase took the snapshot: while
    // the two agree every snapshot root lives, so the draw side need not read each root's cell.
    alignas(64) std::atomic<std::uint64_t> rootsReleased{0};
    std::atomic<std::uint64_t> releasesAtSnapshot{~std::uint64_t{0}};
    std::atomic<bool> syncPassDone{false};
    std::atomic<bool> pairPassDone{false};
    std::atomic<bool> fieldPassDone{false};
    std::atomic<bool> running{true};
    std::atomic<bool> syncWorkerStarted{false};
    std::atomic<std::uint32_t> fieldPasses{0};
    ThreadSignal fieldSignal; // 1 work requested, 2 done
    ThreadSignal moveSignal;
    ThreadSignal syncSignal;
    std::thread fieldWorker;
    std::thread moveWorker;
    std::thread syncWorker;
    std::mutex exitLock;
    std::condition_variable workerLeft;
    std::uint32_t workersLeft = 0; // bit per worker (field, move, sync), under exitLock
    // Walks lock every transform they refresh inside the root lock they already hold: a nested hold
    // only counts, without the lock every thread shares.
    static bool countNestedHold(const ComponentBase* root) {
        auto* held = static_cast<RootLockSlot*>(t_heldSlot);
        if (held == nullptr || held->owner.load(std::memory_order_relaxed) != root) {
            return false;
        }
        bump(held->depth, 1);
        return true;
    }
    // Under lockSlots(): the root's own slot, else this thread's last one when free, else the first
    // free one, else none.
    RootLockSlot* slotFor(const ComponentBase* root) {
        if (RootLockSlot* owned = ownedSlot(root)) {
            return owned;
        }
        int free = slotOwners[t_lastSlot] == nullptr ? t_lastSlot : -1;
        for (int i = 0; free < 0 && i < kRootLockSlots; ++i) {
            if (slotOwners[i] == nullptr) {
                free = i;
            }
        }
        if (free < 0) {
            return nullptr;
        }
        t_lastSlot = free;
        return &rootLocks[free];
    }
    // Under lockSlots(): the slot the root owns, or none.
    RootLockSlot* ownedSlot(const ComponentBase* root) {
        for (int i = 0; i < kRootLockSlots; ++i) {
            if (slotOwners[i] == root) {
                return &rootLocks[i];
            }
        }
        return nullptr;
    }
    // Under lockSlots(): one more hold on the slot for the root.
    void claim(RootLockSlot* slot, ComponentBase* root) {
        slot->owner.store(root, std::memory_order_relaxed);
        slotOwners[slot - rootLocks] = root;
        bump(slot->claims, 1);
    }
    // Under lockSlots(): one hold fewer; the last one frees the slot.
    void unclaim(RootLockSlot* slot) {
        if (bump(slot->claims, -1) < 1) {
            slot->claims.store(0, std::memory_order_relaxed);
            slot->owner.store(nullptr, std::memory_order_relaxed);
            slotOwners[slot - rootLocks] = nullptr;
            if (slotWaiters != 0) {
                slotFreed.notify_all();
            }
        }
    }
    // The slot table is held for a few loads at a time.
    std::unique_lock<std::mutex> lockSlots() const { return lockBriefly(slotLock); }
    // The waiting side of a worker's pass, once nothing more will be queued in it and its end flag is
    // set: true when the worker had nothing to walk and the pass is closed here; else the worker is
    // woken to finish it, and the caller waits for its done.
    bool closeIdlePass(WorkerPass& pass, ThreadSignal& signal, std::vector<ComponentBase*>& queue,
                       std::atomic<std::size_t>& queued, WorkerBell& bell) {
        if (pass.closeIdle(queued.load(std::memory_order_acquire))) {
            finishPass(phaseLock, queue, queued, pass, signal);
            return true;
        }
        bell.bell.ring();
        return false;
    }
    // The end of the drawing or of the moves; the later one wakes the sync worker when it has roots to
    // walk. Main thread or Update thread.
    void wakeSyncWorkerAfterBoth() {
        if (syncWakeAfter.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
            syncQueued.load(std::memory_order_acquire) > syncPass.walked()) {
            syncBell.ringIfArmed();
        }
    }
    bool hasLeft(std::uint32_t bit) {
        std::lock_guard lock(exitLock);
        return (workersLeft & bit) != 0;
    }
    Xellib::Camera defaultCamera;
};

ComponentManager::ComponentManager() : _impl(std::make_unique<Impl>()) {
    _allRoots.reserve(1000);
    _waitingRoots.reserve(200);
    _activeRoots.reserve(1000);
    _allComponents.reserve(20000);
    _impl->liveCount.reserve(20000);
    _impl->workerCount = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    _impl->pool = std::make_unique<ThreadPool>(_impl->workerCount);
    _impl->moveQueue.reserve(1000);
    _impl->syncQueue.reserve(1000);
    _impl->fieldWorker = std::thread([this] { runCollisionField(); });
    _impl->moveWorker = std::thread([this] { runObjectMove(); });
}

ComponentManager::~ComponentManager() {
    shutdown();
}

void ComponentManager::shutdown() {
    Impl& impl = *_impl;
    impl.running.store(false, std::memory_order_seq_cst);
    const std::pair<ThreadSignal*, std::thread*> workers[] = {{&impl.fieldSignal, &impl.fieldWorker},
                                                              {&impl.moveSignal, &impl.moveWorker},
                                                              {&impl.syncSignal, &impl.syncWorker}};
    for (int index = 0; index < 3; ++index) {
        const auto& [signal, worker] = workers[index];
        const std::uint32_t bit = 1u << index;
        if (!worker->joinable()) {
            continue;
        }
        // A worker finishing a pass may overwrite the wake-up word with its "done" right after it was
        // stored, so it is woken again until it has left.
        while (!impl.hasLeft(bit)) {
            signal->store(1);
            signal->notify();
            for (WorkerBell* bell : {&impl.pairBell, &impl.moveBell, &impl.syncBell}) {
                bell->bell.ring();
            }
            std::unique_lock lock(impl.exitLock);
            impl.workerLeft.wait_for(lock, std::chrono::milliseconds(1),
                                     [&] { return (impl.workersLeft & bit) != 0; });
        }
        worker->join();
    }
    impl.pool.reset();
}

ComponentManager::WorkerPasses ComponentManager::workerPasses() const {
    return {.field = _impl->fieldPasses.load(std::memory_order_relaxed),
            .move = _impl->movePass.passesTaken(),
            .sync = _impl->syncPass.passesTaken()};
}

bool ComponentManager::isRunning() const {
    return _impl->running.load(std::memory_order_acquire);
}

void ComponentManager::leaveWorker(int index) {
    std::lock_guard lock(_impl->exitLock);
    _impl->workersLeft |= 1u << index;
    _impl->workerLeft.notify_all();
}

const char* ComponentManager::getName() const {
    return "ComponentManager";
}

// ---- Frame phases ------------------------------------------------------------------------------

namespace {

thread_local ComponentBase* t_throwingComponent = nullptr;

std::string componentName(const ComponentBase* component) {
    if (component->getUserName()[0] != '\0') {
        return component->getUserName();
    }
    if (!component->getUniqueName().empty()) {
        return component->getUniqueName();
    }
    return component->getClassName();
}

// Runs one piece of a component's work under the net: a throw is the manager's to answer.
template <typename Work>
void guardedWork(ComponentManager& manager, ComponentBase* root, ComponentBase* component, const char* what,
                 Work&& work) {
    try {
        work();
    } catch (const std::exception& error) {
        manager.caughtComponentThrow(root, component, what, error.what());
    } catch (...) {
        manager.caughtComponentThrow(root, component, what, "a throw of no standard type");
    }
}

// Deactivates the roots whose components threw since the last visit. Update thread.
void takeOutThrownRoots(ComponentManager& manager, std::vector<GameObject*> roots) {
    for (GameObject* root : roots) {
        if (manager.isRegistered(root)) {
            root->setActive(false);
        }
    }
}

bool isOwnRoot(const ComponentBase* root) {
    return root->getRoot() == root;
}

// A pair-pass handler may add to the root's move meanwhile, under the root's lock. Field worker.
bool hasPendingMove(ComponentManager& manager, ComponentBase* root) {
    manager.lockObject(root);
    const Xellib::Vector4 move = root->getMove();
    manager.unlockObject(root);
    return move.x * move.x + move.y * move.y + move.z * move.z > 0.0f;
}

// How far ahead of the root being drawn the draw side fetches a root's object lines, and its record's.
constexpr std::size_t kDrawAhead = 4;
constexpr std::size_t kRecordAhead = 2;

// The first three lines of a root object: what its synchronised draw reads before its tree.
void prefetchRootLines(const ComponentBase* root) {
    const auto* object = reinterpret_cast<const char*>(root);
    for (int line = 0; line < 3; ++line) {
        __builtin_prefetch(object + 64 * line);
    }
}

// What a root's synchronised draw reads of its record: the tree serial and the pending layer lists.
void prefetchDrawRecord(const ComponentBase* root) {
    const ComponentBase::Impl& record = root->impl();
    __builtin_prefetch(&record.treeSerial);
    __builtin_prefetch(&record.pendingOwnLayers);
    __builtin_prefetch(&record.pendingSubtreeLayers);
}

bool onDrawSide() {
    Xellib::Framework* framework = Xellib::Framework::getInstance();
    return framework != nullptr && framework->currentThreadKind() == 2;
}

// Appends under the queue's lock (held by the caller) and publishes the new length; the caller wakes
// the worker once the lock is let go, so the worker does not wake into a held lock.
void pushRoot(std::vector<ComponentBase*>& queue, std::atomic<std::size_t>& queued, ComponentBase* root) {
    queue.push_back(root);
    queued.store(queue.size(), std::memory_order_release);
}

// Copies the entries appended since `from` into out (emptied first; its storage is reused); the lock
// keeps a growing list from moving under us.
void takeNew(std::recursive_mutex& lock, const std::vector<ComponentBase*>& queue, std::size_t from,
             std::vector<ComponentBase*>& out) {
    out.clear();
    const auto guard = lockBriefly(lock);
    if (from < queue.size()) {
        out.assign(queue.begin() + static_cast<std::ptrdiff_t>(from), queue.end());
    }
}

} // namespace

void noteThrowingComponent(ComponentBase* component) {
    if (t_throwingComponent == nullptr) {
        t_throwingComponent = component;
    }
}

void ComponentManager::caughtComponentThrow(ComponentBase* root, ComponentBase* component, const char* work,
                                            const char* message) {
    ComponentBase* noted = std::exchange(t_throwingComponent, nullptr);
    if (noted != nullptr && noted->getRoot() == root) {
        component = noted;
    }
    std::string line = "component \"" + componentName(component) + "\"";
    if (component != root && root != nullptr) {
        line += " of root \"" + componentName(root) + "\"";
    }
    line += std::string(" threw in its ") + work + ": " + message + "; the root is taken out";
    Xellib::DebugLog::getInstance().printError(tsd::string(line.c_str()));
    auto* object = dynamic_cast<GameObject*>(root);
    if (object == nullptr) {
        return;
    }
    std::lock_guard lock(_impl->managerLock);
    if (std::find(_impl->takenOutRoots.begin(), _impl->takenOutRoots.end(), object) ==
        _impl->takenOutRoots.end()) {
        _impl->takenOutRoots.push_back(object);
    }
}

void ComponentManager::copyActiveRoots(std::vector<GameObject*>& into) const {
    std::lock_guard lock(_impl->managerLock);
    into.assign(_activeRoots.begin(), _activeRoots.end());
}

class ComponentManager::ActiveRoots {
public:
    explicit ActiveRoots(const ComponentManager& manager) { manager.copyActiveRoots(_storage.get()); }
    const std::vector<GameObject*>& get() { return _storage.get(); }

private:
    Xellib::ThreadScratch<std::vector<GameObject*>, ActiveRoots> _storage;
};

int ComponentManager::markPhaseLocked(ComponentBase* root, std::uint32_t bits) {
    const std::uint32_t before = root->getPhaseBits();
    const std::uint32_t after = before | bits;
    root->setPhaseBits(after);
    const auto becameSet = [&](std::uint32_t both) {
        return (after & both) == both && (before & both) != both;
    };
    if (becameSet(kPhaseCollided | kPhaseField)) {
        pushRoot(_impl->moveQueue, _impl->moveQueued, root);
        return 1;
    }
    if (becameSet(kPhaseMoved | kPhaseDrawn) &&
        (root->getSubtreeFeatureBits() & ComponentBase::kSyncPhaseOnly) == 0) {
        pushRoot(_impl->syncQueue, _impl->syncQueued, root);
        return 2;
    }
    return 0;
}

void ComponentManager::markPhaseDone(ComponentBase* root, std::uint32_t bits) {
    // Bits are only added between the clears, and those happen outside the passes that mark: a word
    // that already holds every bit would not change, so the lock is not needed to see that.
    if ((root->getPhaseBits() & bits) == bits) {
        return;
    }
    markPhasesDone(&root, 1, bits);
}

void ComponentManager::markPhasesDone(ComponentBase* const* roots, std::size_t count, std::uint32_t bits,
                                      bool ring) {
    bool queued[3] = {false, false, false};
    {
        const auto lock = lockBriefly(_impl->phaseLock);
        for (std::size_t i = 0; i < count; ++i) {
            queued[markPhaseLocked(roots[i], bits)] = true;
        }
    }
    if (queued[1] && ring) {
        _impl->moveBell.ringIfArmed();
    }
    if (queued[2] && ring) {
        _impl->syncBell.ringIfArmed();
    }
    if (count != 0 && (bits & kPhaseCollided) != 0) {
        _impl->pairBell.ringIfArmed();
    }
}

// Collects the roots a pass marks with the same bits and marks them a few at a time, in one hold of
// the lock every marking thread shares; the rest when flushed or at the end of the scope. Marks made
// without ringing queue roots for a worker without waking it: whoever ends the pass wakes it once.
// The thread of its pass.
class ComponentManager::PhaseMarks {
public:
    PhaseMarks(ComponentManager& manager, std::uint32_t bits, bool ring = true)
        : _manager(manager), _bits(bits), _ring(ring) {}
    PhaseMarks(const PhaseMarks&) = delete;
    PhaseMarks& operator=(const PhaseMarks&) = delete;
    ~PhaseMarks() { flush(); }

    void add(ComponentBase* root) {
        // As in markPhaseDone: a word that already holds the bits would not change.
        if ((root->getPhaseBits() & _bits) == _bits) {
            return;
        }
        _roots[_count++] = root;
        if (_count == kBatch) {
            flush();
        }
    }
    void flush() {
        if (_count != 0) {
            _manager.markPhasesDone(_roots, _count, _bits, _ring);
            _count = 0;
        }
    }

private:
    static constexpr std::size_t kBatch = 32;
    ComponentManager& _manager;
    std::uint32_t _bits;
    bool _ring;
    ComponentBase* _roots[kBatch];
    std::size_t _count = 0;
};

void ComponentManager::startWaitingRoots() {
    std::vector<GameObject*> waiting;
    {
        std::lock_guard lock(_impl->managerLock);
        waiting = _waitingRoots;
    }
    for (GameObject* root : waiting) {
        if (!root->isStartGateOpen()) {
            continue;
        }
        const bool ready = (root->isAutoStart() && root->start()) || root->isStarted();
        if (ready) {
            std::lock_guard lock(_impl->managerLock);
            eraseFirst(_waitingRoots, root);
        }
    }
}

void ComponentManager::updateObjects(float timeStep) {
    beginProfilerMarker(kPhaseUpdate);
    const bool clearPhases = !_impl->syncWorkerStarted.load(std::memory_order_acquire);
    // A second update in one update phase (a task running an engine frame of its own) meets the sync
    // worker walking the roots the first one handed it: each tree is then updated under its lock.
    const bool workerWalking = areWorkersWalking();
    ActiveRoots activeRoots(*this);
    const std::vector<GameObject*>& roots = activeRoots.get();
    for (std::size_t i = 0; i < roots.size(); ++i) {
        // The update walk reads and writes what the move walk does: the same look-ahead serves it.
        prefetchAhead<&ComponentBase::prefetchMoveLines>(roots, i);
        GameObject* root = roots[i];
        if (isOwnRoot(root)) {
            if (clearPhases) {
                root->setPhaseBits(0);
            }
            if (workerWalking) {
                lockObject(root);
                guardedWork(*this, root, root, "update", [root, timeStep] { root->walkUpdate(timeStep); });
                unlockObject(root);
            } else {
                guardedWork(*this, root, root, "update", [root, timeStep] { root->walkUpdate(timeStep); });
            }
        }
    }
    endProfilerMarker(kPhaseUpdate);
}

void ComponentManager::update(float timeStep) {
    if (!_impl->running.load(std::memory_order_acquire)) {
        return;
    }
    flushRequests(false);
    takeOutThrownRoots(*this, takenOutRoots());
    startWaitingRoots();
    flushRequests(true);
    updateObjects(timeStep);
    takeOutThrownRoots(*this, takenOutRoots());
    flushRequests(true);
    beginProfilerMarker(kPhaseCollisionMove);
    Impl& impl = *_impl;
    impl.pairPassDone.store(false, std::memory_order_release);
    impl.fieldPassDone.store(false, std::memory_order_release);
    _workersWalking.store(true, std::memory_order_seq_cst);
    _moveWalkOpen.store(true, std::memory_order_seq_cst);
    // Released without a wake-up: the move worker is woken by the first root queued for it, the sync
    // worker once the drawing and the moves have both ended.
    impl.moveSignal.store(kSignalWork);
    impl.movePass.open();
    impl.syncSignal.store(kSignalWork);
    impl.syncPass.open();
    ActiveRoots activeRoots(*this);
    const std::vector<GameObject*>& roots = activeRoots.get();
    prepareCollisions(roots);
    // Without a field the field pass only marks the roots, which is no work to wake a thread for.
    const bool fieldWorks = getFieldObject() != nullptr;
    if (fieldWorks) {
        impl.fieldSignal.store(kSignalWork);
        impl.fieldSignal.notify();
    } else {
        PhaseMarks resolved(*this, kPhaseField);
        for (GameObject* root : roots) {
            if (isOwnRoot(root)) {
                resolved.add(root);
            }
        }
    }
    runPairPass(roots);
    impl.pairPassDone.store(true, std::memory_order_release);
    if (fieldWorks) {
        impl.pairBell.bell.ring();
        waitDone(impl.fieldSignal);
    }
    impl.fieldPassDone.store(true, std::memory_order_seq_cst);
    if (!impl.closeIdlePass(impl.movePass, impl.moveSignal, impl.moveQueue, impl.moveQueued, impl.moveBell)) {
        waitDone(impl.moveSignal);
    }
    _moveWalkOpen.store(false, std::memory_order_release);
    impl.wakeSyncWorkerAfterBoth();
    endProfilerMarker(kPhaseCollisionMove);
    runPostMoveHooks();
    if (!impl.syncWorkerStarted.load(std::memory_order_acquire)) {
        // The very first frame deletes at the end of its update; later ones in the sync phase.
        deleteQueued();
        flushRequests(true);
    } else {
        flushRequests(false);
    }
}

void ComponentManager::addPostMoveHook(const void* key, std::function<void()> hook) {
    std::lock_guard lock(_impl->postMoveLock);
    _impl->postMoveHooks.emplace_back(key, std::move(hook));
}

void ComponentManager::removePostMoveHook(const void* key) {
    std::lock_guard lock(_impl->postMoveLock);
    auto& hooks = _impl->postMoveHooks;
    for (auto& entry : hooks) {
        if (entry.first == key) {
            entry.first = nullptr; // dropped after the run that may be walking the list
        }
    }
    if (_impl->postMoveDepth == 0) {
        std::erase_if(hooks, [](const auto& entry) { return entry.first == nullptr; });
    }
}

void ComponentManager::runPostMoveHooks() {
    // Recursive: a hook may add or remove hooks (a handler deleting a component).
    std::lock_guard lock(_impl->postMoveLock);
    auto& hooks = _impl->postMoveHooks;
    ++_impl->postMoveDepth;
    const std::size_t count = hooks.size();
    for (std::size_t i = 0; i < count && i < hooks.size(); ++i) {
        if (hooks[i].first == nullptr) {
            continue;
        }
        const std::function<void()> hook = hooks[i].second;
        hook();
    }
    --_impl->postMoveDepth;
    std::erase_if(hooks, [](const auto& entry) { return entry.first == nullptr; });
}

void ComponentManager::prepareCollisions(const std::vector<GameObject*>& roots) {
    GameObject* field = getFieldObject();
    const auto prepare = [this, &roots, field](std::size_t first, std::size_t last, bool split) {
        PhaseMarks ready(*this, kPhaseCollided | kPhaseField);
        for (std::size_t i = first; i <= last && i < roots.size(); ++i) {
            GameObject* root = roots[i];
            if (!isOwnRoot(root) || root == field) {
                continue;
            }
            const std::vector<CollisionBase*>& snapshot = root->refreshCollisionSnapshot();
            for (CollisionBase* collision : snapshot) {
                guardedWork(*this, root, collision, "collision shape",
                            [collision] { collision->updateShapeTransform(); });
            }
            if (split && snapshot.empty()) {
                // Nothing to test: it may move at once.
                ready.add(root);
            }
        }
    };
    const std::size_t count = roots.size();
    if (count == 0) {
        return;
    }
    if (_impl->workerCount >= 2 && count > 10) {
        _impl->pool->enqueue([&prepare, count] { prepare(0, count / 2, true); });
        prepare(count / 2 + 1, count - 1, true);
        _impl->pool->waitIdle();
    } else {
        prepare(0, count - 1, false);
    }
}

void ComponentManager::testCollisionPair(CollisionBase* a, CollisionBase* b) {
    if (!a->isActive() || !b->isActive()) {
        return;
    }
    // Found when either mask covers the other's group; each side handles it only through its own mask.
    const bool aHandles = (a->mask & b->group) != 0;
    const bool bHandles = (b->mask & a->group) != 0;
    if (!aHandles && !bHandles) {
        return;
    }
    // The thread's two lists, kept from pair to pair: a frame's tests allocate nothing once warm.
    Xellib::ThreadScratch<PairHits, PairHits> scratch;
    Component::HitList& hitsOfA = scratch.get().ofA;
    Component::HitList& hitsOfB = scratch.get().ofB;
    hitsOfA.clear();
    hitsOfB.clear();
    if (a->checkCollision(b, &hitsOfB, &hitsOfA)) {
        // Each side's handlers note their component when they throw, for the net's line.
        const auto side = [](CollisionBase* owner, auto&& step) {
            try {
                step();
            } catch (...) {
                noteThrowingComponent(owner);
                throw;
            }
        };
        side(a, [&] { a->recordHits(hitsOfA, aHandles); });
        side(b, [&] { b->recordHits(hitsOfB, bHandles); });
        side(a, [&] { a->afterHits(hitsOfA); });
        side(b, [&] { b->afterHits(hitsOfB); });
    }
}

void ComponentManager::testPairGuarded(CollisionBase* a, CollisionBase* b) {
    const auto caught = [this, a](const char* message) {
        // The side whose step threw noted itself; a throw out of the shape test is put on the first.
        ComponentBase* thrower = t_throwingComponent != nullptr ? t_throwingComponent : a;
        caughtComponentThrow(thrower->getRoot(), thrower, "pair test", message);
    };
    try {
        testCollisionPair(a, b);
    } catch (const std::exception& error) {
        caught(error.what());
    } catch (...) {
        caught("a throw of no standard type");
    }
}

std::vector<GameObject*> ComponentManager::takenOutRoots() {
    std::lock_guard lock(_impl->managerLock);
    return std::exchange(_impl->takenOutRoots, {});
}

void ComponentManager::runPairPass(const std::vector<GameObject*>& roots) {
    GameObject* field = getFieldObject();
    const auto candidate = [field](GameObject* root) { return isOwnRoot(root) && root != field; };
    PairPassBoxes& boxes = _impl->pairPassBoxes;
    boxes.begin(roots, field);
    // A run of roots with nothing to test reaches the workers in one hand-off; before a root's tests
    // take time, the roots marked so far go to them.
    PhaseMarks collided(*this, kPhaseCollided);
    for (std::size_t i = 0; i < roots.size(); ++i) {
        GameObject* root = roots[i];
        if (!candidate(root)) {
            continue;
        }
        const std::vector<CollisionBase*>& own = root->refreshCollisionSnapshot();
        if (!own.empty()) {
            collided.flush();
            // A hit handler may change the list: its length is read again after every test.
            boxes.beforeTests();
            for (std::size_t j = 0; j < own.size(); ++j) {
                for (std::size_t k = j + 1; k < own.size(); ++k) {
                    testPairGuarded(own[j], own[k]);
                }
            }
            boxes.afterTests();
            for (std::size_t later = i + 1; later < roots.size(); ++later) {
                // Boxes apart: isNear would say no.
                if (!boxes.mayMeet(i, later)) {
                    continue;
                }
                GameObject* other = roots[later];
                if (!candidate(other)) {
                    continue;
                }
                const std::vector<CollisionBase*>& others = other->refreshCollisionSnapshot();
                if (others.empty() || !root->isNear(other)) {
                    continue;
                }
                boxes.beforeTests();
                for (std::size_t j = 0; j < own.size(); ++j) {
                    for (std::size_t k = 0; k < others.size(); ++k) {
                        testPairGuarded(own[j], others[k]);
                    }
                }
                boxes.afterTests();
            }
        }
        collided.add(root);
    }
}

void ComponentManager::runCollisionField() {
    Xellib::setCurrentThreadName("ComponentManager_CollisionField");
    Impl& impl = *_impl;
    const WorkerExit exit{*this, 0};
    while (impl.running.load(std::memory_order_acquire)) {
        impl.fieldSignal.wait(kSignalWork);
        if (!impl.running.load(std::memory_order_acquire)) {
            break;
        }
        impl.fieldPasses.fetch_add(1, std::memory_order_relaxed);
        GameObject* field = getFieldObject();
        ActiveRoots activeRoots(*this);
        const std::vector<GameObject*>& roots = activeRoots.get();
        if (field != nullptr) {
            auto* map = dynamic_cast<FieldMapObject*>(field);
            FieldCollisionBlockTop* block = map != nullptr ? map->firstCollisionBlock() : nullptr;
            for (GameObject* root : roots) {
                if (!isOwnRoot(root) || root == field) {
                    continue;
                }
                const auto paired = [&impl, root] {
                    return (root->getPhaseBits() & kPhaseCollided) != 0 ||
                           impl.pairPassDone.load(std::memory_order_acquire) ||
                           !impl.running.load(std::memory_order_acquire);
                };
                for (;;) {
                    const std::uint32_t seen = impl.pairBell.bell.read();
                    if (paired()) {
                        break;
                    }
                    impl.pairBell.waitPast(seen, paired);
                }
                const std::vector<CollisionBase*>& snapshot = root->refreshCollisionSnapshot();
                if (!snapshot.empty() && block != nullptr && hasPendingMove(*this, root)) {
                    // A hit handler may change the list: its length is read again after every test.
                    for (std::size_t i = 0; i < snapshot.size(); ++i) {
                        CollisionBase* collision = snapshot[i];
                        if (i == 0 || collision->group != snapshot[i - 1]->group) {
                            block->selectCandidates(collision);
                        }
                        guardedWork(*this, root, collision, "field collision",
                                    [block, collision] { testCollisionPair(block, collision); });
                    }
                }
                markPhaseDone(root, kPhaseField);
            }
            if (block != nullptr) {
                // Later half-line tests through the top see every active block.
                block->selectCandidates(nullptr);
            }
        } else {
            for (GameObject* root : roots) {
                if (isOwnRoot(root)) {
                    markPhaseDone(root, kPhaseField);
                }
            }
        }
        impl.fieldSignal.store(kSignalDone);
        impl.fieldSignal.notify();
    }
}

namespace {

// A worker between passes: sleeps until its pass is open with something for it (ready), then takes it.
// False when the manager stops.
template <typename Ready>
bool awaitPass(WorkerBell& bell, WorkerPass& pass, const std::atomic<bool>& running, Ready ready) {
    const auto found = [&] {
        return !running.load(std::memory_order_acquire) || (pass.state() == WorkerPass::Open && ready());
    };
    for (;;) {
        const std::uint32_t seen = bell.bell.read();
        if (!running.load(std::memory_order_acquire)) {
            return false;
        }
        if (found() && pass.take()) {
            return true;
        }
        bell.waitPast(seen, found);
    }
}

// A worker's pass: walks each root appended to the queue, in order, until a pass that began with `last`
// set (or the manager stops), then ends the pass. While every queued root is walked the worker rests,
// and the thread waiting for the pass may end it meanwhile: false when it did, and the queue is no
// longer the worker's. The queue is read under its lock: appends may move it.
template <typename Walk, typename Ahead>
bool drainQueue(std::recursive_mutex& lock, std::vector<ComponentBase*>& queue,
                std::atomic<std::size_t>& queued, WorkerBell& bell, WorkerPass& pass, ThreadSignal& signal,
                const std::atomic<bool>& last, const std::atomic<bool>& running,
                std::vector<ComponentBase*>& fresh, Walk walk, Ahead ahead) {
    std::size_t done = 0;
    for (;;) {
        const std::uint32_t seen = bell.bell.read();
        const bool final = last.load(std::memory_order_acquire);
        // Polling the published length keeps the waiting worker off the lock the phases append under.
        fresh.clear();
        if (queued.load(std::memory_order_acquire) > done) {
            takeNew(lock, queue, done, fresh);
        }
        if (fresh.empty()) {
            if (final || !running.load(std::memory_order_acquire)) {
                break;
            }
            const bool mine = pass.rest(bell, seen, [&] {
                return queued.load(std::memory_order_acquire) > done ||
                       last.load(std::memory_order_acquire) || !running.load(std::memory_order_acquire);
            });
            if (!mine) {
                return false;
            }
            continue;
        }
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            ahead(fresh, i);
            walk(fresh[i]);
        }
        done += fresh.size();
        pass.setWalked(done);
        if (final) {
            break;
        }
    }
    finishPass(lock, queue, queued, pass, signal);
    signal.notify();
    return true;
}

} // namespace

void ComponentManager::runObjectMove() {
    Xellib::setCurrentThreadName("ComponentManager_ObjectMove");
    Impl& impl = *_impl;
    const WorkerExit exit{*this, 1};
    std::vector<ComponentBase*> batch; // kept across passes, so a pass allocates nothing
    // Moved roots are marked a few at a time, and always before the worker looks for more.
    PhaseMarks moved(*this, kPhaseMoved, false);
    const auto ready = [&impl] {
        return impl.moveQueued.load(std::memory_order_acquire) > 0 ||
               impl.fieldPassDone.load(std::memory_order_acquire);
    };
    while (awaitPass(impl.moveBell, impl.movePass, impl.running, ready)) {
        drainQueue(
            impl.phaseLock, impl.moveQueue, impl.moveQueued, impl.moveBell, impl.movePass, impl.moveSignal,
            impl.fieldPassDone, impl.running, batch,
            [this, &batch, &moved](ComponentBase* root) {
                guardedWork(*this, root, root, "move", [root] { root->walkMove(); });
                moved.add(root);
                if (root == batch.back()) {
                    moved.flush();
                }
            },
            prefetchAhead<&ComponentBase::prefetchMoveLines>);
    }
}

void ComponentManager::runObjectSync() {
    Xellib::setCurrentThreadName("ComponentManager_ObjectSync");
    Impl& impl = *_impl;
    const WorkerExit exit{*this, 2};
    std::vector<ComponentBase*> batch; // kept across passes, so a pass allocates nothing
    const auto ready = [&impl] {
        return impl.syncQueued.load(std::memory_order_acquire) > 0 ||
               impl.syncPassDone.load(std::memory_order_acquire);
    };
    while (awaitPass(impl.syncBell, impl.syncPass, impl.running, ready)) {
        std::size_t walked = 0;
        drainQueue(
            impl.phaseLock, impl.syncQueue, impl.syncQueued, impl.syncBell, impl.syncPass, impl.syncSignal,
            impl.syncPassDone, impl.running, batch,
            [this, &impl, &walked](ComponentBase* root) {
                guardedWork(*this, root, root, "sync", [root] { root->walkSync(); });
                // After the walk let go of the root: the sync phase may read its tree without it.
                impl.syncPass.setWalked(++walked);
            },
            // No look-ahead: measured, it earned less than it read.
            [](const std::vector<ComponentBase*>&, std::size_t) {});
    }
}

void ComponentManager::sync() {
    Impl& impl = *_impl;
    if (!impl.running.load(std::memory_order_acquire)) {
        return;
    }
    if (!impl.syncWorkerStarted.load(std::memory_order_acquire)) {
        impl.syncWorker = std::thread([this] { runObjectSync(); });
        impl.syncWorkerStarted.store(true, std::memory_order_release);
    }
    // An update releases the worker every frame; a frame without one (the engine's task suspended)
    // is released here, so the wait below is for a walk of this frame's queue.
    if (impl.syncSignal.load() != kSignalWork) {
        _workersWalking.store(true, std::memory_order_seq_cst);
        impl.syncSignal.store(kSignalWork);
        impl.syncPass.open();
    }
    // Before the roots are copied: a root whose destruction begins after this no longer counts as live.
    impl.releasesAtSnapshot.store(impl.rootsReleased.load(std::memory_order_acquire),
                                  std::memory_order_relaxed);
    ActiveRoots activeRoots(*this);
    const std::vector<GameObject*>& roots = activeRoots.get();
    impl.snapshot.resize(roots.size());
    std::size_t appended = 0;
    {
        // Every root not yet queued is appended in one hold of the lock the workers and the draw side
        // append under. Active roots are distinct, so only the entries queued before this pass need looking
        // up: a sorted copy kept between frames allocates nothing once it has grown.
        std::lock_guard lock(impl.phaseLock);
        appended = impl.syncQueue.size();
        std::vector<ComponentBase*>& queued = impl.syncQueueSorted;
        queued.assign(impl.syncQueue.begin(), impl.syncQueue.end());
        std::sort(queued.begin(), queued.end());
        // The worker walked these already; it walks no entry twice and none of the roots appended below
        // is among them, so it will not come back to their trees in this pass.
        const std::size_t walked = std::min(impl.syncPass.walked(), impl.syncQueue.size());
        std::vector<ComponentBase*>& done = impl.syncWalkedSorted;
        done.assign(impl.syncQueue.begin(), impl.syncQueue.begin() + static_cast<std::ptrdiff_t>(walked));
        std::sort(done.begin(), done.end());
        for (GameObject* root : roots) {
            if (isOwnRoot(root) && !std::binary_search(queued.begin(), queued.end(), root)) {
                pushRoot(impl.syncQueue, impl.syncQueued, root);
            }
        }
        appended = impl.syncQueue.size() - appended;
    }
    if (appended != 0) {
        impl.syncBell.ringIfArmed();
    }
    std::vector<std::size_t> busy;
    for (std::size_t k = 0; k < roots.size(); ++k) {
        GameObject* root = roots[k];
        root->setPhaseBits(0);
        // The sync worker may be walking this tree: its lock keeps the layer lists still. A tree it
        // holds now is copied after the others rather than waited for, as the worker walks the queue
        // in the same order. A tree it is done with needs no lock.
        const std::vector<ComponentBase*>& done = impl.syncWalkedSorted;
        if (std::binary_search(done.begin(), done.end(), root)) {
            snapshotRoot(k, root);
        } else if (tryLockObject(root)) {
            snapshotRoot(k, root);
            unlockObject(root);
        } else {
            busy.push_back(k);
        }
    }
    for (std::size_t k : busy) {
        lockObject(roots[k]);
        snapshotRoot(k, roots[k]);
        unlockObject(roots[k]);
    }
    impl.syncPassDone.store(true, std::memory_order_seq_cst);
    const bool workerDone =
        impl.closeIdlePass(impl.syncPass, impl.syncSignal, impl.syncQueue, impl.syncQueued, impl.syncBell);
    {
        std::lock_guard lock(impl.cameraLock);
        for (Impl::LayerCamera& entry : impl.layerCameras) {
            if (entry.camera == nullptr) {
                continue;
            }
            if (entry.synced == nullptr) {
                entry.synced = std::make_unique<Xellib::Camera>(*entry.camera);
            } else {
                *entry.synced = *entry.camera;
            }
        }
    }
    if (!workerDone) {
        waitDone(impl.syncSignal);
    }
    // A switch changed after the worker walked its tree: the draw would show the walk's half of the
    // update. Walked again now that the update has ended.
    if (ComponentBase::takeSwitchesMoved()) {
        for (GameObject* root : roots) {
            if (isOwnRoot(root) && root->haveSwitchesMoved()) {
                root->walkSync();
            }
        }
    }
    // Back to neither: the next sync's wait may not take this frame's done for its own.
    impl.syncSignal.store(kSignalIdle);
    _workersWalking.store(false, std::memory_order_release);
    deleteQueued();
    if (EffectManager* effects = Xellib::Singleton<EffectManager>::peek()) {
        effects->releaseRetired();
    }
    // Packs, documents, models and textures let go in the update beside the last draw.
    Xellib::releaseRetiredAtSync();
    flushRequests(true);
    impl.syncPassDone.store(false, std::memory_order_release);
    impl.syncWakeAfter.store(2, std::memory_order_seq_cst);
}

void ComponentManager::snapshotRoot(std::size_t index, GameObject* root) {
    ComponentBase::Impl& record = root->impl();
    {
        std::lock_guard pending(ComponentBase::pendingLayersLock());
        record.pendingOwnLayers = record.syncVariable.ownLayers;
        // From the same live lists as the entry's layers below, not from the subtree snapshot: a layer
        // that joined after the root's last sync walk would be drawn without being pending, so the root
        // would reach the sync worker, whose walk rewrites the snapshots, before that layer is drawn.
        record.pendingSubtreeLayers = record.subtreeLayers;
        root->notePendingLayers();
    }
    Impl::SnapshotEntry& entry = _impl->snapshot[index];
    // Last frame's reference to the same component stands (the entry keeps its cell's block, so no
    // other component can have it): taking it again would only count the block's weak references up
    // and down, two atomic writes to a line the draw side reads.
    const std::weak_ptr<ComponentBase*>& kept = entry.root.cell;
    const std::shared_ptr<ComponentBase*>& cell = record.selfCell;
    if (entry.root.raw != root || kept.owner_before(cell) || cell.owner_before(kept)) {
        entry.root = makeWeakComponent(root);
    }
    root->fillDrawLayers(entry.layers, useSyncedValues());
    entry.ownRoot = isOwnRoot(root);
}

ComponentBase* ComponentManager::liveSnapshotRoot(std::size_t index) const {
    const WeakComponentRef& root = _impl->snapshot[index].root;
    if (_impl->rootsReleased.load(std::memory_order_acquire) ==
        _impl->releasesAtSnapshot.load(std::memory_order_relaxed)) {
        return root.raw;
    }
    // What getWeakComponent answers (the cell holds the root's address until its destructor frees
    // the cell), without taking and dropping a share of the cell.
    return root.cell.expired() ? nullptr : root.raw;
}

void ComponentManager::drawWithCamera(Xellib::Camera* camera, int layer) {
    runCallbacks(layer, false, camera);
    if (onDrawSide()) {
        // The sync worker is woken for the drawn roots once the drawing and the moves have ended.
        PhaseMarks drawn(*this, kPhaseDrawn, false);
        const std::vector<Impl::SnapshotEntry>& snapshot = _impl->snapshot;
        for (std::size_t i = 0; i < snapshot.size(); ++i) {
            const Impl::SnapshotEntry& entry = snapshot[i];
            if (std::find(entry.layers.begin(), entry.layers.end(), layer) == entry.layers.end()) {
                continue;
            }
            // The lines a root's draw starts from, a few roots ahead; by address only, as that root
            // may have gone since the snapshot.
            if (i + kDrawAhead < snapshot.size()) {
                prefetchRootLines(snapshot[i + kDrawAhead].root.raw);
            }
            if (i + kRecordAhead < snapshot.size()) {
                if (const ComponentBase* ahead = liveSnapshotRoot(i + kRecordAhead)) {
                    prefetchDrawRecord(ahead);
                }
            }
            ComponentBase* root = liveSnapshotRoot(i);
            if (root == nullptr || !entry.ownRoot) {
                continue;
            }
            root->walkDraw(camera, layer, true);
            if (!root->hasPendingLayers()) {
                drawn.add(root);
            }
        }
    } else {
        ActiveRoots activeRoots(*this);
        for (GameObject* root : activeRoots.get()) {
            if (isOwnRoot(root)) {
                root->walkDraw(camera, layer, false);
            }
        }
    }
    runCallbacks(layer, true, camera);
}

void ComponentManager::draw(int layer) {
    if (layer == -1) {
        Xellib::ThreadScratch<std::vector<int>, ComponentManager> scratch;
        std::vector<int>& layers = scratch.get();
        {
            std::lock_guard lock(_impl->managerLock);
            layers.assign(_impl->drawLayers.begin(), _impl->drawLayers.end());
        }
        for (int each : layers) {
            if (each != -1) {
                draw(each);
            }
        }
        _impl->drawnThisFrame = true;
        endDraw();
        return;
    }
    _inDraw.store(true, std::memory_order_release);
    Component::DirectionalLightComponent* light = layer == 0 ? getDirectionalLight() : nullptr;
    if (light != nullptr) {
        light->beginShadowPass();
    }
    bool drawn = false;
    {
        std::unique_lock lock(_impl->cameraLock);
        if (layer >= 0 && static_cast<std::size_t>(layer) < _impl->layerCameras.size()) {
            if (Xellib::Camera* camera = getLayerCamera(layer)) {
                drawWithCamera(camera, layer);
                drawn = true;
            }
        }
    }
    if (!drawn) {
        drawWithCamera(&_impl->defaultCamera, layer);
    }
    if (light != nullptr) {
        light->endShadowPass();
    }
    _impl->drawnThisFrame = true;
    _inDraw.store(false, std::memory_order_release);
}

void ComponentManager::endDraw() {
    Impl& impl = *_impl;
    if (impl.drawnThisFrame && onDrawSide()) {
        // Also roots drawn in no layer, so that they can be synchronised early next frame.
        PhaseMarks drawn(*this, kPhaseDrawn, false);
        for (std::size_t i = 0; i < impl.snapshot.size(); ++i) {
            ComponentBase* root = liveSnapshotRoot(i);
            if (root != nullptr && _impl->snapshot[i].ownRoot) {
                drawn.add(root);
            }
        }
    }
    impl.drawnThisFrame = false;
    impl.wakeSyncWorkerAfterBoth();
}

// ---- Registration ------------------------------------------------------------------------------

void ComponentManager::registerObject(GameObject* root) {
    std::lock_guard lock(_impl->managerLock);
    _allRoots.push_back(root);
    _waitingRoots.push_back(root);
}

void ComponentManager::registerComponent(ComponentBase* component) {
    std::lock_guard lock(_impl->managerLock);
    _allComponents.push_back(component);
    ++_impl->liveCount[component];
    component->impl().serial = _impl->nextSerial++;
}

void ComponentManager::requestActive(GameObject* root, bool add) {
    std::lock_guard lock(_impl->managerLock);
    _impl->activeRequests.emplace_back(root, add);
}

void ComponentManager::releaseObject(GameObject* root) {
    _impl->rootsReleased.fetch_add(1, std::memory_order_acq_rel);
    if (EngineMemory* memory = getEngineMemory()) {
        memory->freeOwner(root);
    }
    std::lock_guard lock(_impl->managerLock);
    _impl->removedRoots.push_back({root, false});
    std::erase(_impl->takenOutRoots, root);
    // A pending activation would put the destroyed root back among the active roots.
    std::erase_if(_impl->activeRequests, [root](const auto& request) { return request.first == root; });
}

void ComponentManager::unregisterComponent(ComponentBase* component) {
    // Its address may hold another component next.
    forgetRootLock(component);
    if (EngineMemory* memory = getEngineMemory()) {
        memory->freeOwner(component);
    }
    std::lock_guard lock(_impl->managerLock);
    auto live = _impl->liveCount.find(component);
    if (live == _impl->liveCount.end()) {
        return;
    }
    if (--live->second <= 0) {
        _impl->liveCount.erase(live);
    }
    _impl->removedComponents.push_back(component);
    if (_impl->queued.erase(component) != 0) {
        eraseFirst(_impl->deletionQueue, component);
    }
    auto deleting = _impl->deletingIndex.find(component);
    if (deleting != _impl->deletingIndex.end()) {
        _impl->deletingList[deleting->second] = nullptr;
        _impl->deletingIndex.erase(deleting);
    }
}

void ComponentManager::setDeleteWithParent(ComponentBase* component, int deleteWithParent) {
    component->impl().deleteWithParent = static_cast<std::uint8_t>(deleteWithParent);
}

void ComponentManager::flushRequests(bool withActive) {
    std::lock_guard lock(_impl->managerLock);
    flushLocked(withActive);
}

void ComponentManager::flushLocked(bool withActive) {
    for (Impl::RemovedRoot& removed : _impl->removedRoots) {
        if (_impl->fieldObject == removed.root) {
            _impl->fieldObject = nullptr;
        }
        if (!removed.takenOut) {
            eraseFirst(_allRoots, removed.root);
            eraseFirst(_waitingRoots, removed.root);
            removed.takenOut = true;
        }
        if (withActive) {
            eraseFirst(_activeRoots, removed.root);
        }
    }
    if (withActive) {
        _impl->removedRoots.clear();
    }
    if (!_impl->removedComponents.empty()) {
        // One pass erasing the first occurrence of each removed pointer (an address may be reused):
        // the removals sorted, each taken once, in lists kept from one flush to the next.
        std::vector<ComponentBase*>& removed = _impl->removedComponents;
        std::vector<std::uint8_t>& taken = _impl->removedTaken;
        std::sort(removed.begin(), removed.end());
        taken.assign(removed.size(), 0);
        std::erase_if(_allComponents, [&removed, &taken](ComponentBase* component) {
            auto it = std::lower_bound(removed.begin(), removed.end(), component);
            for (; it != removed.end() && *it == component; ++it) {
                std::uint8_t& done = taken[static_cast<std::size_t>(it - removed.begin())];
                if (done == 0) {
                    done = 1;
                    return true;
                }
            }
            return false;
        });
        removed.clear();
    }
    if (withActive) {
        for (const auto& [root, add] : _impl->activeRequests) {
            if (add) {
                if (!contains(_activeRoots, root)) {
                    _activeRoots.push_back(root);
                }
            } else {
                eraseFirst(_activeRoots, root);
            }
        }
        _impl->activeRequests.clear();
    }
}

// ---- Deferred deletion -------------------------------------------------------------------------

bool ComponentManager::isDeleted(ComponentBase* component) const {
    std::lock_guard lock(_impl->managerLock);
    return _allComponents.empty() || _impl->liveCount.find(component) == _impl->liveCount.end() ||
           _impl->queued.count(component) != 0 || _impl->deletingIndex.count(component) != 0;
}

bool ComponentManager::isRegistered(ComponentBase* component) const {
    std::lock_guard lock(_impl->managerLock);
    return _impl->liveCount.find(component) != _impl->liveCount.end();
}

bool ComponentManager::deleteComponent(ComponentBase* component) {
    {
        std::lock_guard lock(_impl->managerLock);
        if (isDeleted(component)) {
            return true;
        }
    }
    // Outside the manager's lock, whose holders take no other lock, and under the tree's: the sync
    // worker may be walking the tree, and deactivating takes the synchronised variables' lock too.
    ComponentBase* root = component->getRoot();
    lockObject(root);
    component->setActive(false);
    component->impl().dying = true;
    unlockObject(root);
    std::lock_guard lock(_impl->managerLock);
    if (isDeleted(component)) {
        return true; // queued meanwhile by another thread
    }
    _impl->deletionQueue.push_back(component);
    _impl->queued.insert(component);
    return true;
}

void ComponentManager::deleteQueued() {
    {
        std::lock_guard lock(_impl->managerLock);
        // A deletion point reached from one of the destructors below leaves its queue to the next one.
        if (_impl->deletionQueue.empty() || !_impl->deletingList.empty()) {
            return;
        }
        // Components queued while these are destroyed wait for the next deletion point.
        _impl->deletingList.swap(_impl->deletionQueue);
        _impl->queued.clear();
        for (std::size_t i = 0; i < _impl->deletingList.size(); ++i) {
            _impl->deletingIndex[_impl->deletingList[i]] = i;
        }
    }
    // The destructors run outside the manager's lock: they release resources under the locks of the
    // resource database, the arenas and the data bases, which a loader or a cutscene holds while it
    // registers components here. Each entry is read under the lock, as a destructor sets the entries
    // of the children it deletes itself to none (unregisterComponent).
    for (std::size_t i = 0;; ++i) {
        ComponentBase* component = nullptr;
        {
            std::lock_guard lock(_impl->managerLock);
            if (i >= _impl->deletingList.size()) {
                break;
            }
            component = _impl->deletingList[i];
        }
        delete component;
    }
    std::lock_guard lock(_impl->managerLock);
    _impl->deletingList.clear();
    _impl->deletingIndex.clear();
}

// ---- Root locks --------------------------------------------------------------------------------

void ComponentManager::lockObject(ComponentBase* root) {
    if (Impl::countNestedHold(root)) {
        return;
    }
    Impl::RootLockSlot* slot = nullptr;
    {
        auto lock = _impl->lockSlots();
        for (;;) {
            slot = _impl->slotFor(root);
            if (slot != nullptr) {
                _impl->claim(slot, root);
                break;
            }
            // Eight other roots hold every slot: wait for one to be freed rather than run unlocked.
            ++_impl->slotWaiters;
            _impl->slotFreed.wait(lock);
            --_impl->slotWaiters;
        }
    }
    beforeRootLock(root);
    lockSlotMutex(slot->mutex);
    afterRootLock(root);
    bump(slot->depth, 1);
    bump(slot->locks, 1);
    t_heldSlot = slot;
}

bool ComponentManager::tryLockObject(ComponentBase* root) {
    if (Impl::countNestedHold(root)) {
        return true;
    }
    // Under slotLock no holder can let go, so a slot owned by the root is either free to take or busy.
    const auto lock = _impl->lockSlots();
    Impl::RootLockSlot* slot = _impl->slotFor(root);
    if (slot == nullptr || !slot->mutex.try_lock()) {
        return false;
    }
    afterRootLock(root, true);
    _impl->claim(slot, root);
    bump(slot->depth, 1);
    bump(slot->locks, 1);
    t_heldSlot = slot;
    return true;
}

void ComponentManager::unlockObject(ComponentBase* root) {
    // A hold that only counted goes first; the mutex is let go once per time it was locked, whichever
    // order the holds of several roots were taken and released in.
    auto* held = static_cast<Impl::RootLockSlot*>(t_heldSlot);
    if (held != nullptr && held->owner.load(std::memory_order_relaxed) != root) {
        held = nullptr;
    }
    if (held != nullptr &&
        held->depth.load(std::memory_order_relaxed) > held->locks.load(std::memory_order_relaxed)) {
        bump(held->depth, -1);
        return;
    }
    const auto lock = _impl->lockSlots();
    Impl::RootLockSlot* slot = held != nullptr ? held : _impl->ownedSlot(root);
    if (slot == nullptr) {
        assertReport("false", kPath, 788);
        return;
    }
    // The caller holds the mutex, so depth and locks are its own.
    if (slot->depth.load(std::memory_order_relaxed) > slot->locks.load(std::memory_order_relaxed)) {
        bump(slot->depth, -1);
        return;
    }
    bump(slot->locks, -1);
    if (bump(slot->depth, -1) <= 0) {
        slot->depth.store(0, std::memory_order_relaxed);
        slot->locks.store(0, std::memory_order_relaxed);
        if (t_heldSlot == slot) {
            t_heldSlot = nullptr;
        }
    }
    beforeRootUnlock(root);
    slot->mutex.unlock();
    afterRootUnlock(root);
    _impl->unclaim(slot);
}

bool ComponentManager::holdsObject(const ComponentBase* root) const {
    const auto* held = static_cast<const Impl::RootLockSlot*>(t_heldSlot);
    return held != nullptr && held->owner.load(std::memory_order_relaxed) == root;
}

int ComponentManager::rootLockUseCount(ComponentBase* root) const {
    const auto lock = _impl->lockSlots();
    const Impl::RootLockSlot* slot = _impl->ownedSlot(root);
    if (slot == nullptr) {
        return 0;
    }
    return slot->claims.load(std::memory_order_relaxed) + slot->depth.load(std::memory_order_relaxed) -
           slot->locks.load(std::memory_order_relaxed);
}

std::unique_lock<std::recursive_mutex> ComponentManager::lockRegistry() const {
    return std::unique_lock<std::recursive_mutex>(_impl->managerLock);
}

// ---- Queries -----------------------------------------------------------------------------------

std::vector<ComponentBase*> ComponentManager::getComponents(const char* className) {
    const std::uint32_t hash = className == nullptr ? 0u : Xellib::hashName(className);
    static const std::uint32_t kGameObjectHash = Xellib::hashName("GameObject");
    static const std::uint32_t kComponentBaseHash = Xellib::hashName("ComponentBase");
    std::lock_guard lock(_impl->managerLock);
    flushLocked(false);
    std::vector<ComponentBase*> result;
    for (ComponentBase* component : _allComponents) {
        if (!component->hasClassHash(hash)) {
            continue;
        }
        // A game object class: only roots can match, so scan the roots instead.
        if (result.empty() && hash != kComponentBaseHash && component->hasClassHash(kGameObjectHash)) {
            for (GameObject* root : _allRoots) {
                if (root->hasClassHash(hash)) {
                    result.push_back(root);
                }
            }
            return result;
        }
        result.push_back(component);
    }
    return result;
}

std::vector<ComponentBase*> ComponentManager::getAllComponents() {
    std::lock_guard lock(_impl->managerLock);
    flushLocked(false);
    return _allComponents;
}

std::vector<GameObject*> ComponentManager::getAllRoots() {
    std::lock_guard lock(_impl->managerLock);
    flushLocked(false);
    return _allRoots;
}

std::vector<GameObject*> ComponentManager::getWaitingRoots() {
    std::lock_guard lock(_impl->managerLock);
    flushLocked(false);
    return _waitingRoots;
}

std::vector<GameObject*> ComponentManager::getActiveRoots() {
    std::lock_guard lock(_impl->managerLock);
    flushLocked(false);
    return _activeRoots;
}

ComponentBase* ComponentManager::findUniqueName(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return nullptr;
    }
    const std::uint32_t hash = Xellib::hashName(name);
    std::lock_guard lock(_impl->managerLock);
    flushLocked(false);
    for (ComponentBase* component : _allComponents) {
        if (component->getUniqueNameHash() == hash) {
            return component;
        }
    }
    return nullptr;
}

namespace {

template <typename Predicate>
std::vector<ComponentBase*> collect(const std::vector<ComponentBase*>& components, Predicate predicate) {
    std::vector<ComponentBase*> result;
    for (ComponentBase* component : components) {
        if (predicate(component)) {
            result.push_back(component);
        }
    }
    return result;
}

} // namespace

std::vector<ComponentBase*> ComponentManager::searchUserName(const char* text) {
    const std::string needle = text == nullptr ? std::string() : std::string(text);
    std::lock_guard lock(_impl->managerLock);
    flushLocked(false);
    return collect(_allComponents, [&needle](ComponentBase* c) {
        return std::strstr(c->getUserName(), needle.c_str()) != nullptr;
    });
}

std::vector<ComponentBase*> ComponentManager::getAmbienceComponents() {
    static const std::uint32_t kAmbience = Xellib::hashName("ambience");
    std::lock_guard lock(_impl->managerLock);
    flushLocked(false);
    return collect(_allComponents, [](ComponentBase* c) { return c->getUserNameHash() == kAmbience; });
}

std::vector<ComponentBase*> ComponentManager::getGroupPauseComponents() {
    std::lock_guard lock(_impl->managerLock);
    flushLocked(false);
    return collect(_allComponents, [](ComponentBase* c) { return (c->getPauseGroupBits() & 2u) != 0; });
}

std::vector<ComponentBase*> ComponentManager::getCameras() {
    std::vector<ComponentBase*> cameras = getComponents("Camera");
    std::erase_if(cameras, [](ComponentBase* c) { return dynamic_cast<Component::Camera*>(c) == nullptr; });
    return cameras;
}

ComponentBase* ComponentManager::getMainCameraComponent() {
    Xellib::Camera* main = nullptr;
    {
        std::lock_guard lock(_impl->cameraLock);
        if (_impl->layerCameras.size() > 1) {
            main = _impl->layerCameras[1].camera;
        }
    }
    if (main == nullptr) {
        return nullptr;
    }
    for (ComponentBase* c : getCameras()) {
        if (&static_cast<Component::Camera*>(c)->getCamera() == main) {
            return c;
        }
    }
    return nullptr;
}

// ---- Layer cameras and draw callbacks ----------------------------------------------------------

void ComponentManager::setLayerCamera(Xellib::Camera* camera, int layer, bool paired) {
    if (layer < 0) {
        return;
    }
    std::lock_guard lock(_impl->cameraLock);
    if (static_cast<std::size_t>(layer) >= _impl->layerCameras.size()) {
        _impl->layerCameras.resize(static_cast<std::size_t>(layer) + 1);
    }
    _impl->layerCameras[static_cast<std::size_t>(layer)].camera = camera;
    if (paired && (layer == 1 || layer == 3)) {
        setLayerCamera(camera, layer + 1, false);
    }
}

bool ComponentManager::removeLayerCamera(Xellib::Camera* camera, int layer, bool paired) {
    std::lock_guard lock(_impl->cameraLock);
    if (layer == -1) {
        bool any = false;
        for (Impl::LayerCamera& entry : _impl->layerCameras) {
            if (entry.camera == camera) {
                entry.camera = nullptr;
                any = true;
            }
        }
        return any;
    }
    if (layer < 0 || static_cast<std::size_t>(layer) >= _impl->layerCameras.size()) {
        return false;
    }
    Impl::LayerCamera& entry = _impl->layerCameras[static_cast<std::size_t>(layer)];
    const bool removed = entry.camera == camera;
    if (removed) {
        entry.camera = nullptr;
    }
    if (paired && (layer == 1 || layer == 3)) {
        removeLayerCamera(camera, layer + 1, false);
    }
    return removed;
}

void ComponentManager::clearLayerCamera(int layer) {
    std::lock_guard lock(_impl->cameraLock);
    if (layer == -1) {
        _impl->layerCameras.clear();
        return;
    }
    if (layer >= 0 && static_cast<std::size_t>(layer) < _impl->layerCameras.size()) {
        _impl->layerCameras[static_cast<std::size_t>(layer)].camera = nullptr;
    }
}

Xellib::Camera* ComponentManager::getLayerCamera(int layer) {
    std::lock_guard lock(_impl->cameraLock);
    if (layer < 0 || static_cast<std::size_t>(layer) >= _impl->layerCameras.size()) {
        return nullptr;
    }
    const Impl::LayerCamera& entry = _impl->layerCameras[static_cast<std::size_t>(layer)];
    Xellib::Framework* framework = Xellib::Framework::getInstance();
    if (framework != nullptr && framework->currentThreadKind() == 2 && entry.synced != nullptr) {
        return entry.synced.get();
    }
    return entry.camera;
}

namespace {

void addCallback(std::vector<std::vector<std::pair<void*, ComponentManager::DrawCallback>>>& table,
                 ComponentManager::DrawCallback function, int layer, void* data) {
    if (layer < 0) {
        return;
    }
    if (static_cast<std::size_t>(layer) >= table.size()) {
        table.resize(static_cast<std::size_t>(layer) + 1);
    }
    table[static_cast<std::size_t>(layer)].emplace_back(data, function);
}

void removeCallback(std::vector<std::vector<std::pair<void*, ComponentManager::DrawCallback>>>& table,
                    ComponentManager::DrawCallback function, int layer, void* data) {
    if (layer < 0 || static_cast<std::size_t>(layer) >= table.size()) {
        return;
    }
    std::erase_if(table[static_cast<std::size_t>(layer)],
                  [&](const auto& entry) { return entry.first == data && entry.second == function; });
}

} // namespace

void ComponentManager::addDrawCallback(DrawCallback function, int layer, void* data) {
    std::lock_guard lock(_impl->cameraLock);
    addCallback(_impl->beforeDraw, function, layer, data);
}

void ComponentManager::removeDrawCallback(DrawCallback function, int layer, void* data) {
    std::lock_guard lock(_impl->cameraLock);
    removeCallback(_impl->beforeDraw, function, layer, data);
}

void ComponentManager::addEffectDraw(int layer, void* data) {
    std::lock_guard lock(_impl->cameraLock);
    addCallback(_impl->afterDraw, &EffectManager::drawLayer, layer, data);
}

void ComponentManager::removeEffectDraw(int layer, void* data) {
    std::lock_guard lock(_impl->cameraLock);
    removeCallback(_impl->afterDraw, &EffectManager::drawLayer, layer, data);
}

void ComponentManager::runDrawCallbacks(int layer, bool after) {
    Xellib::Camera* camera = nullptr;
    {
        // Callbacks run without the lock: they may create singletons, whose own lock a thread making
        // the effect manager (which registers callbacks) already holds.
        std::lock_guard lock(_impl->cameraLock);
        camera = getLayerCamera(layer);
    }
    runCallbacks(layer, after, camera);
}

void ComponentManager::runCallbacks(int layer, bool after, Xellib::Camera* camera) {
    // A callback may add or remove callbacks of its layer, and the update thread registers them while
    // frames are drawn: walk a copy taken under the lock.
    Xellib::ThreadScratch<std::vector<std::pair<void*, DrawCallback>>, DrawCallback> scratch;
    std::vector<std::pair<void*, DrawCallback>>& entries = scratch.get();
    {
        std::lock_guard lock(_impl->cameraLock);
        const auto& table = after ? _impl->afterDraw : _impl->beforeDraw;
        if (layer < 0 || static_cast<std::size_t>(layer) >= table.size()) {
            return;
        }
        const auto& registered = table[static_cast<std::size_t>(layer)];
        entries.assign(registered.begin(), registered.end());
    }
    for (const auto& [data, function] : entries) {
        function(camera, data);
    }
}

// ---- Light, layers, field ------------------------------------------------------------------------

void ComponentManager::setDirectionalLight(Component::DirectionalLightComponent* light) {
    std::lock_guard lock(_impl->managerLock);
    std::vector<int>& layers = _impl->drawLayers;
    if (_impl->directionalLight != nullptr) {
        _impl->directionalLight = nullptr;
        for (auto it = layers.begin(); it != layers.end(); ++it) {
            if (*it == 0) {
                layers.erase(it);
                break;
            }
        }
    }
    if (light != nullptr) {
        _impl->directionalLight = light;
        if (std::find(layers.begin(), layers.end(), 0) == layers.end()) {
            layers.insert(layers.begin(), 0);
        }
    }
}

Component::DirectionalLightComponent* ComponentManager::getDirectionalLight() const {
    std::lock_guard lock(_impl->managerLock);
    return _impl->directionalLight;
}

std::vector<int> ComponentManager::getDrawLayers() const {
    std::lock_guard lock(_impl->managerLock);
    return _impl->drawLayers;
}

void ComponentManager::setDrawLayers(std::vector<int> layers) {
    std::lock_guard lock(_impl->managerLock);
    _impl->drawLayers = std::move(layers);
}

void ComponentManager::setFieldObject(GameObject* root) {
    std::lock_guard lock(_impl->managerLock);
    _impl->fieldObject = root;
}

GameObject* ComponentManager::getFieldObject() const {
    std::lock_guard lock(_impl->managerLock);
    return _impl->fieldObject;
}

bool useSyncedValues() {
    ComponentManager* manager = findComponentManager();
    return manager != nullptr && manager->isDrawSide();
}

bool ComponentManager::isDrawSide() const {
    if (!_inDraw.load(std::memory_order_acquire)) {
        return false;
    }
    Xellib::Framework* framework = Xellib::Framework::getInstance();
    return framework != nullptr && framework->currentThreadKind() == 2;
}

} // namespace XelEngine
