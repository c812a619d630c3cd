#include "Runtime/Private/XelEngine.h"

#include "Runtime/Private/System/EngineAssert.h"

#include <atomic>

namespace XelEngine {

namespace {

std::atomic<ComponentManager*> g_useManager{nullptr};
std::atomic<EngineMemory*> g_engineMemory{nullptr};

constexpr const char* kPath = "Runtime\\Private\\XelEngine";

} // namespace

ComponentManager* getComponentManager() {
    ComponentManager* manager = g_useManager.load(std::memory_order_acquire);
    if (manager == nullptr) {
        assertReport("useManager", kPath, 115);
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
        assertReport("useManager", kPath, 121);
    }
    return g_engineMemory.load(std::memory_order_acquire);
}

void setEngineMemory(EngineMemory* memory) {
    g_engineMemory.store(memory, std::memory_order_release);
}

} // namespace XelEngine
