/*
 * Tests the life cycle of a shadow map on a recording D3D11 context. The front object starts on a
 * shared default implementation, and setup replaces it with a depth or a variance one that owns
 * its targets. A begin call then redirects drawing into those targets, and the matching end call
 * restores the screen size and binds the targets as textures in slots 14 and 15, after a blur for
 * variance maps. The tests read recorded calls, the current pipeline state and raw texture bytes.
 * Records are cleared just before the step under test, so setup work is not counted.
 */
#include "Xellib/Source/Graphic/ShadowMap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Platform/D3D11/D3D11.h"
#include "Platform/D3D11/Testing.h"
#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/DepthTarget.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11GaussianBlur.h"
#include "tests/support/BatchDraws.h"
#include "tests/support/PostEffectStage.h"

namespace {

using Kind = D3D11Call::Kind;
using TestSupport::PostEffectStage;
using Xellib::ShadowMap;
using Xellib::ShadowMapDesc;

// The reserved field gets a non-zero value so that a test can see it reach the implementation
// unchanged.
ShadowMapDesc describe(std::uint32_t width, std::uint32_t height, bool variance) {
    ShadowMapDesc desc;
    desc.width = width;
    desc.height = height;
    desc.reserved = 7;
    desc.variance = variance ? 1 : 0;
    return desc;
}

class ShadowMapTest : public ::testing::Test {
protected:
    PostEffectStage stage;

    // Copies the matching calls in the order they were made, so the result stays valid when the
    // records are cleared or grow.
    std::vector<D3D11Call> callsOf(Kind kind) const {
        std::vector<D3D11Call> out;
        for (const D3D11Call& call : stage.context()->calls()) {
            if (call.kind == kind) {
                out.push_back(call);
            }
        }
        return out;
    }
    // Reads what is bound now and not what was once recorded, so it shows the final state after
    // several bindings.
    ID3D11ShaderResourceView* pixelSlot(int slot) const {
        return stage.context()->pipeline().ps.resources[static_cast<std::size_t>(slot)];
    }
};

TEST_F(ShadowMapTest, SetupMakesDepthOrVarianceTargetsOfTheDescribedSize) {
    for (const bool variance : {false, true}) {
        // A new map for each round, so both kinds are set up from the shared default.
        ShadowMap map;
        const ShadowMapDesc desc = describe(256, 128, variance);
        map.setup(&desc);
        ShadowMap::Impl* impl = map.getImpl();
        ASSERT_NE(impl, ShadowMap::sharedDefault());
        // Exactly one of the two casts must succeed, depending on the variance flag.
        EXPECT_EQ(dynamic_cast<Xellib::VarianceShadowMapImpl*>(impl) != nullptr, variance);
        EXPECT_EQ(dynamic_cast<Xellib::DepthShadowMapImpl*>(impl) != nullptr, !variance);
        EXPECT_EQ(impl->getWidth(), 256u);
        EXPECT_EQ(impl->getHeight(), 128u);
        EXPECT_EQ(impl->getReserved(), 7u);
        EXPECT_FLOAT_EQ(impl->getBlurSigma(), 3.0f);
        EXPECT_EQ(impl->getDepthTextureSlot(), 14);
        EXPECT_EQ(impl->getColourTextureSlot(), 15);
        // The second colour target of a variance map is the work target of its blur. Asking for an
        // index past the last target gives null, which index 2 checks for both kinds.
        const int colours = variance ? 2 : 1;
        for (int i = 0; i < 3; ++i) {
            Xellib::ColorTarget* colour = impl->getColourTarget(i);
            ASSERT_EQ(colour != nullptr, i < colours) << i;
            if (colour != nullptr) {
                EXPECT_EQ(colour->getFormat(), 16u) << "two 32-bit float channels";
                EXPECT_EQ(colour->getWidth(), 256u);
                EXPECT_EQ(colour->getHeight(), 128u);
                EXPECT_NE(colour->getView(), nullptr);
            }
        }
        ASSERT_NE(impl->getDepthTarget(), nullptr);
        EXPECT_EQ(impl->getDepthTarget()->getWidth(), 256u);
        EXPECT_NE(impl->getDepthTarget()->getView(), nullptr);
    }
}

TEST_F(ShadowMapTest, SetupWithNoneReleasesTheTargetsAndThePassesDoNothing) {
    // Taken before the first setup, so returning to this number later proves that each device
    // object of the map was released.
    const int before = Platform::D3D11::Testing::liveObjectCount();
    ShadowMap map;
    EXPECT_EQ(map.getImpl(), ShadowMap::sharedDefault());
    const ShadowMapDesc desc = describe(64, 64, true);
    map.setup(&desc);
    EXPECT_GT(Platform::D3D11::Testing::liveObjectCount(), before);
    // A null description is the way to drop the targets; the front falls back to the shared
    // default and stays usable.
    map.setup(nullptr);
    EXPECT_EQ(Platform::D3D11::Testing::liveObjectCount(), before);
    EXPECT_EQ(map.getImpl(), ShadowMap::sharedDefault());

    stage.context()->clearRecords();
    // The passes run on the default implementation, which must accept them without touching the
    // context. Callers need not check whether a map was set up.
    map.beginShadowMapPass();
    map.endShadowMapPass();
    map.drawColourTarget(0.0f, 0.0f, 100.0f, 100.0f);
    EXPECT_TRUE(stage.context()->calls().empty());

    {
        // The inner scope ends the map's life before the count is taken, so its destructor must
        // release the targets without a setup(nullptr) first.
        ShadowMap scoped;
        scoped.setup(&desc);
    }
    EXPECT_EQ(Platform::D3D11::Testing::liveObjectCount(), before) << "the front releases its map";
}

TEST_F(ShadowMapTest, DepthPassDrawsIntoItsTargetsAtTheShadowSizeAndBindsThemAfterwards) {
    ShadowMap map;
    const ShadowMapDesc desc = describe(512, 256, false);
    map.setup(&desc);
    ShadowMap::Impl* impl = map.getImpl();
    Xellib::ColorTarget* colour = impl->getColourTarget(0);
    Xellib::DepthTarget* depth = impl->getDepthTarget();
    stage.context()->clearRecords();

    map.beginShadowMapPass();
    std::vector<std::uint32_t> unbound;
    // The first value of the call is its start slot. D3D11 does not allow a resource to be shader
    // input and output at once, so the slots that may still hold these targets from the last frame
    // are emptied.
    for (const D3D11Call& call : callsOf(Kind::PSSetShaderResources)) {
        unbound.push_back(call.values[0]);
    }
    EXPECT_EQ(unbound, (std::vector<std::uint32_t>{14, 15}));
    ASSERT_EQ(stage.context()->boundRenderTargets().size(), 1u);
    EXPECT_EQ(stage.context()->boundRenderTargets()[0], colour->getView());
    EXPECT_EQ(stage.context()->boundDepthStencil(), depth->getView());
    EXPECT_EQ(stage.context()->viewports()[0].Width, 512.0f);
    EXPECT_EQ(stage.context()->viewports()[0].Height, 256.0f);
    // The screen size is kept here because the end call needs it to restore the viewport after the
    // 512 by 256 one.
    EXPECT_EQ(impl->getSavedWidth(), 1920);
    EXPECT_EQ(impl->getSavedHeight(), 1080);
    const auto clears = callsOf(Kind::ClearRenderTargetView);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].objects[0], colour->getView());
    float cleared[2] = {};
    // Reads the first texel of the colour texture, whose two channels are one 32-bit float each,
    // so the clear value is checked in memory and not only as a recorded call.
    std::memcpy(cleared, colour->getTexture()->getRecord(0)->resource->subresources()[0].bytes().data(),
                sizeof cleared);
    EXPECT_EQ(cleared[0], 100.0f);
    EXPECT_EQ(cleared[1], 100.0f);
    const auto depthClears = callsOf(Kind::ClearDepthStencilView);
    ASSERT_EQ(depthClears.size(), 1u);
    // The recorded values carry the clear flags and the stencil value; the depth value is not
    // among them, so it is checked through the texture bytes.
    EXPECT_EQ(depthClears[0].values,
              (std::vector<std::uint32_t>{D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 0}));
    const auto& depthBytes = depth->getTexture()->getRecord(0)->resource->subresources()[0].bytes();
    // A 24-bit depth of 1 is 0xFFFFFF and fills the three low bytes; the stencil takes the fourth.
    EXPECT_EQ((std::vector<std::uint8_t>(depthBytes.begin(), depthBytes.begin() + 4)),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x00}))
        << "depth 1, stencil 0";

    map.endShadowMapPass();
    EXPECT_EQ(stage.context()->viewports()[0].Width, 1920.0f) << "the saved screen size";
    // Depth goes to slot 14 and colour to slot 15, the same two slots that begin emptied.
    EXPECT_EQ(pixelSlot(14), PostEffectStage::input(depth));
    EXPECT_EQ(pixelSlot(15), PostEffectStage::input(colour));
    for (const int slot : {14, 15}) {
        // Checks the sampler twice: first as the engine's render state holds it, then as the D3D11
        // description made from it.
        const Xellib::RenderState::Sampler& s =
            Xellib::RenderState::getInstance()->applied().samplers[static_cast<std::size_t>(slot)];
        EXPECT_EQ((std::array<std::int32_t, 6>{s.mipFilter, s.filter, s.spare0, s.addressU, s.addressV,
                                               s.addressW}),
                  (std::array<std::int32_t, 6>{2, 3, 3, 2, 2, 2}))
            << slot;
        D3D11_SAMPLER_DESC sampler{};
        stage.context()->pipeline().ps.samplers[static_cast<std::size_t>(slot)]->GetDesc(&sampler);
        EXPECT_EQ(sampler.AddressU, D3D11_TEXTURE_ADDRESS_CLAMP);
        EXPECT_EQ(sampler.Filter, D3D11_FILTER_ANISOTROPIC);
    }
    EXPECT_TRUE(stage.passes().empty()) << "a depth map is not blurred";
}

TEST_F(ShadowMapTest, VarianceMapIsBlurredThroughItsWorkTargetAndBack) {
    ShadowMap map;
    const ShadowMapDesc desc = describe(128, 128, true);
    map.setup(&desc);
    // Differs from the default of 3, so the check further down shows that the map's own value was
    // used.
    map.setShadowBlurSigma(5.0f);
    Xellib::Dx11GaussianBlur* blur = Xellib::Dx11GaussianBlur::getInstance();
    // The blur is a singleton and must have its resources before the end call runs it.
    blur->setup(1920, 1080);
    blur->create();
    Xellib::ColorTarget* colour = map.getImpl()->getColourTarget(0);
    Xellib::ColorTarget* work = map.getImpl()->getColourTarget(1);
    map.beginShadowMapPass();
    // Cleared between begin and end, so the passes listed afterwards come from the end call alone.
    stage.clear();
    map.endShadowMapPass();
    const auto passes = stage.passes();
    // Asserted because the lines below index both passes.
    ASSERT_EQ(stage.codes(), (std::vector<std::string>{"GUSW", "GUSH"}));
    // The first pass reads the colour target and writes the work target, the second goes back.
    // After these two passes the result is in the colour target again, which is why slot 15 can
    // bind it; with an odd number it would remain in the work target.
    EXPECT_EQ(passes[0].inputs[0], PostEffectStage::input(colour));
    EXPECT_EQ(passes[0].output, PostEffectStage::view(work));
    EXPECT_EQ(passes[1].inputs[0], PostEffectStage::input(work));
    EXPECT_EQ(passes[1].output, PostEffectStage::view(colour));
    // The sigma reaches the shared blur object from the map, so maps with different values can use
    // the same blur.
    EXPECT_FLOAT_EQ(blur->getSigma(), 5.0f);
    EXPECT_EQ(pixelSlot(15), PostEffectStage::input(colour));
}

TEST_F(ShadowMapTest, TargetsAreDrawnIntoTheirRectangleOfTheVirtualScreen) {
    ShadowMap map;
    const ShadowMapDesc desc = describe(64, 64, false);
    map.setup(&desc);
    struct Case {
        bool colour;
        float x, y, w, h;
        float x0, y0, x1, y1;
    };
    // Rectangles are in pixels of a 1920 by 1080 screen with y downwards. For the first, x0 = 960
    // / 1920 * 2 - 1 = 0 and x1 = 1440 / 1920 * 2 - 1 = 0.5, while y1 = 1 - 810 / 1080 * 2 = -0.5.
    const Case cases[] = {{true, 960.0f, 540.0f, 480.0f, 270.0f, 0.0f, 0.0f, 0.5f, -0.5f},
                          {false, 0.0f, 0.0f, 1920.0f, 1080.0f, -1.0f, 1.0f, 1.0f, -1.0f}};
    for (const Case& c : cases) {
        stage.clear();
        if (c.colour) {
            map.drawColourTarget(c.x, c.y, c.w, c.h);
        } else {
            map.drawDepthTarget(c.x, c.y, c.w, c.h);
        }
        const auto passes = stage.passes();
        ASSERT_EQ(stage.codes(), (std::vector<std::string>{"2D00"}));
        // The two target classes differ, so one side is cast to the shared base to give the
        // conditional a common type.
        Xellib::RenderTarget* target =
            c.colour ? static_cast<Xellib::RenderTarget*>(map.getImpl()->getColourTarget(0))
                     : map.getImpl()->getDepthTarget();
        EXPECT_EQ(passes[0].inputs[0], PostEffectStage::input(target));
        // Depth testing must be off, or the picture could be hidden by what the screen already
        // holds.
        EXPECT_EQ(Xellib::RenderState::getInstance()->applied().depthEnable, 0);
        const auto draws = TestSupport::batchDraws(stage.context());
        ASSERT_FALSE(draws.empty());
        const TestSupport::BatchDraw& draw = draws.back();
        EXPECT_EQ(draw.count, 4u);
        EXPECT_EQ(draw.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        // A vertex is nine floats, 36 bytes; the size is asserted first because the loop copies
        // from fixed offsets.
        ASSERT_EQ(draw.stride, 36u);
        ASSERT_EQ(draw.vertices.size(), 4u * 36u);
        // Strip order is top left, top right, bottom left, bottom right, which gives the triangles
        // 0-1-2 and 1-2-3. Texture v grows downwards while clip y grows upwards, so the top edge
        // has v = 0.
        const float expected[4][4] = {{c.x0, c.y0, 0.0f, 0.0f},
                                      {c.x1, c.y0, 1.0f, 0.0f},
                                      {c.x0, c.y1, 0.0f, 1.0f},
                                      {c.x1, c.y1, 1.0f, 1.0f}};
        for (int v = 0; v < 4; ++v) {
            float vertex[9];
            // The vertices arrive as raw bytes, so they are copied into floats and not read
            // through a cast pointer.
            std::memcpy(vertex, draw.vertices.data() + v * 36, sizeof vertex);
            EXPECT_FLOAT_EQ(vertex[0], expected[v][0]) << v;
            EXPECT_FLOAT_EQ(vertex[1], expected[v][1]) << v;
            EXPECT_FLOAT_EQ(vertex[2], 0.0f) << v;
            EXPECT_FLOAT_EQ(vertex[3], 1.0f) << v;
            EXPECT_FLOAT_EQ(vertex[7], expected[v][2]) << v;
            EXPECT_FLOAT_EQ(vertex[8], expected[v][3]) << v;
        }
    }
}

} // namespace
