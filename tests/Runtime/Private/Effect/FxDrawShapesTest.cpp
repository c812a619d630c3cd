/*
 * Draws the shapes that are computed on the fly, namely glows, beams, shards, rings and spirals,
 * and checks their vertices against the sizes and curves of the draw record. Tests describe a
 * particle and one record, register, play one update and read the draws of that frame. In the
 * vertices read here, components 0 to 2 are the position, 3 to 6 the colour with alpha last, and 7
 * the first texture coordinate or, for a glow, its size. Registering resets the description, so
 * rotation, velocity and capacity are set before each call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Private/Effect/FxMath.h"
#include "Runtime/Private/Effect/FxRender.h"
#include "tests/Runtime/Private/Effect/FxDrawFixture.h"

namespace {

using FxDrawTest::codeOf;
using FxDrawTest::Fx00Writer;
using FxDrawTest::localOf;
using TestSupport::VertexDraw;
using FxDrawShapesTest = FxDrawTest::FxDrawFixture;

// Half a turn in radians, the unit of the particle rotations.
constexpr float kHalfTurn = 3.14159265f;

TEST_F(FxDrawShapesTest, GlowsBrightenAsTheUpAxisFacesTheEye) {
    look({0.0f, 0.0f, 10.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    struct Case {
        float h2; // squared cosine between the up axis and the way to the eye
        bool glows;
    };
    // The glow sets in above a squared cosine of 0.8, so the last two cases lie just on either
    // side. At 0.81, t is 0.05 and the size 2 * 0.0025 = 0.005; at 1, t is 1 and the size is the
    // full size y of 2.
    for (const Case c : {Case{1.0f, true}, Case{0.81f, true}, Case{0.79f, false}}) {
        clearEffects();
        // Turning the up axis by a about x leaves cos(a) of it pointing at the eye.
        const float a = kHalfTurn - std::acos(std::sqrt(c.h2));
        // The sum comes to a minus a quarter turn. For h2 = 0.81 the cosine is 0.9, a is about
        // 2.69 and the rotation about 1.12, whose sine is 0.9 again.
        particle.rotationLo = particle.rotationHi = {kHalfTurn / 2.0f + a - kHalfTurn, 0.0f, 0.0f};
        Fx::DrawRecord draw = Fx00Writer::draw(10);
        draw.size = {1.0f, 2.0f, 1.0f};
        registerEffect(draw);
        playAndDraw();
        const std::vector<VertexDraw> got = draws();
        ASSERT_EQ(got.size(), c.glows ? 2u : 1u) << c.h2;
        EXPECT_EQ(codeOf(got[0]), "fxcl");
        EXPECT_NEAR(got[0].at(0, 3), c.h2, 1e-4f) << "the flat quad's colour by h squared";
        EXPECT_FLOAT_EQ(got[0].at(0, 6), 1.0f) << "alpha is left";
        if (c.glows) {
            EXPECT_EQ(codeOf(got[1]), "fxbb");
            const float t = (c.h2 - 0.8f) * 5.0f;
            EXPECT_NEAR(got[1].at(2, 7), 2.0f * t * t, 1e-3f) << "the glow's size grows with t squared";
        }
    }
}

TEST_F(FxDrawShapesTest, GlowsCarryHalfTheParticlesAlpha) {
    look({0.0f, 0.0f, 10.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    // A quarter turn puts the up axis on the line to the eye. Its sign does not matter, since the
    // cosine is squared, so the glow is at full strength.
    particle.rotationLo = particle.rotationHi = {-kHalfTurn / 2.0f, 0.0f, 0.0f};
    Fx::DrawRecord draw = Fx00Writer::draw(10);
    // Curve 3 is the alpha. Half of 0.5 gives the 0.25 expected below, while the colour stays at
    // 1.
    draw.curves[3] = constant(0.5f);
    registerEffect(draw);
    playAndDraw();
    ASSERT_EQ(alive(), 2u);
    const std::vector<VertexDraw> got = draws();
    ASSERT_EQ(got.size(), 2u);
    ASSERT_EQ(got[1].vertexCount, 8u) << "both glows in one batch";
    for (UINT v = 0; v < 8; ++v) {
        EXPECT_FLOAT_EQ(got[1].at(v, 6), 0.25f) << v;
        EXPECT_FLOAT_EQ(got[1].at(v, 3), 1.0f) << v;
    }
}

TEST_F(FxDrawShapesTest, BeamsStartAtTheEmissionPointAndSkipParticlesOnIt) {
    look({0.0f, 0.0f, 10.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    Fx::DrawRecord draw = Fx00Writer::draw(13);
    draw.size = {0.5f, 3.0f, 1.0f};
    registerEffect(draw);
    playAndDraw();
    EXPECT_TRUE(draws().empty()) << "a particle on its anchor points nowhere";

    clearEffects();
    velocity({1.0f, 0.0f, 0.0f});
    registerEffect(draw);
    // The height of 5 moves the emission position off the world origin, so a beam that ignored the
    // emitter's matrix would fail the check on its start.
    playAndDraw(5.0f);
    const std::vector<VertexDraw> got = draws();
    ASSERT_FALSE(got.empty());
    const Fx::fxEmitterBase& e = emitter();
    const Xellib::Matrix44 local = localOf(got[0]);
    const Xellib::Vector4 start = Fx::transformPoint(local, {0.0f, 0.0f, 0.0f, 1.0f});
    const Xellib::Vector4 expected = Fx::transformPoint(e.outerMatrix, e.emissionPosition);
    EXPECT_FLOAT_EQ(start.y, expected.y) << "no target: every beam starts at the emission position";
    for (const VertexDraw& d : got) {
        ASSERT_EQ(d.vertexCount % 3, 0u);
        for (UINT v = 0; v < d.vertexCount; v += 3) {
            EXPECT_EQ(d.at(v, 0), 0.0f);
            EXPECT_EQ(d.at(v, 1), 0.0f);
            EXPECT_FLOAT_EQ(d.at(v, 6), 1.0f);
            EXPECT_EQ(d.at(v + 1, 6), 0.0f) << "the far edge fades out";
            // Each triangle has its tip at the local origin, so half the length of the sum of the
            // other two corners is the distance to the middle of the far edge.
            const float length = std::hypot(d.at(v + 1, 0) + d.at(v + 2, 0), d.at(v + 1, 1) + d.at(v + 2, 1),
                                            d.at(v + 1, 2) + d.at(v + 2, 2));
            EXPECT_FLOAT_EQ(length / 2.0f, 3.0f) << "the far point lies a size y out";
        }
    }
}

TEST_F(FxDrawShapesTest, ShardSkirtsCollapseWithoutDepthAndDegenerateShardsDrawNothing) {
    velocity({0.0f, 1.0f, 0.0f});
    Fx::DrawRecord draw = Fx00Writer::draw(8);
    draw.size = {1.0f, 1.0f, 0.0f};
    registerEffect(draw);
    playAndDraw();
    const std::vector<VertexDraw> got = draws();
    // Each particle makes two draws, the shard and then its skirt, so index 1 is the first
    // particle's skirt. Its 8 vertices are four pairs of corner and pushed point: three corners
    // and the first one repeated.
    ASSERT_EQ(got.size(), 2u * alive());
    const VertexDraw& skirt = got[1];
    ASSERT_EQ(skirt.vertexCount, 8u);
    for (UINT v = 0; v < 8; v += 2) {
        for (UINT i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(skirt.at(v + 1, i), skirt.at(v, i)) << "no depth: the pushed point is the corner";
        }
        EXPECT_FLOAT_EQ(skirt.at(v, 6), 0.5f) << "corners carry half the alpha";
        EXPECT_EQ(skirt.at(v + 1, 6), 0.0f);
    }
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(skirt.at(6, i), skirt.at(0, i)) << "the skirt closes on its first corner";
    }

    clearEffects();
    draw.size = {0.0f, 0.0f, 1.0f}; // every corner on the spawn point the skirt pushes away from
    // The velocity set above was reset by the first registration, so these particles rest on their
    // spawn point. With no extent either, the push has no direction.
    registerEffect(draw);
    playAndDraw();
    EXPECT_TRUE(draws().empty());
}

TEST_F(FxDrawShapesTest, RingsSpanTheirRadiiAndScrollAroundTheCircle) {
    node.capacity = 1;
    Fx::DrawRecord draw = Fx00Writer::draw(6);
    draw.tile[0] = 1.0f;
    draw.tile[1] = 1.0f;
    draw.curves[5] = constant(0.25f);
    // Curves 7 and 9 are the two radii, 8 is the inner height and 5 shifts u.
    draw.curves[7] = draw.curves[9] = constant(2.0f);
    draw.curves[8] = constant(0.5f);
    registerEffect(draw);
    playAndDraw();
    ASSERT_EQ(draws().size(), 1u);
    const VertexDraw d = draws().back();
    ASSERT_EQ(d.vertexCount, 64u);
    // The circle lies in x and z, so only those are compared between the edges. The 32 pairs span
    // 31 segments, and u runs from 0.25 at the first pair to 1.25 at the last.
    for (UINT v = 0; v < 64; v += 2) {
        for (UINT i = 0; i < 3; i += 2) {
            EXPECT_FLOAT_EQ(d.at(v, i), d.at(v + 1, i)) << "equal radii: a band of no width";
        }
        EXPECT_NEAR(std::hypot(d.at(v, 0), d.at(v, 2)), 2.0f, 1e-4f);
        EXPECT_FLOAT_EQ(d.at(v, 1), 0.5f) << "inner height";
    }
    EXPECT_FLOAT_EQ(d.at(0, 7), 0.25f);
    EXPECT_NEAR(d.at(62, 7), 1.25f, 1e-5f) << "u runs one whole tile around the circle";
    EXPECT_FLOAT_EQ(d.at(62, 7), d.at(63, 7));
}

TEST_F(FxDrawShapesTest, SpiralsDrawWholeTurnsWithFadingEnds) {
    struct Case {
        float turns;
        UINT vertices;
    };
    // The fraction of a turn is dropped: 2.7 becomes 2 turns of 32 pairs, or 128 vertices, and 0.5
    // becomes none.
    for (const Case c : {Case{2.7f, 128}, Case{0.5f, 0}}) {
        clearEffects();
        node.capacity = 1;
        Fx::DrawRecord draw = Fx00Writer::draw(11);
        draw.size = {0.1f, 0.05f, c.turns};
        draw.tile[0] = 1.0f;
        draw.curves[7] = constant(1.0f);
        draw.curves[8] = constant(2.0f);
        registerEffect(draw);
        playAndDraw();
        const std::vector<VertexDraw> got = draws();
        if (c.vertices == 0) {
            EXPECT_TRUE(got.empty()) << c.turns;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << c.turns;
        const VertexDraw& d = got[0];
        ASSERT_EQ(d.vertexCount, c.vertices);
        // Alpha is 0 on the outermost pair at each end, 0.5 on the next and 1 from the third
        // inward.
        const std::vector<float> ends = {d.at(0, 6),   d.at(1, 6),   d.at(2, 6),   d.at(3, 6),
                                         d.at(4, 6),   d.at(123, 6), d.at(124, 6), d.at(125, 6),
                                         d.at(126, 6), d.at(127, 6)};
        EXPECT_EQ(ends, (std::vector<float>{0, 0, 0.5f, 0.5f, 1, 1, 0.5f, 0.5f, 0, 0}));
        // The last of the 64 pairs is 63 steps from the first, so the radius reaches 1 + 6.3 = 7.3
        // and the height 3.15.
        EXPECT_NEAR(std::hypot(d.at(126, 0), d.at(126, 2)), 1.0f + 63 * 0.1f, 1e-4f)
            << "the inner radius grows by +32 per segment";
        EXPECT_NEAR(d.at(127, 1), 63 * 0.05f, 1e-5f) << "and climbs by +36";
        EXPECT_NEAR(d.at(127, 7) - d.at(126, 7), 1.0f / 62.0f, 1e-6f) << "u steps by 1 / (31 n)";
    }
}

TEST_F(FxDrawShapesTest, ASpiralLongerThanTheBatchIsDroppedAndCounted) {
    node.capacity = 1;
    Fx::DrawRecord draw = Fx00Writer::draw(11);
    // So many turns exceed even an unsigned 32-bit integer, so the length has to be judged before
    // it is narrowed to one.
    draw.size.z = 5.0e9f;
    registerEffect(draw);
    playAndDraw();
    EXPECT_TRUE(draws().empty());
    EXPECT_EQ(Fx::fxRenderDx11::getInstance()->current().batchesDropped, 1u);
}

} // namespace
