/*
 * Draws ribbons through the living particles of one emitter and checks the triangle strip that
 * results. Each point of a ribbon is a pair of vertices, one per edge, running from the youngest
 * particle to the oldest. Tests set a velocity, register a ribbon record, play some updates and
 * compare the strip with the particles' own places. The velocity has to be set before each
 * registration, which resets the description.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Private/Effect/FxMath.h"
#include "Runtime/Private/Effect/FxRender.h"
#include "tests/Runtime/Private/Effect/FxDrawFixture.h"

namespace {

using FxDrawTest::codeOf;
using FxDrawTest::Fx00Writer;
using TestSupport::VertexDraw;
using Xellib::Vector4;

// Ribbons through particles rising along y from the origin, one born per frame, seen from +z.
class FxDrawRibbonTest : public FxDrawTest::FxDrawFixture {
protected:
    void SetUp() override {
        FxDrawFixture::SetUp();
        look({0.0f, 0.0f, 10.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    }
    // The record's modelCount carries the subdivisions per span; a negative count subdivides as
    // finely and also pulls the head to the emitter. Size x is half the width, so the edges lie
    // 0.5 to either side.
    static Fx::DrawRecord ribbon(std::uint8_t kind, std::int16_t subdivisions) {
        Fx::DrawRecord draw = Fx00Writer::draw(kind);
        draw.modelCount = subdivisions;
        draw.size = {0.5f, 1.0f, 1.0f};
        return draw;
    }
    // Vertices 2n and 2n + 1 are the two edges of point n, so their mean lies on the ribbon's
    // centre line.
    static Vector4 centre(const VertexDraw& d, UINT pair) {
        return {(d.at(2 * pair, 0) + d.at(2 * pair + 1, 0)) / 2,
                (d.at(2 * pair, 1) + d.at(2 * pair + 1, 1)) / 2,
                (d.at(2 * pair, 2) + d.at(2 * pair + 1, 2)) / 2, 1.0f};
    }
    // The alive particles' drawn places, youngest first.
    std::vector<Vector4> placesByAge() const {
        const Fx::fxEmitterBase& e = emitter();
        std::vector<const Fx::fxCoreBase*> alive;
        for (int i = 0; i < e.capacity(); ++i) {
            if (e.particles[i].alive != Fx::fxCoreBase::kFree) {
                alive.push_back(&e.particles[i]);
            }
        }
        // Sorting by age matches the strip's order from head to tail, whatever slots the particles
        // occupy.
        std::sort(alive.begin(), alive.end(),
                  [](auto* a, auto* b) { return a->ageFraction < b->ageFraction; });
        std::vector<Vector4> out;
        for (const Fx::fxCoreBase* p : alive) {
            out.push_back(Fx::transformPoint(e.outerMatrix, p->position));
        }
        return out;
    }
};

TEST_F(FxDrawRibbonTest, FewerThanThreeUsablePointsDrawNothing) {
    struct Case {
        std::uint8_t kind;
        Fx::Vector3f velocity;
        int updates;
    };
    // One update leaves two particles, one point short. The last case has enough particles, but
    // without velocity they all share one place. The check on alive() rules out an empty frame for
    // lack of particles.
    for (const Case c : {Case{18, {0.0f, 1.0f, 0.0f}, 1}, Case{19, {0.0f, 1.0f, 0.0f}, 1},
                         Case{19, {0.0f, 0.0f, 0.0f}, 4}}) {
        clearEffects();
        velocity(c.velocity);
        registerEffect(ribbon(c.kind, 4));
        playAndDraw(0.0f, c.updates);
        ASSERT_GE(alive(), 2u);
        EXPECT_TRUE(draws().empty()) << int(c.kind) << " with " << alive() << " alive";
    }
}

TEST_F(FxDrawRibbonTest, EdgesRunThroughTheParticlesAndSplinesSubdivideThem) {
    struct Case {
        std::int16_t subdivisions;
        UINT vertices;
    };
    // Three updates leave four particles and so three spans. Unsubdivided that is 4 pairs, or 8
    // vertices; with 4 steps a span it is 3 * 4 + 1 = 13 pairs, or 26 vertices, for either sign.
    for (const Case c : {Case{0, 8}, Case{4, 26}, Case{-4, 26}}) {
        clearEffects();
        velocity({0.0f, 1.0f, 0.0f});
        registerEffect(ribbon(18, c.subdivisions));
        playAndDraw(0.0f, 3);
        ASSERT_EQ(alive(), 4u);
        const std::vector<VertexDraw> got = draws();
        ASSERT_EQ(got.size(), 1u) << c.subdivisions;
        const VertexDraw& d = got[0];
        EXPECT_EQ(codeOf(d), "fxbb");
        EXPECT_EQ(d.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        ASSERT_EQ(d.vertexCount, c.vertices) << c.subdivisions;
        // Only the unsubdivided ribbon has one pair per particle, so only there do pair and
        // particle indices match.
        if (c.subdivisions != 0) {
            continue;
        }
        const std::vector<Vector4> places = placesByAge();
        for (UINT i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(d.at(2 * i, 0), places[i].x - 0.5f) << i;
            EXPECT_FLOAT_EQ(d.at(2 * i + 1, 0), places[i].x + 0.5f) << i;
            EXPECT_FLOAT_EQ(d.at(2 * i, 1), places[i].y) << i;
            EXPECT_FLOAT_EQ(d.at(2 * i + 1, 2), places[i].z) << i;
        }
        EXPECT_FLOAT_EQ(d.at(7, 6), 1.0f) << "the tail's colour at the end of life";
    }
}

TEST_F(FxDrawRibbonTest, APulledHeadReachesTheEmitterBetweenSpawns) {
    struct Case {
        int halfSteps;
        bool between;
    };
    // A particle is born on each whole step. Seven half steps end at 3.5, between births, so the
    // head is at the emitter; eight end at 4.0, where the head is the newest particle itself.
    for (const Case c : {Case{7, true}, Case{8, false}}) {
        clearEffects();
        velocity({0.0f, 1.0f, 0.0f});
        registerEffect(ribbon(18, -4));
        playAndDraw(0.0f, c.halfSteps, 0.5f);
        const std::vector<VertexDraw> got = draws();
        ASSERT_EQ(got.size(), 1u) << c.halfSteps;
        const Vector4 head = centre(got[0], 0);
        const Vector4 expected = c.between ? emitter().unitPosition : placesByAge().front();
        EXPECT_FLOAT_EQ(head.x, expected.x) << c.halfSteps;
        EXPECT_FLOAT_EQ(head.y, expected.y) << c.halfSteps;
        EXPECT_FLOAT_EQ(head.z, expected.z) << c.halfSteps;
    }
    // Checked on the state the last case left. If the two places were equal, the loop could not
    // tell a pulled head from an unpulled one.
    EXPECT_NE(emitter().unitPosition.y, placesByAge().front().y) << "the two places differ";
}

TEST_F(FxDrawRibbonTest, AFacingRibbonAlongALineDoesNotTwist) {
    look({6.0f, 2.0f, 8.0f, 1.0f}, {0.0f, 2.0f, 0.0f, 1.0f});
    velocity({0.0f, 1.0f, 0.0f});
    registerEffect(ribbon(19, 0));
    playAndDraw(0.0f, 4);
    const std::vector<VertexDraw> got = draws();
    ASSERT_EQ(got.size(), 1u);
    const VertexDraw& d = got[0];
    ASSERT_EQ(d.vertexCount, 2 * alive());
    auto side = [&](UINT pair) {
        return Vector4{d.at(2 * pair + 1, 0) - d.at(2 * pair, 0), d.at(2 * pair + 1, 1) - d.at(2 * pair, 1),
                       d.at(2 * pair + 1, 2) - d.at(2 * pair, 2), 0.0f};
    };
    // A positive dot product with the first side means that no pair has swapped its edges, which
    // would cross the strip over itself.
    for (UINT pair = 1; pair < d.vertexCount / 2; ++pair) {
        EXPECT_GT(Xellib::dot3(side(pair), side(0)), 0.0f) << pair;
        EXPECT_NEAR(side(pair).y, 0.0f, 1e-5f) << "across the line, not along it";
    }
}

TEST_F(FxDrawRibbonTest, ARibbonLongerThanTheBatchIsDroppedAndCounted) {
    velocity({0.0f, 1.0f, 0.0f});
    // The count is the lowest 16-bit value, whose magnitude, 32768, does not fit the same type.
    // Three spans of it make 98305 pairs, or 196610 vertices.
    registerEffect(ribbon(18, -32768));
    playAndDraw(0.0f, 3);
    EXPECT_TRUE(draws().empty());
    EXPECT_EQ(Fx::fxRenderDx11::getInstance()->current().batchesDropped, 1u);
}

} // namespace
