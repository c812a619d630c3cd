#include "Runtime/Private/System/WorldManager.h"

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"

namespace XelEngine {

WorldManager* WorldManager::getInstance() {
    static WorldManager* instance = new WorldManager();
    return instance;
}

WorldManager::WorldManager() : _params(new Params()) {}

WorldManager::~WorldManager() {
    delete _params;
}

const char* WorldManager::getName() const {
    return "WorldManager";
}

// Before the engine exists there are no components; only the switch is recorded.
void WorldManager::setPause(bool paused) {
    if (ComponentManager* manager = findComponentManager()) {
        for (Component::ComponentBase* component : manager->getAllComponents()) {
            if ((component->getPauseGroupBits() & 1u) == 0) {
                component->setPause(paused, false);
            }
        }
    }
    _params->paused = paused ? 1 : 0;
}

void WorldManager::setGroupPause(bool paused) {
    if (ComponentManager* manager = findComponentManager()) {
        for (Component::ComponentBase* component : manager->getGroupPauseComponents()) {
            component->setPause(paused, true);
        }
    }
    _params->groupPaused = paused ? 1 : 0;
}

void WorldManager::resetForTesting() {
    *getInstance()->_params = Params();
}

} // namespace XelEngine
