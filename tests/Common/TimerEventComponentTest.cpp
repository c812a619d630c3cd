#include "Common/TimerEventComponent.h"
#include "Common/TimeScaleComponent.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/WorldManager.h"

#include <gtest/gtest.h>

namespace {

using XelEngine::Component::ComponentBase;

struct Counter {
    int* calls;
    void operator()() const { ++*calls; }
};

class TimerEventComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        XelEngine::setComponentManager(&manager);
        XelEngine::WorldManager::resetForTesting();
    }
    void TearDown() override {
        manager.deleteQueued();
        XelEngine::setComponentManager(nullptr);
        XelEngine::WorldManager::resetForTesting();
        CTimeScaleComponent::TimeScaleFactor() = 1.0f;
        CTimeScaleComponent::BaseTimeScale() = 1.0f;
    }
    XelEngine::ComponentManager manager;
};

TEST_F(TimerEventComponentTest, OneShotFiresThenDeactivatesAndIsDeletedAtTheFrameEnd) {
    int calls = 0;
    auto* timer = XelEngine::createComponent<CTimerEventComponent<Counter>>(true, Counter{&calls});
    timer->interval = 0.1f;
    for (bool flag : timer->extensionFlags) {
        EXPECT_TRUE(flag);
    }
    EXPECT_STREQ(timer->getClassName(), "ComponentBase");
    timer->update(3.0f); // 0.05 s
    EXPECT_EQ(calls, 0);
    timer->update(3.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(manager.isDeleted(timer));
    EXPECT_TRUE(manager.isRegistered(timer));
    manager.deleteQueued();
    EXPECT_FALSE(manager.isRegistered(timer));
}

TEST_F(TimerEventComponentTest, RepeatingKeepsRunningAndCarriesTime) {
    int calls = 0;
    auto* timer = XelEngine::createComponent<CTimerEventComponent<Counter>>(false, Counter{&calls});
    timer->interval = 0.05f;
    timer->repeat = true;
    for (int i = 0; i < 30; ++i) {
        timer->update(1.0f);
    }
    EXPECT_GE(calls, 9);
    EXPECT_LE(calls, 10);
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(manager.isDeleted(timer));
    delete timer;
}

TEST_F(TimerEventComponentTest, DiesWithItsParentWhenMarkedSo) {
    auto* owner = XelEngine::createComponent<ComponentBase>(false);
    int calls = 0;
    auto* timer = XelEngine::createComponent<CTimerEventComponent<Counter>>(true, Counter{&calls});
    owner->attachChild(timer);
    manager.deleteComponent(owner);
    manager.deleteQueued();
    EXPECT_FALSE(manager.isRegistered(timer));
    EXPECT_EQ(calls, 0);
}

TEST_F(TimerEventComponentTest, ScheduledTimeScaleEndRestoresTheWorldScaleOnce) {
    auto* slowMotion = XelEngine::createComponent<CTimeScaleComponent>(false);
    CTimeScaleComponent::BaseTimeScale() = 0.8f;
    CTimeScaleComponent::TimeScaleFactor() = 0.25f;
    XelEngine::WorldManager::getInstance()->params()->worldTimeScale = 0.2f;
    auto* owner = XelEngine::createComponent<ComponentBase>(false);
    ComponentBase* timer = ScheduleTimeScaleEnd(owner, slowMotion, 0.5f);
    EXPECT_EQ(timer->getParent(), owner);
    for (int i = 0; i < 29; ++i) {
        timer->update(1.0f);
    }
    EXPECT_FALSE(slowMotion->IsEnded());
    timer->update(1.0f);
    EXPECT_TRUE(slowMotion->IsEnded());
    EXPECT_FLOAT_EQ(XelEngine::WorldManager::getInstance()->params()->worldTimeScale, 0.8f);
    EXPECT_TRUE(manager.isDeleted(slowMotion));

    // A second end changes nothing.
    XelEngine::WorldManager::getInstance()->params()->worldTimeScale = 0.3f;
    slowMotion->End();
    EXPECT_FLOAT_EQ(XelEngine::WorldManager::getInstance()->params()->worldTimeScale, 0.3f);
    manager.deleteQueued();
    delete owner;
}

TEST_F(TimerEventComponentTest, DestroyingARunningTimeScaleChangeEndsIt) {
    auto* slowMotion = XelEngine::createComponent<CTimeScaleComponent>(false);
    CTimeScaleComponent::TimeScaleFactor() = 0.5f;
    XelEngine::WorldManager::getInstance()->params()->worldTimeScale = 0.5f;
    delete slowMotion;
    EXPECT_FLOAT_EQ(XelEngine::WorldManager::getInstance()->params()->worldTimeScale, 1.0f);
    EXPECT_FALSE(manager.isRegistered(slowMotion));
}

} // namespace
