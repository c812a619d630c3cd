/*
 * Drives a particle emitter by hand through the frame an effect instance would give it: update,
 * emit if allowed, advance the clock. The fixture builds the data set in its own vectors and binds
 * a parent and a child emitter to it, and each test changes nodes or records in place before
 * running frames or setting the clock directly. Births are observed by counting occupied slots,
 * drawing by a subclass that counts records. Particle slots belong to the test and have to be
 * attached before anything can be spawned.
 */
#include "Runtime/Private/Effect/FxEmitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Private/Effect/EffectData.h"
#include "Runtime/Private/Effect/FxParticle.h"
#include "SampleGame/Writers/Fx00Writer.h"

namespace {

using Fx::fxCoreBase;
using Fx::fxEmitterBase;
using TestSupport::Fx00Writer;
using Xellib::Matrix44;
using Xellib::Vector4;

// An emitter that counts the draw records it is asked to draw and the colour it drew them with.
class CountingEmitter : public fxEmitterBase {
public:
    void drawRecord(Fx::DrawRecord&) override {
        ++records;
        // Holds the alpha of the latest record only, and keeps its old value when nothing is
        // drawn, so it means something only after a record was counted.
        alpha = colour.w;
    }
    int records = 0;
    float alpha = 0.0f;
};

// A hand-built data set (two nodes, a particle record each, two draw records) and a parent emitter with
// its child, bound as an effect instance binds them.
struct FxEmitterTest : ::testing::Test {
    // The data set keeps raw pointers into these vectors, and the emitters keep pointers to the
    // nodes. Tests may change elements in place but must not resize the vectors afterwards.
    FxEmitterTest() {
        nodes = {Fx00Writer::node(0, 0), Fx00Writer::node(1, 1)};
        records = {Fx00Writer::particle(), Fx00Writer::particle()};
        for (Fx::ParticleRecord& r : records) {
            // Far longer than the few frames a test runs, so no particle dies and a rise in the
            // count of occupied slots is a birth.
            r.lifeLo = r.lifeHi = 100.0f;
        }
        draws = {Fx00Writer::draw(), Fx00Writer::draw()};
        set.nodeCount = 2;
        set.nodes = nodes.data();
        set.particleCount = 2;
        set.particles = records.data();
        set.drawCount = 2;
        set.draws = draws.data();
        emitter.bind(&set, &nodes[0]);
        child.bind(&set, &nodes[1]);
        // The step is shared state outside the fixture, and one test sets it to 0.5, so it is put
        // back to whole frames for each test.
        Fx::setFrameStep(1.0f);
    }
    // Sizes the slots by the node's capacity at this moment, so a test that changes the capacity
    // must do so before calling it. With no capacity the emitter gets null instead of a pointer to
    // an empty array.
    void giveParticles(fxEmitterBase& e, std::vector<fxCoreBase>& slots) {
        slots.assign(static_cast<std::size_t>(e.capacity()), fxCoreBase());
        e.particles = slots.empty() ? nullptr : slots.data();
    }
    int alive(const std::vector<fxCoreBase>& slots) const {
        int n = 0;
        for (const fxCoreBase& p : slots) {
            n += p.alive != fxCoreBase::kFree ? 1 : 0;
        }
        return n;
    }
    // One frame as the instance runs it for a unit.
    void frame(fxEmitterBase& e) {
        // The clock moves last, so the first frame updates and emits at the starting clock.
        // Advancing first would shift each birth by a frame.
        e.update();
        if (e.canEmit()) {
            e.emit(Matrix44::identity(), Matrix44::identity(), {1, 1, 1, 1}, nullptr, nullptr);
        }
        e.advanceTime();
    }

    std::vector<Fx::EmitterNode> nodes;
    std::vector<Fx::ParticleRecord> records;
    std::vector<Fx::DrawRecord> draws;
    XelEngine::EffectDataSet set;
    CountingEmitter emitter;
    CountingEmitter child;
    std::vector<fxCoreBase> slots, childSlots;
};

TEST_F(FxEmitterTest, AnIntervalEmitsAtOnceAndThenEachTimeTheFrameCrossesIt) {
    nodes[0].interval = 5;
    giveParticles(emitter, slots);
    std::vector<int> emittedAt;
    // Twelve frames, 0 to 11, leave room for exactly three emissions at a spacing of 5.
    for (int f = 0; f < 12; ++f) {
        const int before = alive(slots);
        frame(emitter);
        if (alive(slots) > before) {
            emittedAt.push_back(f);
        }
    }
    EXPECT_EQ(emittedAt, (std::vector<int>{0, 5, 10}));
}

TEST_F(FxEmitterTest, ABurstTriesEverySlotOnceUntilReset) {
    // A count of -1 asks for a burst: each slot gets one try, and with a chance of 50 some of them
    // decline.
    nodes[0].perEmission = -1;
    records[0].chance = 50;
    giveParticles(emitter, slots);
    frame(emitter);
    const int first = alive(slots);
    EXPECT_GT(first, 0);
    EXPECT_LT(first, emitter.capacity()) << "declined slots stay free";
    for (int f = 0; f < 5; ++f) {
        frame(emitter);
    }
    // Slots that declined are not tried again, although they are free; only reset allows another
    // burst.
    EXPECT_EQ(alive(slots), first) << "no second burst";
    EXPECT_FALSE(emitter.canEmit());
    emitter.reset();
    EXPECT_EQ(alive(slots), 0);
    EXPECT_TRUE(emitter.canEmit());
}

TEST_F(FxEmitterTest, AFullEmitterSpawnsNothingAndCannotEmit) {
    // More than there are slots, so one emission fills the emitter completely.
    nodes[0].perEmission = 100;
    giveParticles(emitter, slots);
    frame(emitter);
    ASSERT_EQ(alive(slots), emitter.capacity());
    const Vector4 first = slots[0].position;
    emitter.update();
    EXPECT_FALSE(emitter.canEmit());
    // Calls emit in spite of canEmit, to show that emit itself needs a free slot and does not
    // overwrite a living particle.
    emitter.emit(Matrix44::identity(), Matrix44::identity(), {1, 1, 1, 1}, nullptr, nullptr);
    EXPECT_EQ(slots[0].position.x, first.x) << "no particle is replaced";
}

TEST_F(FxEmitterTest, FadeAfterTheLastEmissionAndNothingDrawnPastIt) {
    nodes[0].lastFrame = 30;
    nodes[0].fadeOut = 10;
    emitter.next = &child;
    struct Case {
        float clock;
        int records;
        float alpha;
    };
    // The fade runs from frame 30 to 40: at 35 the alpha is (40 - 35) / 10 = 0.5. At 40 the record
    // is still drawn with alpha 0, and only past 40 is it skipped.
    for (const Case& c :
         {Case{20.0f, 1, 1.0f}, Case{35.0f, 1, 0.5f}, Case{40.0f, 1, 0.0f}, Case{41.0f, 0, 0.0f}}) {
        emitter.records = child.records = 0;
        emitter.clock = c.clock;
        emitter.draw(nullptr, 0);
        EXPECT_EQ(emitter.records, c.records) << c.clock;
        // The child's own clock is never set here, so its missing draw at 41 comes from the parent
        // having ended.
        EXPECT_EQ(child.records, c.records) << "the child follows, at " << c.clock;
        if (c.records > 0) {
            EXPECT_FLOAT_EQ(emitter.alpha, c.alpha) << c.clock;
        }
    }
    emitter.clock = 31.0f;
    EXPECT_FALSE(emitter.canEmit()) << "no emission after the last frame";
}

TEST_F(FxEmitterTest, AStoppedEndlessEmitterFadesFromItsStopClock) {
    nodes[0].fadeOut = 10;
    // A stopped emitter counts on from -10000. Five frames into a fade of 10 leave half the alpha,
    // and after eleven nothing is drawn.
    emitter.clock = -10000.0f + 5.0f;
    emitter.draw(nullptr, 0);
    EXPECT_FLOAT_EQ(emitter.alpha, 0.5f);
    emitter.records = 0;
    emitter.clock = -10000.0f + 11.0f;
    emitter.draw(nullptr, 0);
    EXPECT_EQ(emitter.records, 0);
}

TEST_F(FxEmitterTest, ADrawChainIsCutAfterElevenRecords) {
    // The record names itself as its successor, a chain without end; only the limit on records
    // stops the loop.
    draws[0].next = 0;
    emitter.draw(nullptr, 0);
    EXPECT_EQ(emitter.records, fxEmitterBase::kMaxDrawRecords);
}

TEST_F(FxEmitterTest, AHalfStepGivesBirthsOnWholeFramesOnly) {
    nodes[0].perEmission = 1;
    giveParticles(emitter, slots);
    Fx::setFrameStep(0.5f);
    std::vector<int> births;
    // The clock reads 0, 0.5, 1, 1.5 and so on. Each whole frame is met by two updates, and only
    // the first of them may give birth.
    for (int u = 0; u < 8; ++u) {
        const int before = alive(slots);
        frame(emitter);
        births.push_back(alive(slots) - before);
    }
    EXPECT_EQ(births, (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0}));
}

TEST_F(FxEmitterTest, FramesAreClampedToSixteenBits) {
    // Fractions are cut toward zero, so -2.7 gives -2 and not -3. Clocks outside the 16-bit range
    // stop at its ends, since converting them directly would be undefined.
    for (const auto& [clock, frame] : std::vector<std::pair<float, int>>{
             {-1e9f, -32768}, {-2.7f, -2}, {2.7f, 2}, {32767.9f, 32767}, {1e9f, 32767}}) {
        emitter.clock = clock;
        EXPECT_EQ(emitter.getFrame(), frame) << clock;
    }
}

TEST_F(FxEmitterTest, ChildrenSpawnAtParticlesThatHandOver) {
    records[0].childNode = 1;
    records[0].childStart = 0.0f;
    records[0].childEnd = 0.5f;
    // No shape offset, so the parent particle is born exactly at the spawn matrix, and the child's
    // position can be compared with 7.
    nodes[0].shapeVectors[0] = {0, 0, 0};
    emitter.next = &child;
    giveParticles(emitter, slots);
    giveParticles(child, childSlots);
    Matrix44 at = Matrix44::identity();
    at.m[0][3] = 7.0f;
    emitter.update();
    emitter.emit(at, Matrix44::identity(), {1, 1, 1, 1}, nullptr, nullptr);
    emitter.advanceTime();
    // Handing over happens in update. The first update ran before the parent had a particle, so
    // the child is still empty until the second one.
    EXPECT_EQ(alive(childSlots), 0);
    emitter.update();
    ASSERT_EQ(alive(childSlots), 1);
    EXPECT_EQ(child.spawnAtParticle, 1);
    EXPECT_NEAR(childSlots[0].position.x, 7.0f, 1e-4f) << "spawned at the parent particle";
}

TEST_F(FxEmitterTest, DistanceSpacedEmissionFillsTheWayBackToThePreviousUnitPosition) {
    nodes[0].shape = 3;
    nodes[0].capacity = 32;
    nodes[0].perEmission = 1;
    nodes[0].shapeVectors[0] = {0.0f, 0.0f, 1.0f}; // spacing 1
    giveParticles(emitter, slots);
    // Far from the origin: the walk must stop by the way left, not by the distance from the origin.
    emitter.previousUnitPosition = {100.0f, 0.0f, 0.0f, 1.0f};
    Matrix44 spawn = Matrix44::identity();
    spawn.m[0][3] = 104.5f;
    emitter.emit(spawn, Matrix44::identity(), {1, 1, 1, 1}, nullptr, nullptr);
    // The unit moved 4.5 with a spacing of 1, which leaves room for four whole steps.
    EXPECT_EQ(alive(slots), 4);
    for (const fxCoreBase& p : slots) {
        EXPECT_FALSE(std::isnan(p.position.x));
    }

    struct Case {
        float spacing;
        float from;
    };
    // Two ways to have no walk at all: a spacing of 0, which would never get anywhere, and a unit
    // standing at the previous position of 100. Both still give one particle.
    for (const Case& c : {Case{0.0f, 104.5f}, Case{1.0f, 100.0f}}) {
        emitter.reset();
        nodes[0].shapeVectors[0].z = c.spacing;
        spawn.m[0][3] = c.from;
        emitter.emit(spawn, Matrix44::identity(), {1, 1, 1, 1}, nullptr, nullptr);
        EXPECT_EQ(alive(slots), 1) << "one particle where the unit is, spacing " << c.spacing;
        EXPECT_FLOAT_EQ(slots[0].position.x, c.from);
    }
}

TEST_F(FxEmitterTest, ParticlesGatherInSlotOrderAndSortByAge) {
    giveParticles(emitter, slots);
    slots[1].alive = slots[4].alive = slots[6].alive = fxCoreBase::kAlive;
    slots[1].ageFraction = 0.9f;
    slots[4].ageFraction = 0.1f;
    slots[6].ageFraction = 0.5f;
    std::vector<fxCoreBase*> list(slots.size());
    // Gathering keeps slot order, 1, 4, 6, although the ages are 0.9, 0.1 and 0.5; sorting is a
    // separate step.
    ASSERT_EQ(emitter.gatherParticles(list.data(), draws[0], true), 3);
    EXPECT_EQ(list[0], &slots[1]);
    EXPECT_EQ(list[2], &slots[6]);
    list[3] = &slots[0]; // a free one sorts last
    fxEmitterBase::sortParticlesByAge(list.data(), 4);
    // Youngest first: 0.1, 0.5, 0.9.
    EXPECT_EQ(list[0], &slots[4]);
    EXPECT_EQ(list[1], &slots[6]);
    EXPECT_EQ(list[2], &slots[1]);
    EXPECT_EQ(list[3], &slots[0]);
}

TEST_F(FxEmitterTest, CapacityAndMemoryNeverGoNegative) {
    nodes[0].capacity = -5;
    EXPECT_EQ(emitter.capacity(), 0);
    // The size is unsigned, so a negative capacity carried into it would turn into a huge
    // allocation.
    EXPECT_EQ(emitter.getParticleMemorySize(), 0u);
    fxEmitterBase unbound;
    EXPECT_EQ(unbound.getParticleMemorySize(), 0u);
    // Nothing is asserted here: with no data bound, both calls only have to return.
    unbound.update();
    unbound.draw(nullptr, 0);
}

} // namespace
