#include "Runtime/Private/System/WorldManager.h"

#include "Common/WorldFrameStep.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

namespace {

using XelEngine::createComponent;
using XelEngine::WorldManager;
using XelEngine::Component::ComponentBase;

using WorldManagerTest = EngineTest::EngineFixture;

TEST_F(WorldManagerTest, StartsWithTheWorldDefaults) {
    const WorldManager::Params& p = *WorldManager::getInstance()->params();
    EXPECT_STREQ(WorldManager::getInstance()->getName(), "WorldManager");
    EXPECT_FLOAT_EQ(p.maxTimeStep, 5.0f);
    EXPECT_FLOAT_EQ(p.worldTimeScale, 1.0f);
    EXPECT_FLOAT_EQ(p.defaultTimeScale, 1.0f);
    EXPECT_FLOAT_EQ(p.gravityStep, -0.02f);
    EXPECT_FLOAT_EQ(p.gravityDirection[1], -1.0f);
    EXPECT_FLOAT_EQ(p.drag, -0.01f);
    EXPECT_EQ(p.paused, 0);
}

TEST_F(WorldManagerTest, WorldPauseSkipsExemptComponentsAndDoesNotRecurse) {
    auto* parent = createComponent<ComponentBase>(false);
    auto* exempt = createComponent<ComponentBase>(false);
    auto* child = createComponent<ComponentBase>(false);
    exempt->setPauseGroupBits(1);
    parent->attachChild(exempt);
    parent->attachChild(child);
    child->setPauseGroupBits(1);

    WorldManager::getInstance()->setPause(true);
    EXPECT_TRUE(parent->isPaused());
    EXPECT_FALSE(exempt->isPaused());
    EXPECT_FALSE(child->isPaused()); // not reached through its parent either
    EXPECT_EQ(GetWorldFrameStep(true), 0.0f);
    WorldManager::getInstance()->setPause(false);
    EXPECT_FALSE(parent->isPaused());
    EngineTest::destroy(child, exempt, parent);
}

TEST_F(WorldManagerTest, GroupPausePausesMarkedSubtrees) {
    auto* marked = createComponent<ComponentBase>(false);
    auto* below = createComponent<ComponentBase>(false);
    auto* other = createComponent<ComponentBase>(false);
    marked->setPauseGroupBits(2);
    marked->attachChild(below);
    WorldManager::getInstance()->setGroupPause(true);
    EXPECT_TRUE(marked->isPaused());
    EXPECT_TRUE(below->isPaused());
    EXPECT_FALSE(other->isPaused());
    EXPECT_EQ(WorldManager::getInstance()->params()->groupPaused, 1);
    EngineTest::destroy(below, marked, other);
}

TEST_F(WorldManagerTest, TimeScalesReachTheSteps) {
    auto* component = createComponent<ComponentBase>(false);
    WorldManager::Params& p = *WorldManager::getInstance()->params();
    p.defaultTimeScale = 0.25f;
    EXPECT_FLOAT_EQ(component->getTimeScale(), 0.25f);
    p.worldTimeScale = 0.5f;
    EXPECT_FLOAT_EQ(GetWorldFrameStep(false), 0.5f); // a frame step of 1 (no frame yet counts as 1)
    delete component;
}

} // namespace
