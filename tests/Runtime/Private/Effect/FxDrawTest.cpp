/*
 * Checks how effect draw records become geometry, first through the pure helpers for UVs, look-at
 * rotations and the circle table, then through whole draws recorded by a fake device. The device
 * tests share one pattern: fill a DrawRecord, register it as an effect, play and draw it, then
 * read shader code, topology, stride and raw vertex floats back from the recorded draws. Where a
 * test runs several cases it clears or replaces the effect between them. Vertices are read by
 * float index, so most expectations depend on the layout of the stream: position in floats 0 to 2,
 * colour from float 3, then what the kind adds.
 */
#include "Runtime/Private/Effect/FxDraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Private/Effect/EffectDrawSettings.h"
#include "Runtime/Private/Effect/EffectInstance.h"
#include "Runtime/Private/Effect/EffectManager.h"
#include "Runtime/Private/Effect/EffectObject.h"
#include "Runtime/Private/Effect/EffectPlay.h"
#include "Runtime/Private/Effect/FxEmitter.h"
#include "Runtime/Private/Effect/FxParticle.h"
#include "Runtime/Private/Effect/FxShader.h"
#include "SampleGame/Writers/Fx00Writer.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/PostEffectManager.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "tests/Runtime/Private/Effect/FxDrawFixture.h"
#include "tests/support/PostEffectStage.h"

namespace {

using Fx::QuadUVs;
using TestSupport::Fx00Writer;
using XelEngine::EffectManager;
using XelEngine::EffectPlay;
using XelEngine::EffectPlayRequest;

// Wraps one key as a curve that has the same value at each time. The curve stores the key's
// address as an integer and copies nothing, so the key must outlive each use of the curve.
Fx::fxCurve constantCurve(const Fx::CurveKey& key) {
    return {1, 0, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&key))};
}

// Corners come in the order (0,0), (0,1), (1,0), (1,1), so uv[0] and uv[3] are opposite ends of
// the quad and are enough to check offset and size.
TEST(FxQuadUVs, ScrollSheetAndCornerTurns) {
    const Fx::CurveKey quarter{0.0f, 0.25f};
    Fx::DrawRecord record = Fx00Writer::draw();
    Fx::fxCoreBase particle;
    QuadUVs uv;

    record.uvMode = 1;
    record.tile[0] = record.tile[1] = 0.5f;
    // The scroll is scaled by the tile: 0.25 * 0.5 = 0.125 at the first corner, and one tile
    // further, 0.125 + 0.5 = 0.625, at the last.
    record.curves[5] = record.curves[6] = constantCurve(quarter);
    Fx::computeQuadUVs(uv, record, particle, true);
    EXPECT_FLOAT_EQ(uv[0][0], 0.125f);
    EXPECT_FLOAT_EQ(uv[0][1], 0.125f);
    EXPECT_FLOAT_EQ(uv[3][0], 0.625f);
    EXPECT_FLOAT_EQ(uv[3][1], 0.625f);
    Fx::computeQuadUVs(uv, record, particle, false);
    EXPECT_FLOAT_EQ(uv[0][0], 0.0f) << "without animation the scroll starts at 0";
    EXPECT_FLOAT_EQ(uv[3][0], 0.5f);

    record.uvMode = 2;
    record.sheet[0] = 4.0f;
    record.sheet[1] = 2.0f;
    // Cells count along the rows: in a sheet of 4 by 2, cell 5 is column 5 % 4 = 1 and row 5 / 4 =
    // 1, so u runs from 0.25 to 0.5 and v from 0.5 to 1.
    particle.cell = 5;
    Fx::computeQuadUVs(uv, record, particle, true);
    EXPECT_EQ(uv, (QuadUVs{{{0.25f, 0.5f}, {0.25f, 1.0f}, {0.5f, 0.5f}, {0.5f, 1.0f}}}));

    // Both counts act as divisors for the cell size, so zero needs a rule of its own: the full
    // texture.
    record.sheet[0] = 0.0f;
    record.sheet[1] = 0.0f;
    particle.cell = 0;
    Fx::computeQuadUVs(uv, record, particle, true);
    EXPECT_EQ(uv, (QuadUVs{{{0, 0}, {0, 1}, {1, 0}, {1, 1}}})) << "an empty sheet reads as one cell";

    record.uvMode = 0;
    struct Turn {
        std::uint8_t rotation;
        float seed;
        QuadUVs expected;
    };
    // Rotations 0 to 3 are fixed turns. Rotation 4 with seed 0.6 gives the same corners as
    // rotation 2, and 5 with seed 0 the same as rotation 0. The value 9 has no turn and must leave
    // the corners as they are.
    const Turn turns[] = {
        {0, 0.0f, {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}}}, {1, 0.0f, {{{0, 1}, {1, 1}, {0, 0}, {1, 0}}}},
        {2, 0.0f, {{{1, 1}, {1, 0}, {0, 1}, {0, 0}}}}, {3, 0.0f, {{{1, 0}, {0, 0}, {1, 1}, {0, 1}}}},
        {4, 0.6f, {{{1, 1}, {1, 0}, {0, 1}, {0, 0}}}}, {5, 0.0f, {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}}},
        {9, 0.0f, {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}}},
    };
    for (const Turn& t : turns) {
        record.uvRotation = t.rotation;
        particle.seed = t.seed;
        // Cleared so that corners left from the previous turn cannot pass for a result of this
        // one.
        uv = {};
        Fx::computeQuadUVs(uv, record, particle, true);
        EXPECT_EQ(uv, t.expected) << "rotation " << int(t.rotation);
    }
}

// The result packs a strip's UVs into one vector: x and y are the start, z is the step in u from
// one pair of vertices to the next, and w is the v of the far edge. A strip has 32 pairs, hence
// the division by 31.
TEST(FxStripUVs, FramesCellsAndScroll) {
    const Fx::CurveKey quarter{0.0f, 0.25f};
    Fx::DrawRecord record = Fx00Writer::draw(6);
    Fx::fxCoreBase particle;
    // Mode 2 picks the frame by age: 0.5 * 4 frames = frame 2, which starts at u = 2 / 4 = 0.5.
    // One frame is 0.25 wide and is spread over the 31 steps.
    particle.ageFraction = 0.5f;
    record.tile[0] = 4.0f;
    record.tile[1] = 2.0f;
    record.uvMode = 2;
    Xellib::Vector4 r = Fx::computeStripUVs(record, particle, 0.0f);
    EXPECT_FLOAT_EQ(r.x, 0.5f) << "frame 2 of 4";
    EXPECT_FLOAT_EQ(r.z, 0.25f / 31.0f);
    EXPECT_FLOAT_EQ(r.w, 1.0f);
    // Mode 3 takes the particle's cell instead of its age: 3 / 4 = 0.75.
    record.uvMode = 3;
    particle.cell = 3;
    EXPECT_FLOAT_EQ(Fx::computeStripUVs(record, particle, 0.0f).x, 0.75f);
    // Without frames the full tile count of 4 is spread over the strip. In v the scroll gives 0.25
    // * 2 = 0.5, and the far edge lies two tiles on at 2.5.
    record.uvMode = 0;
    record.curves[5] = record.curves[6] = constantCurve(quarter);
    r = Fx::computeStripUVs(record, particle, 0.0f);
    EXPECT_FLOAT_EQ(r.x, 0.25f);
    EXPECT_FLOAT_EQ(r.y, 0.5f);
    EXPECT_FLOAT_EQ(r.z, 4.0f / 31.0f);
    EXPECT_FLOAT_EQ(r.w, 2.5f);
}

TEST(FxLookAt, AxesAndDegenerateDirections) {
    Xellib::Matrix44 m;
    // A target straight along +z with y up needs no turn, so the diagonal is all ones.
    ASSERT_TRUE(Fx::lookAtRotation(m, {0, 0, 5, 1}, {0, 0, 0, 1}, {0, 1, 0, 0}));
    EXPECT_FLOAT_EQ(m.m[2][2], 1.0f);
    EXPECT_FLOAT_EQ(m.m[1][1], 1.0f);
    EXPECT_FLOAT_EQ(m.m[0][0], 1.0f);
    // The up vector has length 2 on purpose: the axis in the matrix must still come out with
    // length 1.
    ASSERT_TRUE(Fx::lookAtRotationUp(m, {3, 0, 0, 1}, {0, 0, 0, 1}, {0, 2, 0, 0}));
    EXPECT_FLOAT_EQ(m.m[1][1], 1.0f) << "the y axis stays on the up vector";
    EXPECT_FLOAT_EQ(m.m[2][0], -1.0f);
    EXPECT_FALSE(Fx::lookAtRotation(m, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 1, 0, 0})) << "target at origin";
    EXPECT_FALSE(Fx::lookAtRotation(m, {0, 4, 0, 1}, {0, 0, 0, 1}, {0, 1, 0, 0})) << "up along the way";
    // After the sideways look above, this entry was 0, so the 1 shows that a failed call still
    // writes the matrix and leaves no stale rotation behind.
    EXPECT_FLOAT_EQ(m.m[0][0], 1.0f);
}

// The step is 2 * pi / 31 = 0.2026834, so entry 31 comes round to entry 0 again and a strip built
// on the table has no gap. The last entries are compared with a tolerance because they only meet
// the start up to rounding.
TEST(FxCircle, ThirtyOneStepsCloseTheCircle) {
    const Fx::CircleTable& t = Fx::circleTable();
    EXPECT_FLOAT_EQ(t[0].x, 1.0f);
    EXPECT_FLOAT_EQ(t[0].y, 1.0f);
    EXPECT_NEAR(t[31].x, 1.0f, 1e-4f);
    EXPECT_NEAR(t[31].z, 0.0f, 1e-3f);
    EXPECT_NEAR(t[8].z, -std::sin(8 * 0.2026834f), 1e-6f);
}

using FxDrawTest::codeOf;
using FxDrawTest::FxDrawFixture;
using FxDrawTest::paramOf;
using TestSupport::VertexDraw;

constexpr auto kList = D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
constexpr auto kStrip = D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP;

// The scene capture targets given real views, so the scene textures bind something the draws record.
struct SceneViews {
    // Sizes and creates both targets before their views are fetched. The manager hands the targets
    // out as const, hence the cast.
    SceneViews() {
        Xellib::PostEffectManager* post = Xellib::PostEffectManager::getInstance();
        for (const Xellib::ColorTarget* target : {post->getCaptureColor(), post->getCaptureDepth()}) {
            auto* t = const_cast<Xellib::ColorTarget*>(target);
            t->setSize(8, 8);
            t->create();
        }
        colour = TestSupport::PostEffectStage::input(post->getCaptureColor());
        depth = TestSupport::PostEffectStage::input(post->getCaptureDepth());
    }
    // Borrowed views, kept for comparison with what a draw has bound; this struct never releases
    // them.
    ID3D11ShaderResourceView* colour = nullptr;
    ID3D11ShaderResourceView* depth = nullptr;
};

using FxDrawPassTest = FxDrawFixture;

// Nothing driven by hand: the effect object is a root of the component manager, and the engine's
// update, sync and layer-2 draw start, advance and draw it.
TEST_F(FxDrawPassTest, AnEffectObjectIsDrawnByTheEnginesOwnFrame) {
    registerEffect(Fx00Writer::draw(0));
    look({0.0f, 0.0f, -10.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    XelEngine::EffectPlayParam param;
    param.name = "spark";
    param.loop = 1;
    XelEngine::EffectObject* effect = XelEngine::EffectObject::create(param, 1);
    // Runs one whole engine frame and returns how many draws it added. The device's list keeps
    // growing, so the count has to be a difference.
    const auto engineFrame = [this] {
        manager->update(1.0f);
        manager->sync();
        const std::size_t before = gpu.draws().size();
        manager->draw(2);
        return gpu.draws().size() - before;
    };
    std::size_t drawn = 0;
    // Three frames but only two draws are asked for, which leaves one frame for the effect to
    // start.
    for (int frame = 0; frame < 3; ++frame) {
        drawn += engineFrame();
    }
    EXPECT_GE(drawn, 2u) << "a draw a frame once the effect has started";
    EXPECT_TRUE(effect->handle()->isValid());

    effect->stop(1, 1);
    // The first frame after the stop is run without looking at its draws; only the next one has to
    // be empty.
    engineFrame();
    EXPECT_EQ(engineFrame(), 0u) << "an ended effect draws nothing";
}

TEST_F(FxDrawPassTest, KindsWithoutGeometryDrawNothingAndTheChainGoesOn) {
    for (std::uint8_t kind : {3, 9, 15, 17}) {
        Fx::DrawRecord first = Fx00Writer::draw(kind);
        // Links to the record at index 1 of the same effect. If a kind without geometry ended the
        // chain, the quad of the second record would be missing.
        first.next = 1;
        clearEffects();
        registerEffect({first, Fx00Writer::draw(0)});
        playAndDraw();
        ASSERT_EQ(draws().size(), 1u) << "kind " << int(kind);
        EXPECT_EQ(draws().back().vertexCount, 4u * alive()) << "the second record draws a quad per particle";
    }
}

TEST_F(FxDrawPassTest, DepthFlagsSoftDepthAndTheSceneTextures) {
    // Built before the effect is played, so that the views exist when the draw binds the scene
    // textures.
    const SceneViews scene;
    ASSERT_NE(scene.depth, nullptr);
    XelEngine::setEffectSoftDepthScale(30.0f);
    XelEngine::setEffectNearValue(0.1f);
    Fx::DrawRecord draw = Fx00Writer::draw(0);
    draw.depthFlags = 2;
    draw.softDepth = 44.0f;
    registerEffect(draw);
    playAndDraw();
    // Reads the render state as the draw left it, so it has to come after playAndDraw.
    const Xellib::RenderState::Description& pending = Xellib::RenderState::getInstance()->pending();
    EXPECT_EQ(pending.depthEnable, 0);
    EXPECT_EQ(pending.depthWrite, 0);
    EXPECT_EQ(pending.cullMode, 0);
    ASSERT_EQ(draws().size(), 1u);
    const VertexDraw d = draws().back();
    // The scale goes to the shader twice: as its reciprocal, 1 / 30, and multiplied into the
    // record's soft depth, 44 * 30 = 1320.
    EXPECT_FLOAT_EQ(paramOf(d, 2), 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(paramOf(d, 3), 44.0f * 30.0f);
    EXPECT_FLOAT_EQ(paramOf(d, 27), 0.1f) << "the effect near value beside the scene depth";
    EXPECT_EQ(d.record->state.ps.resources[3], scene.depth);
    EXPECT_EQ(d.record->state.ps.resources[2], scene.colour);
}

TEST_F(FxDrawPassTest, TexturesBindOnlyInsideTheirContainer) {
    const std::vector<std::uint8_t> textures = TestSupport::dataTextureImage(2);
    // The image holds textures 0 and 1, so 2 is the first number past its end. It must run before
    // 1: the other way round, the view bound for texture 1 would still sit in slot 0 and look like
    // a binding for 2.
    for (std::int16_t number : {2, 1}) { // the device keeps a slot's last binding
        clearEffects();
        Fx::DrawRecord draw = Fx00Writer::draw(0);
        draw.texture = number;
        registerEffect({draw}, nullptr, &textures);
        playAndDraw();
        ASSERT_EQ(draws().size(), 1u);
        EXPECT_EQ(draws().back().record->state.ps.resources[0] != nullptr, number < 2) << number;
    }
}

TEST_F(FxDrawPassTest, AnEmptySheetIsWrittenBackAsOneCell) {
    Fx::DrawRecord draw = Fx00Writer::draw(0);
    draw.uvMode = 2;
    registerEffect(draw);
    playAndDraw();
    // Looks at the manager's data, not at the local record: drawing has replaced the zeros there,
    // so later draws find a sheet of one by one.
    const Fx::DrawRecord& stored = EffectManager::getInstance()->dataSet(0).draws[0];
    EXPECT_EQ(stored.sheet[0], 1.0f);
    EXPECT_EQ(stored.sheet[1], 1.0f);
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws().back().at(3, 7), 1.0f) << "the one cell spans the texture";
}

// One table row per kind, with the submissions expected in order. Strides tell the layouts apart:
// 28 bytes is position and colour (7 floats), 36 adds a UV pair (9 floats), and 52 adds a corner
// offset of four floats as well. Kind 8 is the one that submits twice, a list and then a strip.
TEST_F(FxDrawPassTest, EveryKindSubmitsItsShaderStreamsAndTopology) {
    struct Submission {
        std::string code;
        D3D11_PRIMITIVE_TOPOLOGY topology;
        UINT vertices, stride;
    };
    struct Case {
        std::uint8_t kind, kindSwitch;
        // Goes into size.z. Strips draw whole turns of 64 vertices each, so 2.7 gives two turns
        // and 128 vertices.
        float turns;
        std::vector<Submission> expected;
    };
    const Submission quad{"fxct", kList, 4, 36};
    const Case cases[] = {
        {0, 0, 1, {quad}},
        {16, 0, 1, {quad}},
        {5, 0, 1, {quad}},
        {1, 0, 1, {{"fxbb", kList, 4, 52}}},
        {1, 1, 1, {{"fxbs", kList, 4, 52}}},
        {2, 0, 1, {{"fxbb", kList, 4, 52}}},
        {12, 0, 1, {{"fxmg", kList, 4, 52}}},
        {14, 0, 1, {{"fxbd", kList, 4, 44}}},
        {10, 0, 1, {{"fxcl", kList, 4, 28}}}, // the glow pass draws only what faces the eye
        {13, 0, 1, {{"fxcl", kList, 3, 28}}},
        {8, 0, 1, {{"fxcl", kList, 3, 28}, {"fxcl", kStrip, 8, 28}}},
        {6, 0, 1, {{"fxct", kStrip, 64, 36}}},
        {7, 0, 1, {{"fxct", kStrip, 64, 36}}},
        {11, 0, 1, {{"fxct", kStrip, 64, 36}}},
        {11, 0, 2.7f, {{"fxct", kStrip, 128, 36}}},
    };
    look({0.0f, 0.0f, 10.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    for (const Case& c : cases) {
        clearEffects();
        // Some kinds, such as 5, stretch along the velocity and draw nothing without one. It
        // points across the view, because along the view there would be no side to widen to.
        velocity({0.0f, 1.0f, 0.0f});
        // One particle at most, so that the vertex counts in the table are those of a single
        // particle.
        node.capacity = 1;
        Fx::DrawRecord draw = Fx00Writer::draw(c.kind);
        draw.kindSwitch = c.kindSwitch;
        draw.size.z = c.turns;
        const Fx::fxCurve radius = constant(1.0f);
        draw.curves[7] = draw.curves[9] = radius;
        registerEffect(draw);
        playAndDraw();
        const std::vector<VertexDraw> got = draws();
        ASSERT_EQ(got.size(), c.expected.size()) << "kind " << int(c.kind);
        for (std::size_t i = 0; i < got.size(); ++i) {
            const Submission& e = c.expected[i];
            EXPECT_EQ(codeOf(got[i]), e.code) << "kind " << int(c.kind);
            EXPECT_EQ(got[i].topology, e.topology) << "kind " << int(c.kind);
            EXPECT_EQ(got[i].vertexCount, e.vertices) << "kind " << int(c.kind);
            EXPECT_EQ(got[i].stride, e.stride) << "kind " << int(c.kind);
            // Runs through the whole buffer as if it belonged to vertex 0: a float index beyond
            // the stride reaches into the following vertices.
            for (UINT f = 0; f < got[i].vertexCount * got[i].stride / 4; ++f) {
                ASSERT_FALSE(std::isnan(got[i].at(0, f))) << "kind " << int(c.kind);
            }
        }
    }
}

TEST_F(FxDrawPassTest, ADiamondQuadCarriesTheSquaresUVsAndASecondTextureSwitchesTheShader) {
    Fx::DrawRecord draw = Fx00Writer::draw(0);
    draw.modelChoice = 1;
    registerEffect(draw);
    playAndDraw();
    ASSERT_EQ(draws().size(), 1u);
    const VertexDraw d = draws().back();
    ASSERT_EQ(d.stride, 36u);
    // The diamond has its corners at the middles of the square's edges, in the same order as the
    // square's corners, so each keeps the UV of the corner it replaces.
    const float corners[4][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {1, 0, 0}};
    const float uvs[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (UINT v = 0; v < 4; ++v) {
        for (UINT i = 0; i < 3; ++i) {
            EXPECT_EQ(d.at(v, i), corners[v][i]) << v;
        }
        EXPECT_EQ(d.at(v, 7), uvs[v][0]) << v;
        EXPECT_EQ(d.at(v, 8), uvs[v][1]) << v;
        EXPECT_FLOAT_EQ(d.at(v, 6), 1.0f);
    }
    EXPECT_EQ(codeOf(d), "fxct");

    // Index 0 is a real texture here, not "none": setting it is enough to change the shader and
    // widen the vertex by two floats.
    draw.texture2 = 0;
    replaceEffect(draw);
    playAndDraw();
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(codeOf(draws().back()), "fxcm");
    EXPECT_EQ(draws().back().stride, 36u + 8u) << "a second UV per vertex";
}

TEST_F(FxDrawPassTest, FacingQuadsTurnWithTheCameraAndAreAlwaysSquare) {
    Fx::DrawRecord draw = Fx00Writer::draw(16);
    // Asks for the diamond, which this kind must ignore: the first corner stays at (-1, 1, 0)
    // instead of the diamond's (-1, 0, 0).
    draw.modelChoice = 1;
    registerEffect(draw);
    playAndDraw();
    ASSERT_EQ(draws().size(), 1u);
    const VertexDraw d = draws().back();
    EXPECT_EQ((std::vector<float>{d.at(0, 0), d.at(0, 1), d.at(0, 2)}), (std::vector<float>{-1, 1, 0}));
}

// All four vertices share the particle's centre, and the corner travels in floats 7 to 10 for the
// shader to apply. Kind 1 takes size.x for both width and height, so a size of (2, 3, 4) gives
// (-2, 2, 4, 1); kinds 2 and 12 use size.y for the height and give (-2, 3, 4, 1).
TEST_F(FxDrawPassTest, SpritesSitAtTheCentreAndCarryTheirCornersAsOffsets) {
    struct Case {
        std::uint8_t kind, kindSwitch;
        std::string code;
        std::vector<float> firstOffset;
    };
    const Case cases[] = {{1, 0, "fxbb", {-2, 2, 4, 1}},
                          {1, 1, "fxbs", {-2, 2, 4, 1}},
                          {12, 0, "fxmg", {-2, 3, 4, 1}},
                          {2, 0, "fxbb", {-2, 3, 4, 1}}};
    for (const Case& c : cases) {
        Fx::DrawRecord draw = Fx00Writer::draw(c.kind);
        draw.kindSwitch = c.kindSwitch;
        draw.size = {2.0f, 3.0f, 4.0f};
        replaceEffect(draw);
        playAndDraw();
        ASSERT_EQ(draws().size(), 1u) << int(c.kind);
        const VertexDraw d = draws().back();
        EXPECT_EQ(codeOf(d), c.code);
        ASSERT_EQ(d.stride, 52u);
        EXPECT_EQ(d.vertexCount, 4u * alive());
        EXPECT_EQ((std::vector<float>{d.at(0, 7), d.at(0, 8), d.at(0, 9), d.at(0, 10)}), c.firstOffset)
            << int(c.kind);
        // Vertex 3 is the corner diagonally opposite vertex 0, so both signs flip.
        EXPECT_EQ(d.at(3, 7), -d.at(0, 7)) << int(c.kind);
        EXPECT_EQ(d.at(3, 8), -d.at(0, 8)) << int(c.kind);
        for (UINT v = 0; v < 4; ++v) {
            EXPECT_EQ((std::vector<float>{d.at(v, 0), d.at(v, 1), d.at(v, 2)}),
                      (std::vector<float>{0, 0, 0}));
        }
    }
}

TEST_F(FxDrawPassTest, ShadedSpritesWithoutASelectableShaderDrawNothing) {
    Fx::DrawRecord draw = Fx00Writer::draw(2);
    // An index that selects no shader must drop the draw rather than fall back on the plain sprite
    // shader.
    draw.shaderIndex = 3; // no numbered list-B shader is registered
    registerEffect(draw);
    playAndDraw();
    EXPECT_TRUE(draws().empty());
}

TEST_F(FxDrawPassTest, ShadedSpritesHandListShadersTheShadingVectorsPerVertex) {
    constexpr std::uint32_t kShadedVariant = 0x1 | (0x7Fu << 8) | 0x10000;
    // The shader is registered first, so that it is there when initialize runs and the record's
    // index 1 can select it.
    gpu.shaders(Xellib::shaderCode("bc00"), kShadedVariant);
    Fx::fxShaderDx11::getInstance()->initialize();
    Fx::DrawRecord draw = Fx00Writer::draw(2);
    draw.shaderIndex = 1;
    draw.curves[5] = constant(0.25f);
    draw.curves[3] = constant(0.5f);
    registerEffect(draw);
    playAndDraw();
    ASSERT_EQ(draws().size(), 1u);
    const VertexDraw d = draws().back();
    EXPECT_EQ(codeOf(d), "bc00");
    // Position, seven vectors of four floats and a UV pair: 132 bytes or 33 floats. The vectors
    // start at floats 3, 7, 11 and so on up to 27, so float 6 is the w of the first, 11 the x of
    // the third and 30 the w of the last.
    ASSERT_EQ(d.stride, 12u + 7u * 16u + 8u);
    EXPECT_EQ(d.at(3, 11), 0.25f) << "the first shading vector starts with the +176 curve";
    EXPECT_EQ(d.at(3, 6), 0.5f) << "the particle's own colour";
    EXPECT_EQ(d.at(3, 30), 0.5f) << "the last shading vector repeats it";
}

TEST_F(FxDrawPassTest, StretchedQuadsRunAlongTheVelocityAndStillParticlesDrawNothing) {
    Fx::DrawRecord draw = Fx00Writer::draw(5);
    draw.size = {2.0f, 3.0f, 1.0f};
    registerEffect(draw);
    playAndDraw();
    EXPECT_TRUE(draws().empty()) << "a particle without velocity has nothing to stretch along";

    clearEffects();
    velocity({0.5f, 0.0f, 0.0f});
    registerEffect(draw);
    playAndDraw();
    EXPECT_TRUE(draws().empty()) << "stretched straight along the view: no side to widen along";

    // Same record and velocity as in the run before; only the value passed to playAndDraw differs,
    // and now the quad has a side to widen along.
    clearEffects();
    velocity({0.5f, 0.0f, 0.0f});
    registerEffect(draw);
    playAndDraw(5.0f);
    ASSERT_EQ(draws().size(), 1u);
    const VertexDraw d = draws().back();
    ASSERT_EQ(d.stride, 36u);
    // Distances between corners are compared instead of positions, so the test need not know how
    // far the particle has moved.
    auto gap = [&](UINT a, UINT b, UINT axis) { return d.at(a, axis) - d.at(b, axis); };
    // size.y is the half length and size.x the half width: 2 * 3 = 6 from front to back, 2 * 2 = 4
    // across.
    EXPECT_FLOAT_EQ(gap(0, 1, 0), 6.0f) << "front to back is twice the stretch";
    EXPECT_FLOAT_EQ(gap(0, 1, 1), 0.0f);
    EXPECT_FLOAT_EQ(gap(2, 0, 0), 0.0f) << "the sides run across the velocity";
    // The side may tilt in y and z to face the eye, so its length is measured over both axes.
    EXPECT_FLOAT_EQ(std::hypot(gap(2, 0, 1), gap(2, 0, 2)), 4.0f);
}

TEST_F(FxDrawPassTest, SceneColourQuadsWalkTheSlotsInOrderUnlessStretched) {
    // Two particles flying at the eye: the older one (slot 0) is nearer and redder.
    look({0.0f, 0.0f, 10.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    struct Case {
        std::uint8_t orientation;
        bool olderFirst;
    };
    // Both cases ask for depth sorting. Orientation 0 still draws in slot order, so the older
    // particle comes first; orientation 4 draws the farther one first, which puts the older and
    // nearer one last.
    for (const Case c : {Case{0, true}, Case{4, false}}) {
        clearEffects();
        particle.lifeLo = particle.lifeHi = 0.1f;
        velocity({0.0f, 0.5f, 1.0f});
        Fx::DrawRecord draw = Fx00Writer::draw(14);
        draw.depthSort = 1;
        draw.orientation = c.orientation;
        // Red rises with age from 0 to 1, which makes a quad's colour tell which particle it
        // belongs to.
        draw.curves[0] = ramp(0.0f, 1.0f);
        registerEffect(draw);
        playAndDraw();
        ASSERT_EQ(alive(), 2u);
        std::vector<float> reds;
        // Takes the red of the first vertex of each quad, so the order comes out the same whether
        // the quads share a draw or have one each.
        for (const VertexDraw& d : draws()) {
            for (UINT v = 0; v < d.vertexCount; v += 4) {
                reds.push_back(d.at(v, 3));
            }
        }
        ASSERT_EQ(reds.size(), 2u) << int(c.orientation);
        EXPECT_EQ(reds[0] > reds[1], c.olderFirst) << int(c.orientation);
    }
}

TEST_F(FxDrawPassTest, StillStretchedSceneQuadsDrawNothing) {
    // The particles have no velocity here. Orientation 4 needs one and draws nothing, while
    // orientation 0 places its quad without it.
    look({0.0f, 0.0f, 10.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    Fx::DrawRecord draw = Fx00Writer::draw(14);
    draw.orientation = 4;
    registerEffect(draw);
    playAndDraw(2.0f);
    EXPECT_TRUE(draws().empty()) << "no facing vector to stretch along";
    draw.orientation = 0;
    replaceEffect(draw);
    playAndDraw(2.0f);
    EXPECT_EQ(draws().size(), 1u) << "placed quads need none";
}

} // namespace
