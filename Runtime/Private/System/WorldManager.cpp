#include "Runtime/Private/System/WorldManager.h"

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

void WorldManager::setPause(bool paused) {
    _params->paused = paused ? 1 : 0;
}

void WorldManager::setGroupPause(bool paused) {
    _params->groupPaused = paused ? 1 : 0;
}

void WorldManager::resetForTesting() {
    *getInstance()->_params = Params();
}

} // namespace XelEngine
