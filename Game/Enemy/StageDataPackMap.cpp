/*
 * Holds one plain pointer that the setter replaces and the getter returns; the registered reset
 * clears it, and nothing here owns the map.
 */
#include "Game/Enemy/StageDataPackMap.h"

#include "Xellib/Source/System/Singleton.h"

namespace {

StageDataPackMap* g_stageDataPackMap = nullptr;

void resetStageDataPackMap() {
    g_stageDataPackMap = nullptr;
}
const Xellib::SingletonResetRegistration g_resetStageDataPackMap(&resetStageDataPackMap);

} // namespace

StageDataPackMap* GetStageDataPackMap() {
    return g_stageDataPackMap;
}

void SetStageDataPackMap(StageDataPackMap* map) {
    g_stageDataPackMap = map;
}
