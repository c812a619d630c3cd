/*
 * Keeps one shared set of world parameters behind a singleton and carries the two pause switches
 * out to the components. Each switch first walks the components it gets from the ComponentManager,
 * then writes its flag into the parameters.
 */
#include "Runtime/Private/System/WorldManager.h"

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"

namespace XelEngine {

WorldManager* WorldManager::getInstance() {
    return &Xellib::Singleton<WorldManager>::instance();
}

WorldManager::WorldManager() : _params(std::make_unique<Params>()) {}

WorldManager::~WorldManager() = default;

const char* WorldManager::getName() const {
    return "WorldManager";
}

// Before the engine exists there are no components; only the switch is recorded.
void WorldManager::setPause(bool paused) {
    if (ComponentManager* manager = findComponentManager()) {
        for (Component::ComponentBase* component : manager->getAllComponents()) {
            // Bit 0 alone decides: group bits of 2 pass the test and the component is paused, 1 or
            // 3 skip it.
            if ((component->getPauseGroupBits() & 1u) == 0) {
                component->setPause(paused, false);
            }
        }
    }
    // The flag is written on resume too, and whether or not a manager was found.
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
    Xellib::Singleton<WorldManager>::resetForTesting();
}

} // namespace XelEngine
