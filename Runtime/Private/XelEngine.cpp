/*
 * Holds the engine-wide pointers to the component manager and the engine memory and creates the
 * objects behind them. initialize publishes both through atomics, which other threads read with
 * acquire loads, and hands ownership to a locked list. The setters replace a pointer without
 * taking ownership.
 */
#include "Runtime/Private/XelEngine.h"

#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineAlert.h"
#include "Runtime/Private/System/EngineAssert.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/System/ProfilerMarker.h"
#include "Runtime/Private/TXelEngine.h"
#include "Xellib/Source/System/Singleton.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace XelEngine {

namespace {

std::atomic<ComponentManager*> g_useManager{nullptr};
std::atomic<EngineMemory*> g_engineMemory{nullptr};

constexpr const char* kEnginePath = "Runtime\\Private\\XelEngine";

// What initialize made; kept until exit (a test reset destroys it).
struct StartedEngine {
    std::mutex lock;
    std::vector<std::unique_ptr<ComponentManager>> managers;
    std::vector<std::unique_ptr<EngineMemory>> memories;
};
StartedEngine g_started;

void resetXelEngineForTesting() {
    std::lock_guard lock(g_started.lock);
    for (const std::unique_ptr<ComponentManager>& manager : g_started.managers) {
        ComponentManager* expected = manager.get();
        // Clears the global pointer only if it still names this manager; one set to a different
        // object through setComponentManager is left alone.
        g_useManager.compare_exchange_strong(expected, nullptr);
        manager->deleteQueued();
    }
    for (const std::unique_ptr<EngineMemory>& memory : g_started.memories) {
        EngineMemory* expected = memory.get();
        g_engineMemory.compare_exchange_strong(expected, nullptr);
    }
    // Managers are destroyed first, while the EngineMemory objects still exist.
    g_started.managers.clear();
    g_started.memories.clear();
}
const Xellib::SingletonResetRegistration g_resetXelEngine(&resetXelEngineForTesting);

} // namespace

ComponentManager* getComponentManager() {
    ComponentManager* manager = g_useManager.load(std::memory_order_acquire);
    // The report does not replace the result: if assertReport returns, the caller gets null. Use
    // findComponentManager where a missing manager is normal.
    if (manager == nullptr) {
        assertReport("useManager", kEnginePath, 115);
    }
    return manager;
}

ComponentManager* findComponentManager() {
    return g_useManager.load(std::memory_order_acquire);
}

void setComponentManager(ComponentManager* manager) {
    g_useManager.store(manager, std::memory_order_release);
}

EngineMemory* getEngineMemory() {
    if (g_useManager.load(std::memory_order_acquire) == nullptr) {
        assertReport("useManager", kEnginePath, 121);
    }
    return g_engineMemory.load(std::memory_order_acquire);
}

void setEngineMemory(EngineMemory* memory) {
    g_engineMemory.store(memory, std::memory_order_release);
}

void initialize(void* cpuBlock, void* gpuBlock) {
    auto manager = std::make_unique<ComponentManager>();
    setComponentManager(manager.get());
    auto memory = std::make_unique<EngineMemory>();
    // The sizes must match what the caller allocated: 0x10000000 bytes is 256 MiB for the CPU
    // arena, 0x8000000 is 128 MiB for the GPU one. The blocks stay the caller's to free.
    memory->setCpuArena(cpuBlock, kCpuArenaBytes);
    memory->setGpuArena(gpuBlock, kGpuArenaBytes);
    setEngineMemory(memory.get());
    {
        std::lock_guard lock(g_started.lock);
        // Moving the unique_ptr leaves the object where it is, so the pointers published above
        // stay valid. A repeated initialize adds a new pair and keeps the earlier objects alive,
        // while the globals name the newest.
        g_started.managers.push_back(std::move(manager));
        g_started.memories.push_back(std::move(memory));
    }
    installDefaultGenerators();
    registerAlertCodes();
    registerProfilerMarkers();
}

} // namespace XelEngine
