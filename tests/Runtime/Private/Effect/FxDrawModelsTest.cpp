/*
 * Draws particles as models from a small pack built in memory and checks which parts reach the
 * device, with which shader, cull mode, constants and matrix. A test describes its draw records,
 * registers them with the pack, plays one frame and reads that frame's draws back. Effects share
 * one name, so tests that loop over cases clear the registered effects first. Parts are told apart
 * by the x translation of their matrix alone, which works because the particles stay at the origin
 * at scale 1.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SampleGame/Writers/Qmd2Writer.h"
#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/PostEffectManager.h"
#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "tests/Runtime/Private/Effect/FxDrawFixture.h"
#include "tests/support/PostEffectStage.h"

namespace {

using FxDrawTest::codeOf;
using FxDrawTest::Fx00Writer;
using FxDrawTest::localOf;
using FxDrawTest::paramOf;
using TestSupport::Qmd2Writer;
using TestSupport::VertexDraw;
using Xellib::shaderCode;

constexpr std::uint16_t kSkinFlags = 0x0497;
// Goes both to the recording device and to the model shader table, so that the two agree on one
// variant.
constexpr std::uint32_t kSkinMask = 0x10127;

// Model particles of a pack whose model 0 has three parts placed 10, 20 and 30 along x and whose model 1
// has no image.
class FxDrawModelsTest : public FxDrawTest::FxDrawFixture {
protected:
    void SetUp() override {
        FxDrawFixture::SetUp();
        shaderSet.setInUse(true);
        Qmd2Writer w;
        w.flags(kSkinFlags);
        for (int i = 0; i < 3; ++i) {
            w.vertex(Qmd2Writer::Vertex{});
        }
        w.joint("root", {0, 0, 0}, -1);
        w.material(Qmd2Writer::code("SKN0"));
        w.mesh({0, 1, 2});
        const auto c = &Qmd2Writer::constant;
        w.animation({c(0), c(0), c(0), c(0), c(0), c(0), c(1), c(1), c(1), c(1)});
        const std::vector<std::uint16_t> parts = {Qmd2Writer::attach(2, 0), Qmd2Writer::attach(3, 0)};
        // Places are 10 * (i + 1), giving 10, 20 and 30. None is 0, so a part drawn without its
        // own transform would show up.
        for (int i = 0; i < 3; ++i) {
            w.node(1, w.transform({10.0f * static_cast<float>(i + 1), 0, 0}, {0, 0, 0}, {1, 1, 1}), parts);
        }
        pack = TestSupport::effectModelPack({w.build(), {}});
        gpu.shaders(shaderCode("SKN0"), kSkinMask);
        Xellib::registerModelShader(&shaderSet, shaderCode("SKN0"), ~0u, kSkinMask, 0, {-1, -1, -1, -1});
        for (std::int32_t entry : {10, 12}) {
            const Fx::ShaderPair pair = Fx::fxShaderDx11::fixedEntry(entry);
            gpu.shaders(pair.code, pair.variant);
        }
    }
    // The record's texture field carries the model number for this kind. A choice of 0 or more
    // names one part, and -1 means all of them.
    static Fx::DrawRecord model(std::int16_t number, std::int16_t choice) {
        Fx::DrawRecord draw = Fx00Writer::draw(4);
        draw.texture = number;
        draw.modelChoice = choice;
        return draw;
    }
    // The parts drawn in the last frame, by their place along x.
    std::vector<float> partsDrawn() const {
        std::vector<float> xs;
        for (const VertexDraw& d : draws()) {
            xs.push_back(localOf(d).m[0][3]);
        }
        return xs;
    }

    Xellib::CQmd2Shader shaderSet;
    // The effect data receives a pointer into these bytes, so they stay a member. TearDown
    // unregisters the effects before the member is destroyed.
    std::vector<std::uint8_t> pack;
};

// With three parts, choice 1 gives the part at 20, and 5, past the last index, ends on the one at
// 30. The last case draws with -2, which takes over the choice the first record left for the
// spawn, here -1, so all three appear.
TEST_F(FxDrawModelsTest, TheModelChoicePicksAPartOrDrawsThemAll) {
    struct Case {
        std::vector<Fx::DrawRecord> chain;
        std::vector<float> parts;
    };
    Fx::DrawRecord spawnedAll = model(7, -1); // no such model: only sets the spawn's choice
    spawnedAll.next = 1;
    const Case cases[] = {
        {{model(0, 1)}, {20}},
        {{model(0, 5)}, {30}},
        {{model(0, -1)}, {10, 20, 30}},
        {{spawnedAll, model(0, -2)}, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        clearEffects();
        // One update leaves two particles alive if there is room, and each would draw its parts
        // again. The single slot keeps the list to one particle's parts. Registering resets the
        // node, so this is set anew for each case.
        node.capacity = 1;
        registerEffect(c.chain, &pack);
        playAndDraw();
        EXPECT_EQ(partsDrawn(), c.parts) << c.chain.back().modelChoice;
        EXPECT_EQ(codeOf(draws().front()), "ftct");
    }
}

TEST_F(FxDrawModelsTest, MissingModelsDrawNothingAndLeaveCullingAlone) {
    for (std::int16_t number : {2, -1}) {
        clearEffects();
        Fx::DrawRecord draw = model(number, -1);
        draw.kindSwitch = 1;
        registerEffect({draw}, &pack);
        // A model that draws leaves the pending cull mode at 0, so finding the 1 still here shows
        // that neither the switch nor its undoing ran.
        Xellib::RenderState::getInstance()->pending().cullMode = 1;
        playAndDraw();
        EXPECT_TRUE(draws().empty()) << number;
        EXPECT_EQ(Xellib::RenderState::getInstance()->pending().cullMode, 1) << number;
    }
    clearEffects();
    registerEffect({model(1, -1)}, &pack);
    playAndDraw();
    EXPECT_TRUE(draws().empty()) << "a model without an image has no parts";
}

TEST_F(FxDrawModelsTest, CullingFollowsTheSwitchWhileTheModelDraws) {
    // A quad record first switches culling off on the device; the model record turns it on for itself.
    node.capacity = 1;
    Fx::DrawRecord quad = Fx00Writer::draw(0);
    quad.next = 1;
    Fx::DrawRecord draw = model(0, 0);
    draw.kindSwitch = 1;
    registerEffect({quad, draw}, &pack);
    playAndDraw();
    const std::vector<VertexDraw> got = draws();
    ASSERT_EQ(got.size(), 2u);
    D3D11_RASTERIZER_DESC desc{};
    // The mode is read from the state recorded with the draw, because the pending state is already
    // switched back by the time the frame is over.
    ASSERT_NE(got[1].record->state.rasterizerState, nullptr);
    got[1].record->state.rasterizerState->GetDesc(&desc);
    EXPECT_EQ(desc.CullMode, D3D11_CULL_BACK);
    EXPECT_EQ(desc.FrontCounterClockwise, TRUE);
    EXPECT_EQ(Xellib::RenderState::getInstance()->pending().cullMode, 0) << "off again after the model";
}

TEST_F(FxDrawModelsTest, TheSceneColourShaderGetsTheSceneAndItsValue) {
    Xellib::PostEffectManager* post = Xellib::PostEffectManager::getInstance();
    // The getter returns a const target, but the test has to size and create it before the draw
    // can bind it.
    auto* colour = const_cast<Xellib::ColorTarget*>(post->getCaptureColor());
    colour->setSize(8, 8);
    colour->create();
    node.capacity = 1;
    Fx::DrawRecord draw = model(0, 0);
    draw.shaderIndex = 2;
    draw.curves[9] = constant(0.75f);
    registerEffect({draw}, &pack);
    playAndDraw();
    ASSERT_EQ(draws().size(), 1u);
    const VertexDraw d = draws().front();
    EXPECT_EQ(codeOf(d), "ftmg");
    EXPECT_FLOAT_EQ(paramOf(d, 7), 0.75f);
    EXPECT_EQ(d.record->state.ps.resources[2], TestSupport::PostEffectStage::input(colour));
}

TEST_F(FxDrawModelsTest, OrientationKindsTurnTheModelOrSkipAParticleWithoutADirection) {
    struct Case {
        std::uint8_t orientation;
        Xellib::Vector4 eye;
        bool drawn;
    };
    const Case cases[] = {
        {6, {10.0f, 0.0f, 0.0f, 1.0f}, true},
        {2, {10.0f, 0.0f, 0.0f, 1.0f}, true},
        {4, {10.0f, 0.0f, 0.0f, 1.0f}, false}, // a still particle has no velocity to follow
        {6, {0.0f, 0.0f, 0.0f, 1.0f}, false},  // nor a way to an eye on it
    };
    for (const Case& c : cases) {
        clearEffects();
        // The target lies one unit from the eye along -x in all cases, so the view has a direction
        // even when the eye sits on the particle at the origin.
        look(c.eye, {c.eye.x - 1.0f, 0.0f, 0.0f, 1.0f});
        node.capacity = 1;
        Fx::DrawRecord draw = model(0, 0);
        draw.orientation = c.orientation;
        registerEffect({draw}, &pack);
        playAndDraw();
        const std::vector<VertexDraw> got = draws();
        ASSERT_EQ(got.size(), c.drawn ? 1u : 0u) << int(c.orientation);
        if (c.drawn) {
            const Xellib::Matrix44 local = localOf(got[0]);
            EXPECT_NEAR(local.m[0][2], 1.0f, 1e-5f) << "the model's z axis points at the eye";
            EXPECT_NEAR(local.m[1][1], 1.0f, 1e-5f) << "and stays upright";
        }
    }
}

} // namespace
