/*
 * Turns raw frame times into the steps the engine and the world advance by, and runs the component
 * manager's update with the engine step.
 */
#include "Runtime/Private/EngineFrame.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/SwapChainVideo.h"
#include "Xellib/Source/System/TimerDeltaTime.h"

#include <algorithm>

namespace XelEngine {

float engineTimeStep(float frameStep) {
    const WorldManager::Params& world = *WorldManager::getInstance()->params();
    float step = std::min(frameStep, world.maxTimeStep);
    // The negated comparison also catches NaN, which a plain test for 0 or less would let through.
    if (!(step > 0.0f)) {
        step = 0.0f;
    }
    return step * world.worldTimeScale;
}

float worldFrameStep(bool honourPause) {
    const WorldManager::Params& world = *WorldManager::getInstance()->params();
    if (honourPause && world.paused != 0) {
        return 0.0f;
    }
    const float step = std::min(GetTimerDeltaTime(), world.maxTimeStep);
    // The lower bound is applied last, so it wins over a maximum below 1. A timer step of 0.4
    // becomes 1, and a time scale of 0.5 then gives 0.5.
    return std::max(1.0f, step) * world.worldTimeScale;
}

void updateFrame() {
    const float frameStep = Xellib::Hardware::getInstance()->getSwapChain()->getFrameStep();
    if (ComponentManager* manager = getComponentManager()) {
        manager->update(engineTimeStep(frameStep));
    }
}

} // namespace XelEngine
