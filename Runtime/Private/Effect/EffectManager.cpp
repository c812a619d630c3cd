#include "Runtime/Private/Effect/EffectManager.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"

namespace XelEngine {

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
