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
#include "Runtime/Private/Effect/EffectPlay.h"
#include "Runtime/Private/Effect/FxEmitter.h"
#include "Runtime/Private/Effect/FxParticle.h"
#include "Runtime/Private/Effect/FxShader.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/support/BatchDraws.h"
#include "tests/support/Fx00Writer.h"
#include "tests/support/GraphicsDevice.h"

namespace {

using Fx::QuadUVs;
using TestSupport::Fx00Writer;
using XelEngine::EffectManager;
using XelEngine::EffectPlay;
using XelEngine::EffectPlayRequest;

Fx::fxCurve constantCurve(const Fx::CurveKey& key) {
    return {1, 0, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&key))};
}

TEST(FxQuadUVs, ScrollSheetAndCornerTurns) {
    const Fx::CurveKey quarter{0.0f, 0.25f};
    Fx::DrawRecord record = Fx00Writer::draw();
    Fx::fxCoreBase particle;
    QuadUVs uv;

    record.uvMode = 1;
    record.tile[0] = record.tile[1] = 0.5f;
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
    particle.cell = 5;
    Fx::computeQuadUVs(uv, record, particle, true);
    EXPECT_EQ(uv, (QuadUVs{{{0.25f, 0.5f}, {0.25f, 1.0f}, {0.5f, 0.5f}, {0.5f, 1.0f}}}));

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
    const Turn turns[] = {
        {0, 0.0f, {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}}}, {1, 0.0f, {{{0, 1}, {1, 1}, {0, 0}, {1, 0}}}},
        {2, 0.0f, {{{1, 1}, {1, 0}, {0, 1}, {0, 0}}}}, {3, 0.0f, {{{1, 0}, {0, 0}, {1, 1}, {0, 1}}}},
        {4, 0.6f, {{{1, 1}, {1, 0}, {0, 1}, {0, 0}}}}, {5, 0.0f, {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}}},
        {9, 0.0f, {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}}},
    };
    for (const Turn& t : turns) {
        record.uvRotation = t.rotation;
        particle.seed = t.seed;
        uv = {};
        Fx::computeQuadUVs(uv, record, particle, true);
        EXPECT_EQ(uv, t.expected) << "rotation " << int(t.rotation);
    }
}

TEST(FxStripUVs, FramesCellsAndScroll) {
    const Fx::CurveKey quarter{0.0f, 0.25f};
    Fx::DrawRecord record = Fx00Writer::draw(6);
    Fx::fxCoreBase particle;
    particle.ageFraction = 0.5f;
    record.tile[0] = 4.0f;
    record.tile[1] = 2.0f;
    record.uvMode = 2;
    Xellib::Vector4 r = Fx::computeStripUVs(record, particle, 0.0f);
    EXPECT_FLOAT_EQ(r.x, 0.5f) << "frame 2 of 4";
    EXPECT_FLOAT_EQ(r.z, 0.25f / 31.0f);
    EXPECT_FLOAT_EQ(r.w, 1.0f);
    record.uvMode = 3;
    particle.cell = 3;
    EXPECT_FLOAT_EQ(Fx::computeStripUVs(record, particle, 0.0f).x, 0.75f);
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
    ASSERT_TRUE(Fx::lookAtRotation(m, {0, 0, 5, 1}, {0, 0, 0, 1}, {0, 1, 0, 0}));
    EXPECT_FLOAT_EQ(m.m[2][2], 1.0f);
    EXPECT_FLOAT_EQ(m.m[1][1], 1.0f);
    EXPECT_FLOAT_EQ(m.m[0][0], 1.0f);
    ASSERT_TRUE(Fx::lookAtRotationUp(m, {3, 0, 0, 1}, {0, 0, 0, 1}, {0, 2, 0, 0}));
    EXPECT_FLOAT_EQ(m.m[1][1], 1.0f) << "the y axis stays on the up vector";
    EXPECT_FLOAT_EQ(m.m[2][0], -1.0f);
    EXPECT_FALSE(Fx::lookAtRotation(m, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 1, 0, 0})) << "target at origin";
    EXPECT_FALSE(Fx::lookAtRotation(m, {0, 4, 0, 1}, {0, 0, 0, 1}, {0, 1, 0, 0})) << "up along the way";
    EXPECT_FLOAT_EQ(m.m[0][0], 1.0f);
}

TEST(FxCircle, ThirtyOneStepsCloseTheCircle) {
    const Fx::CircleTable& t = Fx::circleTable();
    EXPECT_FLOAT_EQ(t[0].x, 1.0f);
    EXPECT_FLOAT_EQ(t[0].y, 1.0f);
    EXPECT_NEAR(t[31].x, 1.0f, 1e-4f);
    EXPECT_NEAR(t[31].z, 0.0f, 1e-3f);
    EXPECT_NEAR(t[8].z, -std::sin(8 * 0.2026834f), 1e-6f);
}

// Effects drawn through the effect draw pass with the recording device.
class FxDrawPassTest : public EngineTest::ArenaFixture {
protected:
    void SetUp() override {
        ArenaFixture::SetUp();
        for (std::int32_t entry : {1, 2, 4, 6, 8}) {
            const Fx::ShaderPair pair = Fx::fxShaderDx11::fixedEntry(entry);
            TestSupport::registerShaderPair(pair.code, pair.variant);
        }
    }
    void TearDown() override {
        handles.clear();
        EffectManager::getInstance()->unregisterAll();
        ArenaFixture::TearDown();
    }
    // A still particle at the origin per emission, drawn by the chain of draws; the last draw records are
    // white and opaque over the particle's life.
    void registerEffect(std::vector<Fx::DrawRecord> chain, Fx::Vector3f velocity = {0.0f, 0.0f, 0.0f}) {
        Fx00Writer w;
        const Fx::fxCurve one = Fx00Writer::curve(w.keys({{0.0f, 1.0f}}), 1);
        Fx::ParticleRecord p = Fx00Writer::particle();
        p.lifeLo = p.lifeHi = 100.0f;
        for (Fx::fxCurve& c : p.scale) {
            c = one;
        }
        p.damping = one;
        w.add(p);
        for (Fx::DrawRecord& draw : chain) {
            for (int c = 0; c < 4; ++c) {
                draw.curves[c] = one;
            }
            w.add(draw);
        }
        Fx::EmitterNode node = Fx00Writer::node(0, 0);
        node.shapeVectors[2] = node.shapeVectors[3] = velocity;
        w.add(node);
        w.effect("spark", {Fx00Writer::unit(0)});
        images.push_back(std::make_unique<std::vector<std::uint8_t>>(w.build()));
        XelEngine::EffectData data;
        data.image = images.back()->data();
        data.size = static_cast<std::uint32_t>(images.back()->size());
        EffectManager::getInstance()->registerEffectData(data, "test");
    }
    void registerEffect(const Fx::DrawRecord& draw) { registerEffect(std::vector<Fx::DrawRecord>{draw}); }
    // Plays the effect, advances it once and draws it in the effect layer.
    void playAndDraw(float height = 0.0f) {
        handles.push_back(std::make_unique<EffectPlay>());
        EffectPlayRequest request;
        request.name = "spark";
        request.matrix.m[1][3] = height;
        EffectManager::getInstance()->play(request, *handles.back());
        handles.back()->update(1.0f);
        manager->runDrawCallbacks(2, false);
        handles.back()->queueDraw();
        manager->runDrawCallbacks(2, true);
    }
    unsigned alive() const {
        const Fx::fxEmitterBase& e = *handles.back()->state().instance->unitEmitter(0);
        unsigned n = 0;
        for (int i = 0; i < e.capacity(); ++i) {
            n += e.particles[i].alive != Fx::fxCoreBase::kFree ? 1u : 0u;
        }
        return n;
    }
    std::vector<TestSupport::BatchDraw> draws() const { return TestSupport::batchDraws(gpu.context()); }

    TestSupport::GraphicsDevice gpu;
    std::vector<std::unique_ptr<std::vector<std::uint8_t>>> images;
    std::vector<std::unique_ptr<EffectPlay>> handles;
};

TEST_F(FxDrawPassTest, KindsWithoutGeometryDrawNothingAndTheChainGoesOn) {
    for (std::uint8_t kind : {3, 9, 15, 17}) {
        Fx::DrawRecord first = Fx00Writer::draw(kind);
        first.next = 1;
        registerEffect({first, Fx00Writer::draw(0)});
        const std::size_t before = draws().size();
        playAndDraw();
        ASSERT_EQ(draws().size(), before + 1) << "kind " << int(kind);
        EXPECT_EQ(draws().back().count, 6u * alive()) << "the second record draws a quad per particle";
        EffectManager::getInstance()->unregisterAll();
        handles.clear();
    }
}

TEST_F(FxDrawPassTest, DepthFlagsSceneTexturesAndSoftDepth) {
    XelEngine::setEffectSoftDepthScale(30.0f);
    XelEngine::setEffectNearValue(0.1f);
    Fx::DrawRecord draw = Fx00Writer::draw(0);
    draw.depthFlags = 2;
    draw.softDepth = 0.5f;
    registerEffect(draw);
    playAndDraw();
    const Xellib::RenderState::Description& pending = Xellib::RenderState::getInstance()->pending();
    EXPECT_EQ(pending.depthEnable, 0);
    EXPECT_EQ(pending.depthWrite, 0);
    EXPECT_EQ(pending.cullMode, 0);
    const Fx::fxShaderDx11& shader = *Fx::fxShaderDx11::getInstance();
    EXPECT_FLOAT_EQ(shader.getP3(), 15.0f);
    ASSERT_EQ(draws().size(), 1u);
}

// Position, colour and first UV of one vertex, as the batcher interleaves them for "fxct".
struct PlainVertex {
    float position[3];
    float colour[4];
    float uv[2];
};

TEST_F(FxDrawPassTest, ADiamondQuadCarriesTheSquaresUVsAndASecondTextureSwitchesTheShader) {
    Fx::DrawRecord draw = Fx00Writer::draw(0);
    draw.modelChoice = 1;
    registerEffect(draw);
    playAndDraw();
    ASSERT_EQ(draws().size(), 1u);
    const TestSupport::BatchDraw d = draws().back();
    ASSERT_EQ(d.stride, sizeof(PlainVertex));
    ASSERT_GE(d.vertices.size(), 4 * sizeof(PlainVertex));
    PlainVertex v[4];
    std::memcpy(v, d.vertices.data(), sizeof v);
    const float corners[4][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {1, 0, 0}};
    const float uvs[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::vector<float>(v[i].position, v[i].position + 3),
                  std::vector<float>(corners[i], corners[i] + 3))
            << i;
        EXPECT_EQ(std::vector<float>(v[i].uv, v[i].uv + 2), std::vector<float>(uvs[i], uvs[i] + 2)) << i;
        EXPECT_FLOAT_EQ(v[i].colour[3], 1.0f);
    }
    EXPECT_EQ(Fx::fxShaderAccessor::getInstance()->getCode(), Xellib::shaderCode("fxct"));

    EffectManager::getInstance()->unregisterAll();
    handles.clear();
    draw.texture2 = 0;
    registerEffect(draw);
    playAndDraw();
    EXPECT_EQ(Fx::fxShaderAccessor::getInstance()->getCode(), Xellib::shaderCode("fxcm"));
    EXPECT_EQ(draws().back().stride, sizeof(PlainVertex) + 8) << "a second UV per vertex";
}

TEST_F(FxDrawPassTest, FacingQuadsTurnWithTheCameraAndAreAlwaysSquare) {
    Fx::DrawRecord draw = Fx00Writer::draw(16);
    draw.modelChoice = 1;
    registerEffect(draw);
    playAndDraw();
    ASSERT_EQ(draws().size(), 1u);
    PlainVertex v;
    std::memcpy(&v, draws().back().vertices.data(), sizeof v);
    EXPECT_EQ(std::vector<float>(v.position, v.position + 3), (std::vector<float>{-1, 1, 0}));
}

// Position, colour, corner offset and first UV of a sprite vertex.
struct SpriteVertex {
    float position[3];
    float colour[4];
    float offset[4];
    float uv[2];
};

TEST_F(FxDrawPassTest, SpritesSitAtTheCentreAndCarryTheirCornersAsOffsets) {
    struct Case {
        std::uint8_t kind, kindSwitch;
        std::uint32_t code;
        std::vector<float> firstOffset;
    };
    const Case cases[] = {{1, 0, Xellib::shaderCode("fxbb"), {-2, 2, 4, 1}},
                          {1, 1, Xellib::shaderCode("fxbs"), {-2, 2, 4, 1}},
                          {12, 0, Xellib::shaderCode("fxmg"), {-2, 3, 4, 1}}};
    for (const Case& c : cases) {
        Fx::DrawRecord draw = Fx00Writer::draw(c.kind);
        draw.kindSwitch = c.kindSwitch;
        draw.size = {2.0f, 3.0f, 4.0f};
        registerEffect(draw);
        playAndDraw();
        ASSERT_FALSE(draws().empty());
        const TestSupport::BatchDraw d = draws().back();
        EXPECT_EQ(Fx::fxShaderAccessor::getInstance()->getCode(), c.code);
        ASSERT_EQ(d.stride, sizeof(SpriteVertex));
        EXPECT_EQ(d.count, 6u * alive());
        SpriteVertex v[4];
        ASSERT_GE(d.vertices.size(), sizeof v);
        std::memcpy(v, d.vertices.data(), sizeof v);
        EXPECT_EQ(std::vector<float>(v[0].offset, v[0].offset + 4), c.firstOffset) << int(c.kind);
        EXPECT_EQ(v[3].offset[0], -v[0].offset[0]) << int(c.kind);
        EXPECT_EQ(v[3].offset[1], -v[0].offset[1]) << int(c.kind);
        for (const SpriteVertex& corner : v) {
            EXPECT_EQ(std::vector<float>(corner.position, corner.position + 3),
                      (std::vector<float>{0, 0, 0}));
        }
        EffectManager::getInstance()->unregisterAll();
        handles.clear();
    }
}

TEST_F(FxDrawPassTest, StretchedQuadsRunAlongTheVelocityAndStillParticlesDrawNothing) {
    Fx::DrawRecord draw = Fx00Writer::draw(5);
    draw.size = {2.0f, 3.0f, 1.0f};
    registerEffect({draw}, {0.0f, 0.0f, 0.0f});
    playAndDraw();
    EXPECT_TRUE(draws().empty()) << "a particle without velocity has nothing to stretch along";
    EffectManager::getInstance()->unregisterAll();
    handles.clear();

    registerEffect({draw}, {0.5f, 0.0f, 0.0f});
    playAndDraw();
    EXPECT_TRUE(draws().empty()) << "stretched straight along the view: no side to widen along";
    EffectManager::getInstance()->unregisterAll();
    handles.clear();

    registerEffect({draw}, {0.5f, 0.0f, 0.0f});
    playAndDraw(5.0f);
    ASSERT_EQ(draws().size(), 1u);
    const TestSupport::BatchDraw d = draws().back();
    ASSERT_EQ(d.stride, sizeof(PlainVertex));
    PlainVertex v[4];
    std::memcpy(v, d.vertices.data(), sizeof v);
    auto gap = [&](int a, int b, int axis) { return v[a].position[axis] - v[b].position[axis]; };
    EXPECT_FLOAT_EQ(gap(0, 1, 0), 6.0f) << "front to back is twice the stretch";
    EXPECT_FLOAT_EQ(gap(0, 1, 1), 0.0f);
    EXPECT_FLOAT_EQ(gap(2, 0, 0), 0.0f) << "the sides run across the velocity";
    const float across = std::hypot(gap(2, 0, 1), gap(2, 0, 2));
    EXPECT_FLOAT_EQ(across, 4.0f);
    for (const PlainVertex& corner : v) {
        EXPECT_FALSE(std::isnan(corner.position[0]));
    }
}

} // namespace
