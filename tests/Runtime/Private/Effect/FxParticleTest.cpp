/*
 * Spawns single particles from a hand-filled emitter and steps them frame by frame to check
 * chance, life, rotation, motion, sheet cells, world position and colour. The emitter points at
 * the fixture's node, particle record and draw record, so a test changes a field there and the
 * next spawn() or update() sees it. Random ranges are mostly closed by giving both ends the same
 * value, which makes the results exact.
 */
#include "Runtime/Private/Effect/FxParticle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Platform/Rand.h"
#include "SampleGame/Writers/Fx00Writer.h"

namespace {

using Fx::fxCoreBase;
using TestSupport::Fx00Writer;

// A node, particle record and draw record as a registered block holds them, keys included.
struct FxCoreBaseTest : ::testing::Test {
    FxCoreBaseTest() {
        record = Fx00Writer::particle();
        record.damping = curve(keepAll);
        node = Fx00Writer::node(0, 0);
        node.shapeVectors[0] = {1.0f, 2.0f, 3.0f};
        node.shapeVectors[1] = {9.0f, 9.0f, 9.0f};
        draw = Fx00Writer::draw();
        emitter.node = &node;
        emitter.record = &record;
        emitter.draw = &draw;
    }
    // The curve keeps the address of the keys as an integer, not a copy, so the vector must
    // outlive every use of the curve. That is why the keys are fixture members or named locals and
    // not temporaries.
    static Fx::fxCurve curve(const std::vector<Fx::CurveKey>& keys) {
        return {static_cast<std::int32_t>(keys.size()), 0, reinterpret_cast<std::uintptr_t>(keys.data())};
    }
    void spawn(fxCoreBase& p) { fxCoreBase::spawn(p, emitter, emitter.worldMatrix, nullptr); }
    void update(fxCoreBase& p) { fxCoreBase::update(p, record, draw, 0, nullptr); }

    const std::vector<Fx::CurveKey> keepAll = {{0.0f, 1.0f}};
    const std::vector<Fx::CurveKey> half = {{0.0f, 0.5f}};
    Fx::ParticleRecord record;
    Fx::EmitterNode node;
    Fx::DrawRecord draw;
    Fx::fxEmitterState emitter;
};

TEST_F(FxCoreBaseTest, ChanceDecidesBeforeAnythingChanges) {
    record.chance = 100;
    for (int i = 0; i < 50; ++i) {
        fxCoreBase p;
        spawn(p);
        EXPECT_EQ(p.alive, fxCoreBase::kAlive);
    }
    // Chance passes when K, a random number from 0 to 99, is not above it. So 100 passes every
    // time, and 0 still passes when K is 0.
    record.chance = 0;
    int spawned = 0;
    for (unsigned seed = 1; seed < 400; ++seed) {
        Crt::srand(seed);
        const bool kIsZero = Crt::rand() % 100 == 0;
        // Seeding again rewinds the generator after the peek at K. The prediction holds only while
        // the chance test is the first random number that spawn() takes.
        Crt::srand(seed);
        fxCoreBase p;
        spawn(p);
        EXPECT_EQ(p.alive == fxCoreBase::kAlive, kIsZero) << "seed " << seed;
        spawned += kIsZero ? 1 : 0;
        if (!kIsZero) {
            EXPECT_EQ(p.position.x, 0.0f) << "a declined spawn leaves the slot";
        }
    }
    EXPECT_GT(spawned, 0) << "the seeds cover a K of 0";

    record.chance = 100;
    emitter.spawnTime = 0.5f;
    fxCoreBase p;
    // Chance is back at 100, so the fractional spawn time alone must be what stops this spawn.
    spawn(p);
    EXPECT_EQ(p.alive, fxCoreBase::kFree) << "no spawn between whole spawn times";
}

TEST_F(FxCoreBaseTest, ABoxSpawnMirrorsItsFirstVectorIntoTheSecond) {
    fxCoreBase p;
    // The spawn writes into the node itself: the 9s in the second vector become the negated first
    // vector, and the position then lies between the two corners.
    spawn(p);
    EXPECT_EQ(node.shapeVectors[1].x, -1.0f);
    EXPECT_EQ(node.shapeVectors[1].y, -2.0f);
    EXPECT_EQ(node.shapeVectors[1].z, -3.0f);
    EXPECT_LE(std::abs(p.position.x), 1.0f);
    EXPECT_LE(std::abs(p.position.z), 3.0f);
    EXPECT_EQ(p.life, 60) << "one second";
}

TEST_F(FxCoreBaseTest, LifeModesEndOrLoop) {
    struct Case {
        std::uint8_t mode;
        int updates;
        bool alive;
    };
    // A life is 60 frames here. Modes 0 and 3 end on update 60, while modes 1 and 4 are still
    // alive after 1000 updates.
    const Case cases[] = {{0, 59, true}, {0, 60, false}, {1, 1000, true}, {3, 60, false}, {4, 1000, true}};
    for (const Case& c : cases) {
        record.lifeMode = c.mode;
        fxCoreBase p;
        spawn(p);
        for (int i = 0; i < c.updates; ++i) {
            update(p);
        }
        EXPECT_EQ(p.alive != fxCoreBase::kFree, c.alive) << "mode " << int(c.mode) << " after " << c.updates;
        if (c.mode == 1) {
            // Mode 1 starts its age over, so the fraction never rests at 1 even after many lives.
            EXPECT_LT(p.ageFraction, 1.0f);
        }
    }
    // A life of 0 frames ends on the first update, curves and all.
    record.lifeMode = 0;
    record.lifeLo = record.lifeHi = 0.0f;
    // The scale and colour curves have keys so that the update would really sample them, although
    // a life of 0 gives no meaningful age fraction.
    record.scale[0] = curve(half);
    draw.curves[0] = curve(half);
    fxCoreBase p;
    spawn(p);
    update(p);
    EXPECT_EQ(p.alive, fxCoreBase::kFree);
}

TEST_F(FxCoreBaseTest, AbsoluteRotationFollowsTheCurveWhateverTheStep) {
    record.rotationLo = record.rotationHi = {0.1f, 0.0f, 0.0f};
    // In absolute mode these two are the start and end angle of the curve: 0.2 + (0.6 - 0.2) * 0.5
    // = 0.4, plus the offset 0.1. The frame step of 3 must not enter.
    record.rotationSpeedLo = {0.2f, 0.0f, 0.0f};
    record.rotationSpeedHi = {0.6f, 0.0f, 0.0f};
    record.rotation[0] = curve(half);
    Fx::setFrameStep(3.0f);

    record.absoluteRotation = 1;
    fxCoreBase absolute;
    spawn(absolute);
    update(absolute);
    EXPECT_FLOAT_EQ(absolute.rotation.x, 0.4f + 0.1f) << "lerp(start, end, 0.5) + offset";

    // Equal ends fix the speed at 0.2, whatever the spawn picks. One stepped update then adds 0.5
    // * 0.2 * 3 = 0.3 to the starting 0.1.
    record.rotationSpeedHi = record.rotationSpeedLo;
    record.absoluteRotation = 0;
    fxCoreBase stepped;
    spawn(stepped);
    update(stepped);
    EXPECT_FLOAT_EQ(stepped.rotation.x, 0.1f + 0.5f * 0.2f * 3.0f);
}

TEST_F(FxCoreBaseTest, MotionAndSheetCells) {
    // Equal ends give a velocity of exactly 1 along x, and without gravity and with a damping of 1
    // it stays so. The start is random within the box, so the test measures from it.
    node.shapeVectors[2] = node.shapeVectors[3] = {1.0f, 0.0f, 0.0f};
    record.gravity = 0.0f;
    fxCoreBase p;
    spawn(p);
    const float x = p.position.x;
    update(p);
    update(p);
    EXPECT_FLOAT_EQ(p.position.x, x + 2.0f);

    // Frames per cell below 1 count as 1: the cell moves every frame.
    draw.uvMode = 3;
    // A sheet of 2 by 2 has 4 cells, so after 5 updates the cell has wrapped: 5 % 4 = 1.
    draw.sheet[0] = 2.0f;
    draw.sheet[1] = 2.0f;
    draw.tile[0] = 0.0f;
    fxCoreBase s;
    spawn(s);
    for (int i = 0; i < 5; ++i) {
        update(s);
    }
    EXPECT_EQ(s.cell, 1);
}

TEST_F(FxCoreBaseTest, WorldPositionAndColour) {
    record.orbitBaseLo = record.orbitBaseHi = {0.0f, 1.0f, 0.0f};
    fxCoreBase p;
    spawn(p);
    p.position = {5.0f, 0.0f, 0.0f, 1.0f};
    // With no rotation the orbit offset is not turned, so y is its plain 1 and x is 5 + 10 = 15.
    p.rotation = {0.0f, 0.0f, 0.0f, 0.0f};
    Xellib::Matrix44 m = Xellib::Matrix44::identity();
    m.m[0][3] = 10.0f;
    const Xellib::Vector4 w = fxCoreBase::worldPosition(p, record, m);
    EXPECT_FLOAT_EQ(w.x, 15.0f);
    EXPECT_FLOAT_EQ(w.y, 1.0f);

    const std::vector<Fx::CurveKey> over = {{0.0f, 2.0f}};
    draw.curves[0] = curve(over);
    draw.curves[1] = curve(half);
    draw.curves[3] = curve(keepAll);
    draw.randomColour = 1;
    p.randomColour = {0.5f, 0.5f, 0.5f, 1.0f};
    const Xellib::Vector4 tinted = fxCoreBase::colour(p, draw);
    const Xellib::Vector4 plain = fxCoreBase::plainColour(p, draw);
    EXPECT_FLOAT_EQ(plain.x, 1.0f) << "clamped";
    // The clamp comes before the random tint: 2 is cut to 1 and then halved to 0.5. Tinting first
    // would give 1.
    EXPECT_FLOAT_EQ(tinted.x, 0.5f);
    EXPECT_FLOAT_EQ(tinted.y, 0.25f);
    EXPECT_FLOAT_EQ(tinted.w, 1.0f);
}

} // namespace
