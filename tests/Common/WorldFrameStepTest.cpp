#include "Common/WorldFrameStep.h"

#include "Runtime/Private/System/WorldManager.h"
#include "Xellib/Source/System/TimerDeltaTime.h"

#include <gtest/gtest.h>

namespace {

float g_display = 1.0f;
float fakeDisplay() {
    return g_display;
}

class WorldFrameStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        XelEngine::WorldManager::resetForTesting();
        setTimerDeltaTimeSourceForTesting(&fakeDisplay);
    }
    void TearDown() override {
        setTimerDeltaTimeSourceForTesting(nullptr);
        XelEngine::WorldManager::resetForTesting();
    }
};

TEST_F(WorldFrameStepTest, IsFlooredAtOneCappedAtTheMaximumAndScaled) {
    struct Case {
        float display, scale, expected;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f}, // inactive window: still one world frame
        {0.4f, 1.0f, 1.0f}, {2.5f, 1.0f, 2.5f}, {9.0f, 1.0f, 5.0f}, {2.0f, 0.5f, 1.0f}, {9.0f, 2.0f, 10.0f},
    };
    for (const Case& c : cases) {
        g_display = c.display;
        XelEngine::WorldManager::getInstance()->params()->worldTimeScale = c.scale;
        EXPECT_FLOAT_EQ(GetWorldFrameStep(true), c.expected) << c.display << " x " << c.scale;
    }
}

TEST_F(WorldFrameStepTest, PauseStopsOnlyTimersThatHonourIt) {
    g_display = 2.0f;
    XelEngine::WorldManager::getInstance()->setPause(true);
    EXPECT_EQ(GetWorldFrameStep(true), 0.0f);
    EXPECT_EQ(GetGameTimerDeltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(GetWorldFrameStep(false), 2.0f);
    XelEngine::WorldManager::getInstance()->setPause(false);
    EXPECT_FLOAT_EQ(GetGameTimerDeltaTime(), 2.0f);
}

} // namespace
