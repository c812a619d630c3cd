#include "Runtime/Private/Effect/EffectManager.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/System/Singleton.h"

#include <algorithm>
#include <mutex>

namespace XelEngine {

namespace {

struct EffectDataRegistry {
    std::mutex mutex;
    std::vector<EffectManager::EffectData> packs;
    int unregisterAllCount = 0;
};

EffectDataRegistry& effectData() {
    return Xellib::Singleton<EffectDataRegistry>::instance();
}

} // namespace

void EffectManager::registerEffectData(const char* name, const void* block, std::uint32_t size,
                                       const void* texturePack, const void* modelPack) {
    EffectDataRegistry& registry = effectData();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const std::string key = name != nullptr ? name : "";
    std::erase_if(registry.packs, [&](const EffectData& data) { return data.name == key; });
    registry.packs.push_back({key, block, size, texturePack, modelPack});
}

void EffectManager::unregisterAll() {
    EffectDataRegistry& registry = effectData();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.packs.clear();
    ++registry.unregisterAllCount;
}

std::vector<EffectManager::EffectData> EffectManager::registeredEffectData() {
    EffectDataRegistry& registry = effectData();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.packs;
}

int EffectManager::unregisterAllCount() {
    EffectDataRegistry& registry = effectData();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.unregisterAllCount;
}

EffectManager::EffectManager() {
    if (ComponentManager* manager = getComponentManager()) {
        manager->addEffectDraw(2, this);
        manager->addEffectDraw(4, this);
    }
}

EffectManager::~EffectManager() {
    if (ComponentManager* manager = findComponentManager()) {
        manager->removeEffectDraw(2, this);
        manager->removeEffectDraw(4, this);
    }
}

void EffectManager::drawLayer(Xellib::Camera*, void* data) {
    if (data != nullptr) {
        ++static_cast<EffectManager*>(data)->_drawCount;
    }
}

} // namespace XelEngine
