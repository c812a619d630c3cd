#include "Runtime/Private/Obj/Manager/ComponentManager.h"

#include "Runtime/Private/Effect/EffectManager.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/System/EngineAssert.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/System/ThreadPool.h"
#include "Xellib/Source/System/Framework.h"
#include "Xellib/Source/System/HashName.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace XelEngine {

using Component::ComponentBase;

namespace {

constexpr const char* kPath = "Runtime\\Private\\Obj\\Manager\\ComponentManager";
constexpr int kRootLockSlots = 8;

template <typename T> bool contains(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

template <typename T> void eraseFirst(std::vector<T*>& list, const T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) {
        list.erase(it);
    }
}

} // namespace

struct ComponentManager::Impl {
    struct LayerCamera {
        Xellib::Camera* camera = nullptr;
        // Least form: the draw-side copy arrives with the framework camera; until then none.
        Xellib::Camera* synced = nullptr;
    };
    struct RemovedRoot {
        GameObject* root;
        bool takenOut; // already erased from allRoots and waitingRoots by a partial flush
    };
    struct RootLockSlot {
        std::recursive_mutex mutex;
        ComponentBase* owner = nullptr;
        int count = 0;
    };
    using CallbackList = std::vector<std::pair<void*, DrawCallback>>;

    std::vector<int> drawLayers{1, 2, 3, 4};
    std::vector<LayerCamera> layerCameras;
    GameObject* fieldObject = nullptr;
    std::vector<RemovedRoot> removedRoots;
    std::vector<ComponentBase*> removedComponents;
    std::vector<std::pair<GameObject*, bool>> activeRequests;
    bool drawnThisFrame = false;
    std::vector<ComponentBase*> deletionQueue;
    std::vector<ComponentBase*> deletingList;
    // Indexes over the lists above so membership tests stay constant time with thousands queued.
    std::unordered_set<ComponentBase*> queued;
    std::unordered_map<ComponentBase*, std::size_t> deletingIndex;
    std::unordered_map<ComponentBase*, int> liveCount;
    int nextSerial = 0;
    Component::DirectionalLightComponent* directionalLight = nullptr;
    int workerCount = 1;
    RootLockSlot rootLocks[kRootLockSlots];
    mutable std::mutex slotLock;
    std::condition_variable slotFreed;
    mutable std::recursive_mutex managerLock;
    std::recursive_mutex phaseLock;
    mutable std::recursive_mutex cameraLock;
    std::vector<CallbackList> beforeDraw;
    std::vector<CallbackList> afterDraw;
    std::unique_ptr<ThreadPool> pool;
    // Least form: stands for the ObjectSync worker's existence; set by the first sync.
    bool syncStarted = false;
};

ComponentManager::ComponentManager() : _impl(std::make_unique<Impl>()) {
    _allRoots.reserve(1000);
    _waitingRoots.reserve(200);
    _activeRoots.reserve(1000);
    _allComponents.reserve(20000);
    _impl->liveCount.reserve(20000);
    _impl->workerCount = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    _impl->pool = std::make_unique<ThreadPool>(_impl->workerCount);
}

ComponentManager::~ComponentManager() {
    _impl->pool.reset();
}

const char* ComponentManager::getName() const {
    return "ComponentManager";
}

// ---- Frame points ------------------------------------------------------------------------------

void ComponentManager::update(float timeStep) {
    flushRequests(false);
    flushRequests(true);
    for (GameObject* root : getActiveRoots()) {
        root->walkUpdate(timeStep);
    }
    flushRequests(true);
    std::lock_guard lock(_impl->managerLock);
    if (!_impl->syncStarted) {
        // The very first frame deletes at the end of its update; later ones in the sync phase.
        flushRequests(false);
        deleteQueued();
    }
}

void ComponentManager::draw(int layer) {
    _inDraw.store(true, std::memory_order_release);
    std::vector<GameObject*> roots;
    {
        // A plain copy: a query would flush requests from the main thread.
        std::lock_guard lock(_impl->managerLock);
        roots = _activeRoots;
    }
    Xellib::Camera* camera = getLayerCamera(layer);
    for (GameObject* root : roots) {
        root->walkDraw(camera, layer, true);
    }
    _impl->drawnThisFrame = true;
    _inDraw.store(false, std::memory_order_release);
}

void ComponentManager::sync() {
    std::lock_guard lock(_impl->managerLock);
    _impl->syncStarted = true;
    deleteQueued();
    flushRequests(true);
}

void ComponentManager::endDraw() {
    _impl->drawnThisFrame = false;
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
    if (EngineMemory* memory = getEngineMemory()) {
        memory->freeOwner(root);
    }
    std::lock_guard lock(_impl->managerLock);
    _impl->removedRoots.push_back({root, false});
    // A pending activation would put the destroyed root back among the active roots.
    std::erase_if(_impl->activeRequests, [root](const auto& request) { return request.first == root; });
}

void ComponentManager::unregisterComponent(ComponentBase* component) {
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
        // One pass erasing the first occurrence of each removed pointer (an address may be reused).
        std::unordered_map<ComponentBase*, int> pending;
        for (ComponentBase* component : _impl->removedComponents) {
            ++pending[component];
        }
        std::erase_if(_allComponents, [&pending](ComponentBase* component) {
            auto it = pending.find(component);
            if (it == pending.end() || it->second == 0) {
                return false;
            }
            --it->second;
            return true;
        });
        _impl->removedComponents.clear();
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
    std::lock_guard lock(_impl->managerLock);
    if (isDeleted(component)) {
        return true;
    }
    component->setActive(false);
    component->impl().dying = true;
    _impl->deletionQueue.push_back(component);
    _impl->queued.insert(component);
    return true;
}

void ComponentManager::deleteQueued() {
    std::lock_guard lock(_impl->managerLock);
    if (_impl->deletionQueue.empty()) {
        return;
    }
    // Components queued while these are destroyed wait for the next deletion point.
    _impl->deletingList.swap(_impl->deletionQueue);
    _impl->queued.clear();
    for (std::size_t i = 0; i < _impl->deletingList.size(); ++i) {
        _impl->deletingIndex[_impl->deletingList[i]] = i;
    }
    for (std::size_t i = 0; i < _impl->deletingList.size(); ++i) {
        // A child its parent's destruction already deleted was set to none by unregisterComponent.
        if (ComponentBase* component = _impl->deletingList[i]) {
            delete component;
        }
    }
    _impl->deletingList.clear();
    _impl->deletingIndex.clear();
}

// ---- Root locks --------------------------------------------------------------------------------

void ComponentManager::lockObject(ComponentBase* root) {
    Impl::RootLockSlot* slot = nullptr;
    {
        std::unique_lock lock(_impl->slotLock);
        for (;;) {
            Impl::RootLockSlot* free = nullptr;
            for (Impl::RootLockSlot& candidate : _impl->rootLocks) {
                if (candidate.owner == root) {
                    slot = &candidate;
                    break;
                }
                if (free == nullptr && candidate.owner == nullptr) {
                    free = &candidate;
                }
            }
            if (slot == nullptr && free != nullptr) {
                slot = free;
                slot->owner = root;
            }
            if (slot != nullptr) {
                ++slot->count;
                break;
            }
            // Eight other roots hold every slot: wait for one to be freed rather than run unlocked.
            _impl->slotFreed.wait(lock);
        }
    }
    slot->mutex.lock();
}

void ComponentManager::unlockObject(ComponentBase* root) {
    std::lock_guard lock(_impl->slotLock);
    for (Impl::RootLockSlot& slot : _impl->rootLocks) {
        if (slot.owner == root) {
            slot.mutex.unlock();
            if (--slot.count < 1) {
                slot.count = 0;
                slot.owner = nullptr;
                _impl->slotFreed.notify_all();
            }
            return;
        }
    }
    assertReport("false", kPath, 788);
}

int ComponentManager::rootLockUseCount(ComponentBase* root) const {
    std::lock_guard lock(_impl->slotLock);
    for (const Impl::RootLockSlot& slot : _impl->rootLocks) {
        if (slot.owner == root) {
            return slot.count;
        }
    }
    return 0;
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
    return getComponents("Camera");
}

ComponentBase* ComponentManager::getMainCameraComponent() {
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
        return entry.synced;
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
    std::lock_guard lock(_impl->cameraLock);
    const auto& table = after ? _impl->afterDraw : _impl->beforeDraw;
    if (layer < 0 || static_cast<std::size_t>(layer) >= table.size()) {
        return;
    }
    Xellib::Camera* camera = getLayerCamera(layer);
    // A callback may add or remove callbacks of its layer; walk a copy.
    const auto entries = table[static_cast<std::size_t>(layer)];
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
