#include "Common/WorldFrameStep.h"

#include "Runtime/Private/System/WorldManager.h"
#include "Xellib/Source/System/TimerDeltaTime.h"

#include <algorithm>

float GetWorldFrameStep(bool honourPause) {
    XelEngine::WorldManager::Params* world = XelEngine::WorldManager::getInstance()->params();
    if (honourPause && world->paused != 0) {
        return 0.0f;
    }
    const float step = std::min(GetTimerDeltaTime(), world->maxTimeStep);
    return std::max(1.0f, step) * world->worldTimeScale;
}

float GetGameTimerDeltaTime() {
    return GetWorldFrameStep(true);
}
