/*
 * Checks how the engine's frame step is limited, scaled and handed to the component manager. Both
 * cases change the time scale of the shared world parameters, so each resets the WorldManager
 * before and after itself.
 */
#include "Runtime/Private/EngineFrame.h"

#include "Runtime/Private/System/WorldManager.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

namespace {

using XelEngine::engineTimeStep;

TEST(EngineFrame, StepIsLimitedToTheWorldMaximumAndScaled) {
    XelEngine::WorldManager::resetForTesting();
    struct Case {
        float frameStep;
        float scale;
        float expected;
    };
    // The step is cut to the range 0 to 5 before the scale is applied: 7.5 becomes 5 and, at scale
    // 2, ends as 10.
    const Case cases[] = {
        {7.5f, 1.0f, 5.0f},  {1.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.0f},
        {-2.0f, 1.0f, 0.0f}, {2.0f, 0.5f, 1.0f}, {7.5f, 2.0f, 10.0f},
    };
    for (const Case& c : cases) {
        XelEngine::WorldManager::getInstance()->params()->worldTimeScale = c.scale;
        EXPECT_FLOAT_EQ(engineTimeStep(c.frameStep), c.expected) << c.frameStep << " x " << c.scale;
    }
    XelEngine::WorldManager::resetForTesting();
}

class StepRecorder : public XelEngine::ComponentManager {
public:
    void update(float timeStep) override { steps.push_back(timeStep); }
    std::vector<float> steps;
};

TEST(EngineFrame, UpdateFrameDrivesTheManager) {
    XelEngine::WorldManager::resetForTesting();
    StepRecorder manager;
    XelEngine::setComponentManager(&manager);
    XelEngine::WorldManager::getInstance()->params()->worldTimeScale = 0.5f;
    XelEngine::updateFrame(); // a fresh swap chain's step is one frame
    // Uninstalled before the checks, since the manager is a local of this case.
    XelEngine::setComponentManager(nullptr);
    EXPECT_EQ(manager.steps, std::vector<float>{0.5f});
    XelEngine::WorldManager::resetForTesting();
}

} // namespace
