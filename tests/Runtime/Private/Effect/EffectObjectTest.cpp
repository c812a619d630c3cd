/*
 * Runs EffectObject through the engine's frame steps and checks when it starts, loops, stops,
 * draws and is deleted. Creating or replaying only asks for a start: the next update carries it
 * out, sync publishes the instance to the draw side and is also where finished objects and
 * replaced instances are let go. Some tests call the object directly, while others go through the
 * component manager under a chosen thread kind to imitate an update thread and a draw side that
 * overlap. The effect puff is short and glow outlasts any test here, which decides what each test
 * can observe.
 */
#include "Runtime/Private/Effect/EffectObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Private/Effect/EffectManager.h"
#include "Runtime/Private/Effect/EffectPlay.h"
#include "Runtime/Private/EngineGenerateCrass.h"
#include "SampleGame/Writers/Fx00Writer.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/Runtime/Private/KindFramework.h"
#include "tests/support/GraphicsDevice.h"

namespace {

using TestSupport::Fx00Writer;
using XelEngine::EffectManager;
using XelEngine::EffectObject;
using XelEngine::EffectPlayParam;

class EffectObjectTest : public EngineTest::ArenaFixture {
protected:
    void SetUp() override {
        ArenaFixture::SetUp();
        Fx00Writer w;
        Fx::ParticleRecord shortLived = Fx00Writer::particle();
        // Three frames at 60 per second. Equal low and high ends leave no spread, so the tests can
        // count on exact frame numbers.
        shortLived.lifeLo = shortLived.lifeHi = 3.0f / 60.0f;
        Fx::EmitterNode burst = Fx00Writer::node(0, 0);
        // Emits its particles in one burst at the start, so puff ends when that burst has aged
        // out.
        burst.perEmission = -1;
        Fx::ParticleRecord longLived = Fx00Writer::particle();
        longLived.lifeLo = longLived.lifeHi = 100.0f;
        w.add(shortLived).add(longLived).add(Fx00Writer::draw()).add(burst).add(Fx00Writer::node(1, 0));
        // Unit 0 refers to the burst node with short-lived particles, unit 1 to the node whose
        // particles last 100 seconds.
        w.effect("puff", {Fx00Writer::unit(0)});
        w.effect("glow", {Fx00Writer::unit(1)});
        image = w.build();
        XelEngine::EffectData data;
        data.image = image.data();
        data.size = static_cast<std::uint32_t>(image.size());
        EffectManager::getInstance()->registerEffectData(data, "test");
    }
    void TearDown() override {
        // The objects go before the effect sets, because unregisterAll ends instances without
        // telling the handles that the objects still hold. Deletion is queued first and then
        // carried out.
        for (XelEngine::Component::ComponentBase* effect : manager->getComponents("EffectObject")) {
            manager->deleteComponent(effect);
        }
        manager->deleteQueued();
        EffectManager::getInstance()->unregisterAll();
        ArenaFixture::TearDown();
    }
    EffectObject* create(const char* name, std::uint8_t loop = 0) {
        EffectPlayParam param;
        param.name = name;
        param.loop = loop;
        return EffectObject::create(param, 1);
    }
    // One frame as the engine runs it: update, then sync.
    static void frame(EffectObject* effect, float dt = 1.0f) {
        effect->update(dt);
        effect->sync();
    }
    // A step of the engine's frame on the thread kind it runs on (1 update, 2 draw side, 3 sync).
    static void on(int kind, const std::function<void()>& step) {
        EngineTest::KindFramework::t_kind = kind;
        step();
        EngineTest::KindFramework::t_kind = 0;
    }
    void update() {
        on(1, [this] { manager->update(1.0f); });
    }
    void sync() {
        on(3, [this] { manager->sync(); });
    }
    // Counts from 1, so a result of 3 means deleted during the third frame; -1 means still there
    // after limit frames. An object found deleted stays readable until deleteQueued runs.
    int framesUntilDeleted(EffectObject* effect, int limit) {
        for (int n = 1; n <= limit; ++n) {
            frame(effect);
            if (manager->isDeleted(effect)) {
                return n;
            }
        }
        return -1;
    }

    TestSupport::GraphicsDevice gpu;
    std::vector<std::uint8_t> image;
};

TEST_F(EffectObjectTest, IsAnEffectObjectWithItsOwnRotationOrderAndFeature) {
    EffectObject* effect = create("puff");
    EXPECT_STREQ(effect->getClassName(), "EffectObject");
    EXPECT_EQ(manager->getComponents("EffectObject").size(), 1u);
    EXPECT_EQ(effect->getRotateOrder(), 0u);
    EXPECT_NE(effect->getFeatureBits() & 0x400u, 0u);
    EXPECT_STREQ(effect->getUserName(), "puff");
    // create has only noted the start. The handle becomes valid in the frame that follows.
    EXPECT_TRUE(effect->isStartPending());
    frame(effect);
    EXPECT_TRUE(effect->handle()->isValid());
}

TEST_F(EffectObjectTest, AnUnknownEffectEndsTheObjectAfterItsFirstFrame) {
    for (std::uint8_t loop : {0, 1}) {
        EffectObject* effect = create("nothing", loop);
        frame(effect);
        EXPECT_FALSE(effect->isActive()) << "loop " << int(loop);
        EXPECT_TRUE(manager->isDeleted(effect)) << "a loop that cannot start again ends too";
    }
}

TEST_F(EffectObjectTest, AnObjectEndsWithItsEffectUnlessItLoops) {
    EffectObject* once = create("puff");
    // Each frame adds 1/60 s to the age, and the frame that starts the effect counts, so a life of
    // 3/60 s ends in frame 3.
    EXPECT_EQ(framesUntilDeleted(once, 50), 3)
        << "three-frame particles, aged from the frame that starts them";

    EffectObject* looping = create("puff", 1);
    // Without the loop it would be gone in frame 3, so 50 frames cover many restarts.
    EXPECT_EQ(framesUntilDeleted(looping, 50), -1);
    EXPECT_TRUE(looping->isActive());
    // The first argument asks for an immediate end and the second for deletion of the object
    // afterwards. Here the particles may finish, and no new loop begins.
    looping->stop(0, 1);
    const int left = framesUntilDeleted(looping, 50);
    EXPECT_GT(left, 0);
    EXPECT_LE(left, 3) << "the effect runs out, then the object goes";
}

TEST_F(EffectObjectTest, AStopThatKeepsTheObjectLeavesItInactive) {
    EffectObject* effect = create("puff", 1);
    frame(effect);
    // The reverse combination: the effect ends now, the object remains.
    effect->stop(1, 0);
    frame(effect);
    EXPECT_FALSE(effect->isActive());
    EXPECT_FALSE(manager->isDeleted(effect));
    EXPECT_FALSE(effect->handle()->isValid()) << "an immediate stop ends the effect at once";
}

TEST_F(EffectObjectTest, DrawAdvancesOffTheSyncThreadAndQueuesTheEffect) {
    EffectObject* effect = create("puff");
    effect->update(1.0f);
    const XelEngine::EffectInstance* instance = effect->handle()->state().instance;
    ASSERT_NE(instance, nullptr);
    effect->update(1.0f);
    // Opens layer 2. The draw must fall between this call and the closing one, which does the
    // drawing and fills drawnInstances.
    manager->runDrawCallbacks(2, false);
    effect->draw(nullptr, 2, false);
    manager->runDrawCallbacks(2, true);
    // Both updates of one frame have been applied by the time the layer is drawn.
    EXPECT_FLOAT_EQ(instance->elapsed, 2.0f);
    ASSERT_EQ(EffectManager::getInstance()->drawnInstances().size(), 1u);
    EXPECT_EQ(EffectManager::getInstance()->drawnInstances()[0], instance);
}

// The update thread starts the effect again while the draw side draws the frame before: the draw queues
// the instance the last sync saw while it still plays, and nothing before the first sync.
TEST_F(EffectObjectTest, TheDrawSideQueuesTheInstanceTheLastSyncSaw) {
    EngineTest::KindFramework framework;
    // Draws layer 2 as the draw side and returns the list by value, so a later draw cannot change
    // a result already taken.
    const auto drawn = [&] {
        on(2, [this] { manager->draw(2); });
        return EffectManager::getInstance()->drawnInstances();
    };
    using Drawn = std::vector<const XelEngine::EffectInstance*>;

    EffectObject* effect = create("glow");
    update();
    const XelEngine::EffectInstance* first = effect->handle()->state().instance;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(drawn(), Drawn{}) << "started after the last sync";
    sync();
    EXPECT_EQ(drawn(), Drawn{first});

    // Only records the request; the first instance plays on until the next update, so it is still
    // drawn.
    effect->play(effect->request());
    EXPECT_EQ(drawn(), Drawn{first}) << "a start asked for after the sync";
    update();
    const XelEngine::EffectInstance* second = effect->handle()->state().instance;
    ASSERT_NE(second, nullptr);
    // They differ because the first keeps its slot until the next sync, so the restart has to take
    // another one.
    ASSERT_NE(second, first);
    EXPECT_EQ(drawn(), Drawn{}) << "the first one stopped, the second one not yet synced";
    sync();
    EXPECT_EQ(drawn(), Drawn{second});
}

// A start that replaces a playing effect: the draw side may be drawing the replaced instance from the last
// sync's copy, so it leaves the handles at once and its slot stays its own until the deletion point.
TEST_F(EffectObjectTest, AReplacedInstanceKeepsItsSlotUntilTheDeletionPoint) {
    EngineTest::KindFramework framework;
    EffectObject* effect = create("glow");
    update();
    sync();
    const XelEngine::EffectInstance* first = effect->handle()->state().instance;
    ASSERT_NE(first, nullptr);
    // Kept to show that the update which replaces the instance does not advance it any more.
    const float time = first->time;
    effect->play(effect->request());
    update();
    ASSERT_NE(effect->handle()->state().instance, first);
    EXPECT_TRUE(first->inUse.load()) << "freed while the draw side may draw it";
    // With serial 0 no handle matches the slot, though its contents stay intact for drawing.
    EXPECT_EQ(first->serial.load(), 0) << "still reached through a handle";
    EXPECT_EQ(first->time, time);
    EXPECT_GT(first->unitCount, 0);
    sync();
    EXPECT_FALSE(first->inUse.load());
    // Only the replacement is left.
    EXPECT_EQ(EffectManager::getInstance()->slotsInUse(), 1);
}

TEST_F(EffectObjectTest, WithoutAHandleFromTheFactoryTheAssertionReports) {
    // The cast gives the lambda the pointer return type that the factory expects. The object must
    // cope with null: it reports once, then ends with its first frame.
    XelEngine::effectPlayGenerator = [] { return static_cast<XelEngine::EffectPlay*>(nullptr); };
    EffectObject* effect = create("puff");
    EXPECT_EQ(EngineTest::reports(), (std::vector<std::string>{"ret@69"}));
    frame(effect);
    EXPECT_TRUE(manager->isDeleted(effect));
}

// Objects advanced on several threads at once, each thread with its own frame step; the looping ones
// start again on their threads.
TEST_F(EffectObjectTest, ObjectsAdvanceOnSeveralThreads) {
    constexpr int kThreads = 4;
    constexpr int kFrames = 20;
    std::vector<EffectObject*> effects;
    for (int i = 0; i < kThreads; ++i) {
        // Even indices get glow, which never runs out here, so its time can be checked. Odd ones
        // get puff, which keeps restarting, so only its being active is checked.
        effects.push_back(create(i % 2 == 0 ? "glow" : "puff", 1));
        effects.back()->update(0.0f); // started on this thread
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The object and step are captured by value, so no thread depends on the loop variable.
        // Steps are 0.25, 0.5, 0.75 and 1.
        threads.emplace_back([effect = effects[i], step = 0.25f * static_cast<float>(i + 1)] {
            for (int f = 0; f < kFrames; ++f) {
                frame(effect, step);
            }
        });
    }
    for (std::thread& t : threads) {
        // The joins come before any check, so the results are read only after the threads have
        // finished writing.
        t.join();
    }
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_TRUE(effects[i]->isActive());
        if (i % 2 == 0) {
            const XelEngine::EffectInstance* instance = effects[i]->handle()->state().instance;
            ASSERT_NE(instance, nullptr);
            // Time stands at 1 after the start with a zero step. Thread 0 then adds 20 * 0.25 and
            // ends at 6, thread 2 adds 20 * 0.75 and ends at 16.
            EXPECT_FLOAT_EQ(instance->time, 1.0f + kFrames * 0.25f * static_cast<float>(i + 1))
                << "the thread's own step, thread " << i;
        }
    }
    // Restarts must give replaced slots back, or the count would grow past one per object.
    EXPECT_LE(EffectManager::getInstance()->slotsInUse(), kThreads);
}

} // namespace
