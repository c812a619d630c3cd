#include "Xellib/Source/System/TimerEvent.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

struct Counter {
    int* calls;
    void operator()() const { ++*calls; }
};

TEST(Timer, UpdateCountsExpiriesAndCarriesTheRemainder) {
    struct Case {
        const char* what;
        float interval, elapsed, maxStep;
        int maxFires;
        bool active;
        float step;
        bool idle;
        int fired;
        float elapsedAfter;
    };
    const Case cases[] = {
        {"inactive", 0.1f, 0.0f, FLT_MAX, 1, false, 0.5f, true, 0, 0.0f},
        {"zero step", 0.1f, 0.02f, FLT_MAX, 1, true, 0.0f, true, 0, 0.02f},
        {"negative step", 0.1f, 0.02f, FLT_MAX, 1, true, -1.0f, true, 0, 0.02f},
        {"zero interval", 0.0f, 0.02f, FLT_MAX, 1, true, 0.5f, false, 1, 0.02f},
        {"below interval", 0.1f, 0.0f, FLT_MAX, 1, true, 0.04f, false, 0, 0.04f},
        {"surplus dropped", 0.1f, 0.0f, FLT_MAX, 1, true, 0.35f, false, 1, 0.05f},
        {"several fires", 0.1f, 0.0f, FLT_MAX, 5, true, 0.35f, false, 3, 0.05f},
        {"carried time", 0.1f, 0.07f, FLT_MAX, 1, true, 0.04f, false, 1, 0.01f},
        {"clamped step", 1.0f, 0.0f, 0.25f, 1, true, 10.0f, false, 0, 0.25f},
    };
    for (const Case& c : cases) {
        int calls = 0;
        CTimerEvent<Counter> t(Counter{&calls});
        t.interval = c.interval;
        t.elapsed = c.elapsed;
        t.maxStep = c.maxStep;
        t.maxFires = c.maxFires;
        t.active = c.active;
        EXPECT_EQ(t.Update(c.step), c.idle) << c.what;
        EXPECT_EQ(t.fired, c.fired) << c.what;
        EXPECT_NEAR(t.elapsed, c.elapsedAfter, 1e-5f) << c.what;
    }
}

TEST(Timer, OneShotWritesItsIntervalAndStops) {
    int calls = 0;
    float progress = 0.0f;
    CTimerEvent<Counter> t(Counter{&calls});
    t.interval = 0.3f;
    t.elapsedPointer = &progress;
    EXPECT_FALSE(t.Tick(0.2f));
    EXPECT_NEAR(progress, 0.2f, 1e-6f);
    EXPECT_FALSE(t.done);
    EXPECT_FALSE(t.Tick(0.2f));
    EXPECT_EQ(progress, 0.3f);
    EXPECT_EQ(progress / t.interval, 1.0f);
    EXPECT_TRUE(t.done);
    EXPECT_FALSE(t.active);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(t.Tick(1.0f));
    EXPECT_EQ(calls, 1);
}

TEST(Timer, RepeatingCallsOncePerExpiryAndReadsTheElapsedBackEachTick) {
    int calls = 0;
    CTimerEvent<Counter> t(Counter{&calls});
    t.interval = 0.1f;
    t.repeat = true;
    t.maxFires = 10;
    t.Tick(0.35f);
    EXPECT_EQ(calls, 3);
    EXPECT_NEAR(t.ownElapsed, 0.05f, 1e-5f);
    // Progress written from outside is what the next tick starts from.
    t.ownElapsed = 0.09f;
    t.Tick(0.02f);
    EXPECT_EQ(calls, 4);
    EXPECT_NEAR(t.ownElapsed, 0.01f, 1e-5f);
    EXPECT_FALSE(t.done);
    EXPECT_TRUE(t.active);
}

} // namespace
