#include "Common/WorldFrameStep.h"

#include "Runtime/Private/EngineFrame.h"

float GetWorldFrameStep(bool honourPause) {
    return XelEngine::worldFrameStep(honourPause);
}

float GetGameTimerDeltaTime() {
    return GetWorldFrameStep(true);
}
