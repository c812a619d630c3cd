/*
 * Plays effects through EffectPlay handles and checks the instances behind them: slots and
 * serials, lifetime, stopping, placement and draw order. EffectManager::play fills a handle with a
 * slot and serial, and the handle's later calls act only while both still match. Play already runs
 * the start frame, so an instance has its first particles before any update. Drawing is a separate
 * stage in which handles queue themselves between the opening and closing callbacks of a layer,
 * and the closing one sorts and draws the queue.
 */
#include "Runtime/Private/Effect/EffectPlay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Private/Effect/EffectManager.h"
#include "Runtime/Private/Effect/FxEmitter.h"
#include "Runtime/Private/Effect/FxMath.h"
#include "Runtime/Private/Effect/FxParticle.h"
#include "Runtime/Private/Effect/FxShaderConstants.h"
#include "SampleGame/Writers/Fx00Writer.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/support/GraphicsDevice.h"

namespace {

using TestSupport::Fx00Writer;
using XelEngine::EffectInstance;
using XelEngine::EffectManager;
using XelEngine::EffectPlay;
using XelEngine::EffectPlayRequest;
using Xellib::Matrix44;

constexpr float kSeconds100 = 100.0f;

// The translation sits in the last column, so points are transformed as column vectors.
Matrix44 at(float x, float y = 0.0f, float z = 0.0f) {
    Matrix44 m = Matrix44::identity();
    m.m[0][3] = x;
    m.m[1][3] = y;
    m.m[2][3] = z;
    return m;
}

// Particles that sit where they are spawned (no shape, no speed) and live long unless a test says.
Fx::ParticleRecord stillParticle(float lifeSeconds = kSeconds100, std::uint8_t lifeMode = 0) {
    Fx::ParticleRecord p = Fx00Writer::particle();
    // Equal ends fix the lifetime, so frame counts in the tests are exact.
    p.lifeLo = p.lifeHi = lifeSeconds;
    p.lifeMode = lifeMode;
    return p;
}

class EffectPlayTest : public EngineTest::ArenaFixture {
protected:
    void TearDown() override {
        // Handles go first, while the slots they refer to still exist; then the sets, and last the
        // arena.
        handles.clear();
        EffectManager::getInstance()->unregisterAll();
        ArenaFixture::TearDown();
    }
    // Registers what the writer holds; the image stays alive with the fixture.
    void registerWriter(Fx00Writer& w) {
        images.push_back(std::make_unique<std::vector<std::uint8_t>>(w.build()));
        XelEngine::EffectData data;
        data.image = images.back()->data();
        data.size = static_cast<std::uint32_t>(images.back()->size());
        EffectManager::getInstance()->registerEffectData(data, "test");
    }
    // Returns the handle even if the effect could not start, in which case isValid is false.
    // Handles are held by pointer, so earlier references survive when the vector grows.
    EffectPlay& play(const std::string& name, const Matrix44& world = Matrix44::identity(),
                     std::uint8_t mirror = 0) {
        handles.push_back(std::make_unique<EffectPlay>());
        EffectPlayRequest request;
        request.name = name;
        request.matrix = world;
        request.mirror = mirror;
        EffectManager::getInstance()->play(request, *handles.back());
        return *handles.back();
    }
    // The handle must be valid, as the instance pointer is followed unchecked.
    static EffectInstance& instanceOf(const EffectPlay& handle) { return *handle.state().instance; }
    // Goes through the whole capacity, since live particles need not be packed at the front.
    static int aliveIn(const Fx::fxEmitterBase& e) {
        int n = 0;
        for (int i = 0; i < e.capacity(); ++i) {
            n += e.particles[i].alive != Fx::fxCoreBase::kFree ? 1 : 0;
        }
        return n;
    }
    // Frames of dt until the handle lets go of its effect (at most limit).
    static int updatesUntilFreed(EffectPlay& handle, int limit, float dt = 1.0f) {
        for (int n = 1; n <= limit; ++n) {
            handle.update(dt);
            if (!handle.isValid()) {
                return n;
            }
        }
        return -1;
    }

    TestSupport::GraphicsDevice gpu;
    std::vector<std::unique_ptr<std::vector<std::uint8_t>>> images;
    std::vector<std::unique_ptr<EffectPlay>> handles;
};

TEST_F(EffectPlayTest, ThePoolHandsOutSerialsFromOneAndRefusesTheHundredAndTwentyNinth) {
    Fx00Writer w;
    w.add(stillParticle()).add(Fx00Writer::draw()).add(Fx00Writer::node(0, 0));
    w.effect("spark", {Fx00Writer::unit(0)});
    registerWriter(w);
    EffectManager* manager = EffectManager::getInstance();

    EffectPlay& first = play("spark");
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first.state().serial, 1);
    // Starts at 1 because the first handle already has a slot, so the loop fills the pool exactly.
    for (int i = 1; i < EffectManager::kSlotCount; ++i) {
        ASSERT_TRUE(play("spark").isValid()) << i;
    }
    EXPECT_EQ(manager->slotsInUse(), EffectManager::kSlotCount);
    EXPECT_FALSE(play("spark").isValid()) << "no free slot";
    EXPECT_FALSE(play("unknown").isValid());
}

TEST_F(EffectPlayTest, AHandleWhoseSlotWasReusedActsOnNothing) {
    Fx00Writer w;
    w.add(stillParticle()).add(Fx00Writer::draw()).add(Fx00Writer::node(0, 0));
    w.effect("spark", {Fx00Writer::unit(0)});
    registerWriter(w);
    EffectPlay& stale = play("spark");
    const std::int32_t slot = stale.state().slot;
    // The stale handle keeps its old slot and serial, which is the state this test needs. The sets
    // are gone as well, so the writer is registered again.
    EffectManager::getInstance()->unregisterAll(); // ends every instance without telling its handle
    registerWriter(w);
    // Filling every slot makes sure that the stale one is taken again, whatever order the pool
    // hands them out in.
    for (int i = 0; i < EffectManager::kSlotCount; ++i) {
        play("spark");
    }
    const EffectInstance& reused = EffectManager::getInstance()->slot(slot);
    ASSERT_TRUE(reused.inUse.load());
    EXPECT_FALSE(stale.isValid());
    const float time = reused.time;
    stale.update(1.0f);
    stale.stop(true);
    stale.queueDraw();
    // Neither the update nor the immediate stop may reach the new owner of the slot.
    EXPECT_EQ(reused.time, time);
    EXPECT_TRUE(reused.inUse.load());
}

TEST_F(EffectPlayTest, ALateUnitKeepsTheEffectAliveAndAFinishedEffectIsFreedAtTheNextUpdate) {
    Fx00Writer w;
    Fx::EmitterNode silent = Fx00Writer::node(0, 0);
    // Emits nothing, so only the unit's pending start at frame 30 can keep this effect alive.
    silent.perEmission = 0;
    Fx::EmitterNode burst = Fx00Writer::node(1, 0);
    burst.perEmission = -1;
    w.add(stillParticle()).add(stillParticle(3.0f / 60.0f)).add(Fx00Writer::draw()).add(silent).add(burst);
    w.effect("late", {Fx00Writer::unit(0, 30)});
    w.effect("short", {Fx00Writer::unit(1)});
    registerWriter(w);

    EffectPlay& late = play("late");
    // Play counts as frame 1, so update 29 reaches frame 30. The unit starts there without
    // particles, and nothing is left to wait for.
    EXPECT_EQ(updatesUntilFreed(late, 100), 29) << "alive through frame 29, freed when frame 30 has nothing";
    EXPECT_EQ(EffectManager::getInstance()->slotsInUse(), 0);

    EffectPlay& quick = play("short");
    ASSERT_TRUE(quick.isValid());
    // The burst is complete straight after play, before any update.
    EXPECT_EQ(aliveIn(*instanceOf(quick).unitEmitter(0)), 8);
    EXPECT_EQ(updatesUntilFreed(quick, 100), 3) << "three-frame particles die at their third update";
}

TEST_F(EffectPlayTest, SoftStopKillsLoopingParticlesAndLetsFiniteOnesRunOut) {
    Fx00Writer w;
    // Particle 0 has life mode 1, the looping kind that a soft stop kills; particle 1 lives five
    // frames and may run out.
    w.add(stillParticle(kSeconds100, 1)).add(stillParticle(5.0f / 60.0f)).add(Fx00Writer::draw());
    Fx::EmitterNode endless = Fx00Writer::node(0, 0);
    endless.fadeOut = 10;
    w.add(endless).add(Fx00Writer::node(1, 0));
    w.effect("loop", {Fx00Writer::unit(0)});
    w.effect("finite", {Fx00Writer::unit(1)});
    registerWriter(w);

    EffectPlay& looping = play("loop");
    looping.update(1.0f);
    // Makes sure there are particles to kill, so that the zero below is the work of the stop.
    ASSERT_GT(aliveIn(*instanceOf(looping).unitEmitter(0)), 0);
    looping.stop(false);
    EXPECT_EQ(aliveIn(*instanceOf(looping).unitEmitter(0)), 0);
    EXPECT_FLOAT_EQ(instanceOf(looping).unitEmitter(0)->clock, -10000.0f)
        << "an endless emitter fades from its stop";
    // The stop empties the emitter but leaves the instance in its slot; the next update finds
    // nothing alive and frees it.
    EXPECT_EQ(updatesUntilFreed(looping, 10), 1);

    EffectPlay& finite = play("finite");
    finite.stop(false);
    const int left = updatesUntilFreed(finite, 100);
    EXPECT_GT(left, 1) << "the particles live on";
    // Five-frame particles that exist at the stop cannot outlast five more updates, and no new
    // ones follow.
    EXPECT_LE(left, 5);

    EffectPlay& now = play("finite");
    now.stop(true);
    EXPECT_FALSE(now.isValid());
    // Also shows that the two soft-stopped effects have given back their slots.
    EXPECT_EQ(EffectManager::getInstance()->slotsInUse(), 0);
}

TEST_F(EffectPlayTest, TheMirrorFlagMirrorsOnlyTheStartFrame) {
    Fx00Writer w;
    w.add(stillParticle()).add(Fx00Writer::draw()).add(Fx00Writer::node(0, 0));
    Fx::EffectUnit unit = Fx00Writer::unit(0);
    // With this flag a particle keeps the place where it was spawned, so the start frame's
    // position can still be read after an update.
    unit.placement = 2;
    unit.translation = {2.0f, 0.0f, 0.0f};
    w.effect("side", {unit});
    registerWriter(w);
    EffectPlay& handle = play("side", Matrix44::identity(), 1);
    handle.update(1.0f);
    const Fx::fxEmitterBase& e = *instanceOf(handle).unitEmitter(0);
    // Slot 0 was filled by play and mirrored from 2 to -2; slot 1 was filled by the update, from
    // the same unit.
    EXPECT_FLOAT_EQ(e.particles[0].position.x, -2.0f) << "the start frame's particle";
    EXPECT_FLOAT_EQ(e.particles[1].position.x, 2.0f) << "later ones are not mirrored";
}

TEST_F(EffectPlayTest, UnitsFollowTheObjectByTheirPlacementFlags) {
    Fx00Writer w;
    w.add(stillParticle()).add(Fx00Writer::draw()).add(Fx00Writer::node(0, 0));
    std::vector<Fx::EffectUnit> units;
    // Each flag is tested alone. The unit index is the position in this list, so unit 3 carries
    // flag 4.
    for (std::uint8_t flags : {0, 1, 2, 4}) {
        Fx::EffectUnit u = Fx00Writer::unit(0);
        u.placement = flags;
        units.push_back(u);
    }
    w.effect("follow", units);
    registerWriter(w);
    EffectPlay& handle = play("follow");
    // Falls between the two spawns: each unit's first particle was born with the object at 0, its
    // second with the object at 10.
    handle.setWorldMatrix(at(10.0f), nullptr); // the object moved after the start
    handle.update(1.0f);

    // Where each unit's first (start-frame) and second particle are seen: the outer matrix applied.
    struct Case {
        int unit;
        float first, second;
    };
    // Unit 0 stays at the start position. Units 1 and 3 carry along even the particle that already
    // exists. Unit 2 leaves that one at 0 and spawns the new one at 10.
    for (const Case& c :
         {Case{0, 0.0f, 0.0f}, Case{1, 10.0f, 10.0f}, Case{2, 0.0f, 10.0f}, Case{3, 10.0f, 10.0f}}) {
        const Fx::fxEmitterBase& e = *instanceOf(handle).unitEmitter(c.unit);
        // Stored positions are relative to the emitter's outer matrix, so units that move by that
        // matrix can only be compared after it is applied.
        auto seen = [&](int slot) { return Fx::transformPoint(e.outerMatrix, e.particles[slot].position).x; };
        EXPECT_FLOAT_EQ(seen(0), c.first) << "unit " << c.unit;
        EXPECT_FLOAT_EQ(seen(1), c.second) << "unit " << c.unit;
    }
}

// The draw pass: two layers, two passes, order keys and depth.
class EffectDrawTest : public EffectPlayTest {
protected:
    void SetUp() override {
        EffectPlayTest::SetUp();
        Fx00Writer w;
        w.add(stillParticle()).add(Fx00Writer::draw()).add(Fx00Writer::node(0, 0));
        w.effect("spark", {Fx00Writer::unit(0)});
        registerWriter(w);
        // A separate name, because manager in the base fixture is the component manager that runs
        // the layer callbacks.
        effects = EffectManager::getInstance();
    }
    void beforeLayer(int layer) { manager->runDrawCallbacks(layer, false); }
    void afterLayer(int layer) { manager->runDrawCallbacks(layer, true); }
    // Starts an instance and queues it at once, so it has to be called after beforeLayer and
    // before afterLayer.
    EffectPlay& queued(std::uint8_t pass, std::int32_t order, std::uint8_t depthSort, const Matrix44& world) {
        handles.push_back(std::make_unique<EffectPlay>());
        EffectPlayRequest request;
        request.name = "spark";
        request.matrix = world;
        request.pass = pass;
        request.order = order;
        request.depthSort = depthSort;
        effects->play(request, *handles.back());
        handles.back()->queueDraw();
        return *handles.back();
    }
    std::vector<const EffectInstance*> drawn() const { return effects->drawnInstances(); }
    // The lookup needs the type as well as the name: Color is read as a float4 and Timer as a
    // float array. The first four floats are copied, so a later change does not affect the result.
    static std::vector<float> constant(const char* name, std::int32_t type) {
        Xellib::ConstantEngine* c = Xellib::ConstantEngine::getInstance();
        const auto* v = static_cast<const float*>(c->valueOf(c->indexOf(Xellib::hashName(name), type)));
        return {v[0], v[1], v[2], v[3]};
    }

    EffectManager* effects = nullptr;
};

TEST_F(EffectDrawTest, AnEmptyLayerCapturesAndDrawsNothingButResetsTheColour) {
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // Red is set beforehand so that white afterwards can only come from the reset.
    Xellib::ConstantEngine::getInstance()->setFloat4Constant(Fx::ShaderConstants::Color, red);
    beforeLayer(2);
    afterLayer(2);
    EXPECT_EQ(effects->captureCount(), 0);
    EXPECT_TRUE(drawn().empty());
    EXPECT_EQ(constant("Color", Xellib::ConstantEngine::kFloat4), (std::vector<float>{1, 1, 1, 1}));
}

TEST_F(EffectDrawTest, OrderKeysThenDepthThenQueueOrder) {
    beforeLayer(2);
    const EffectPlay& five = queued(0, 5, 0, Matrix44::identity());
    const EffectPlay& minusOne = queued(0, -1, 0, Matrix44::identity());
    const EffectPlay& fiveAgain = queued(0, 5, 0, Matrix44::identity());
    afterLayer(2);
    // -1 sorts before 5, and the two with key 5 keep the order in which they were queued.
    EXPECT_EQ(drawn(), (std::vector<const EffectInstance*>{&instanceOf(minusOne), &instanceOf(five),
                                                           &instanceOf(fiveAgain)}));

    beforeLayer(2);
    const EffectPlay& near = queued(0, 0, 1, at(0, 0, 1));
    const EffectPlay& far = queued(0, 0, 1, at(0, 0, 9));
    const EffectPlay& alsoNear = queued(0, 0, 1, at(0, 0, 1));
    afterLayer(2);
    // Depths 1, 9, 1 become 1, 1, 9. The three from the first round do not appear again, so the
    // queue starts empty each time.
    EXPECT_EQ(drawn(), (std::vector<const EffectInstance*>{&instanceOf(near), &instanceOf(alsoNear),
                                                           &instanceOf(far)}))
        << "ascending depth along the camera axis; equal depths in queue order";
}

TEST_F(EffectDrawTest, EachLayerDrawsItsOwnQueueWithOneCapturePerPass) {
    beforeLayer(2);
    // Pass 1 is queued first on purpose, since the pass must outrank the queue order.
    const EffectPlay& second = queued(1, 0, 0, Matrix44::identity());
    const EffectPlay& first = queued(0, 0, 0, Matrix44::identity());
    afterLayer(2);
    EXPECT_EQ(effects->captureCount(), 2) << "pass 1 captures again and sees pass 0";
    EXPECT_EQ(drawn(), (std::vector<const EffectInstance*>{&instanceOf(first), &instanceOf(second)}));

    beforeLayer(4);
    afterLayer(4);
    EXPECT_TRUE(drawn().empty()) << "layer 4 does not draw what layer 2 queued";
    // Still the 2 from layer 2: an empty layer adds no capture.
    EXPECT_EQ(effects->captureCount(), 2);
}

TEST_F(EffectDrawTest, TheTimerCarriesTheInstancesElapsedFrames) {
    beforeLayer(2);
    EffectPlay& handle = queued(0, 0, 0, Matrix44::identity());
    // The updates come after queueing, so the timer must be taken from the instance when the layer
    // is drawn.
    handle.update(1.0f);
    handle.update(1.0f);
    afterLayer(2);
    const std::vector<float> timer = constant("Timer", Xellib::ConstantEngine::kFloatArray);
    // Two updates of one frame each. The start frame is not counted here, unlike in the instance's
    // time, which begins at 1.
    EXPECT_FLOAT_EQ(timer[1], 2.0f);
    EXPECT_FLOAT_EQ(timer[2], 0.0f);
    EXPECT_FLOAT_EQ(timer[3], 0.0f);
}

} // namespace
