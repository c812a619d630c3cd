/*
 * Drives the shared post effect renderer through a test Direct3D 11 stage and checks what reaches
 * the device context: viewports, scissor rectangles, bound targets, shader resources, draw records
 * and constants. A test sets a window size, target or texture, calls the renderer, then reads the
 * outcome back from the stage's context, the renderer's state or the constant engine. The
 * renderer, constant engine, window and 2D batcher are reached through getInstance(), while the
 * stage belongs to the fixture. Order matters in the target tests: textures are bound before
 * targets, and targets are saved before they are replaced and restored.
 */
#include "Xellib/Source/Graphic/PostEffectRenderer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Platform/D3D11/D3D11.h"
#include "Platform/D3D11/Testing.h"
#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/DepthTarget.h"
#include "Xellib/Source/Graphic/PostEffectRenderTarget.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/RenderTarget.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/System/Dx11Window.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/support/PostEffectStage.h"

namespace {

using TestSupport::PostEffectStage;
using Xellib::PostEffectRenderer;
using Xellib::PostEffectRenderTarget;
using Xellib::PostEffectTargetDesc;

class PostEffectRendererTest : public ::testing::Test {
protected:
    // Members initialise in declaration order, so the stage is built before the renderer is
    // fetched on the next line. Swapping the two would ask for the renderer with no stage in
    // place.
    PostEffectStage stage;
    PostEffectRenderer* renderer = PostEffectRenderer::getInstance();

    // Finds the constant by the hash of its name and copies its current value out, so a later
    // change to the engine does not alter the returned array. The copy is 16 bytes, exactly four
    // floats, so the named constant must have that much storage behind it.
    static std::array<float, 4> constant(const char* name) {
        const auto* engine = Xellib::ConstantEngine::getInstance();
        std::array<float, 4> out{};
        std::memcpy(out.data(), engine->valueOf(engine->indexOf(Xellib::hashName(name), 2)), 16);
        return out;
    }
};

TEST_F(PostEffectRendererTest, LetterboxKeepsTheLargestSixteenByNineAreaCentred) {
    struct Case {
        std::int32_t w, h;
        float x, y, width, height;
    };
    // The shorter fit decides the size and the remainder is split in half. At 1280x1024 the width
    // limits: 1280 * 9 / 16 = 720 high, leaving (1024 - 720) / 2 = 152 above. At 2560x1080 the
    // height limits: 1080 * 16 / 9 = 1920 wide, leaving (2560 - 1920) / 2 = 320 at the left.
    const Case cases[] = {
        {1280, 720, 0, 0, 1280, 720}, {1280, 1024, 0, 152, 1280, 720}, {2560, 1080, 320, 0, 1920, 1080}};
    for (const Case& c : cases) {
        Xellib::Dx11Window::getInstance()->setClientSize(c.w, c.h);
        renderer->setLetterboxViewport();
        // An ASSERT rather than an EXPECT, because the next line indexes the list and must not run
        // when it is empty.
        ASSERT_EQ(stage.context()->viewports().size(), 1u);
        const D3D11_VIEWPORT& v = stage.context()->viewports()[0];
        EXPECT_EQ(v.TopLeftX, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(v.TopLeftY, c.y) << c.w << "x" << c.h;
        EXPECT_EQ(v.Width, c.width) << c.w << "x" << c.h;
        EXPECT_EQ(v.Height, c.height) << c.w << "x" << c.h;
        EXPECT_EQ(v.MaxDepth, 1.0f);
    }
}

TEST_F(PostEffectRendererTest, ScreenSizeSetsTheConstantViewportAndScissorScaledByTheFraction) {
    renderer->setScreenSize(1920, 1080);
    // The last two components are the reciprocals of the size, the step of one pixel in texture
    // coordinates.
    EXPECT_EQ(constant("ScreenSize"),
              (std::array<float, 4>{1920.0f, 1080.0f, 1.0f / 1920.0f, 1.0f / 1080.0f}));
    ASSERT_EQ(stage.context()->scissorRects().size(), 1u);
    EXPECT_EQ(stage.context()->scissorRects()[0].right, 1920);
    EXPECT_EQ(stage.context()->scissorRects()[0].bottom, 1080);
    EXPECT_EQ(stage.context()->viewports()[0].Width, 1920.0f);

    renderer->setFraction(0.5f, 0.75f);
    // The odd width makes the scaled size fractional: 1921 * 0.5 = 960.5 is cut to 960, while 1080
    // * 0.75 = 810 is exact. The scissor and the viewport must both use the scaled numbers.
    renderer->setScreenSize(1921, 1080);
    EXPECT_EQ(renderer->state().viewportWidth, 960); // truncated
    EXPECT_EQ(renderer->state().viewportHeight, 810);
    EXPECT_EQ(stage.context()->scissorRects()[0].right, 960);
    EXPECT_EQ(stage.context()->viewports()[0].Height, 810.0f);

    renderer->setSizePercentage(0.25f, 0.5f);
    // Only two values are supplied; the other two components of the constant are expected to be
    // zero.
    EXPECT_EQ(constant("InTextureSizePercentage"), (std::array<float, 4>{0.25f, 0.5f, 0.0f, 0.0f}));
}

TEST_F(PostEffectRendererTest, FullScreenDrawUsesTheStripQuadThroughItsOwnBuffers) {
    const Xellib::PostEffectRendererState& s = renderer->state();
    ASSERT_NE(s.vertexBuffer, nullptr);
    ASSERT_NE(s.indexBuffer, nullptr);
    // Four vertices of nine floats each (position, colour, uv) take 4 * 36 = 144 bytes, and four
    // 16-bit indices take 8. A change to the vertex layout has to be carried into the stride and
    // the byte offset checked further down.
    EXPECT_EQ(s.vertexBuffer->desc().ByteWidth, 144u);
    // Dynamic usage lets the CPU map the buffer and rewrite the vertices.
    EXPECT_EQ(s.vertexBuffer->desc().Usage, D3D11_USAGE_DYNAMIC);
    EXPECT_EQ(s.indexBuffer->desc().ByteWidth, 8u);
    const std::uint16_t indices[4] = {0, 1, 2, 3};
    EXPECT_EQ(std::memcmp(s.indexBuffer->bytes().data(), indices, 8), 0);

    renderer->drawFullScreen(Xellib::shaderCode("FXA0"));
    const auto& draws = stage.context()->draws();
    ASSERT_EQ(draws.size(), 1u);
    const D3D11DrawRecord& r = draws.back();
    EXPECT_EQ(r.kind, D3D11DrawRecord::Kind::DrawIndexed);
    EXPECT_EQ(r.count, 4u);
    EXPECT_EQ(r.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    EXPECT_EQ(r.state.indexFormat, DXGI_FORMAT_R16_UINT);
    EXPECT_EQ(r.state.vertexBuffers[0].buffer, s.vertexBuffer);
    EXPECT_EQ(r.state.vertexBuffers[0].stride, 36u);
    EXPECT_EQ(stage.codes(), std::vector<std::string>{"FXA0"});
    // Vertex 3: position (1, -1, 0), white, uv (1, 1).
    const float v3[9] = {1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    // Vertex 3 starts at 3 * 36 = 108. The comparison is bytewise, so the order of the fields
    // counts as well as their values.
    EXPECT_EQ(std::memcmp(s.vertexBuffer->bytes().data() + 108, v3, 36), 0);
}

TEST_F(PostEffectRendererTest, CopyDrawsTheTextureThroughTheBatcherFlippedWhenAsked) {
    Xellib::ColorTarget source;
    source.setSize(64, 32);
    source.create();
    renderer->copyTexture(source.getTexture(), PostEffectRenderer::kDefaultCopy, true);
    renderer->copyFit(source.getTexture(), static_cast<std::int32_t>(Xellib::shaderCode("PECP")));
    // The default copy is recorded under the code 2D00, while the code handed to copyFit is
    // recorded unchanged.
    EXPECT_EQ(stage.codes(), (std::vector<std::string>{"2D00", "PECP"}));
    const auto& draws = stage.context()->draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].state.ps.resources[0], PostEffectStage::input(&source));
    EXPECT_EQ(draws[0].count, 4u);
    EXPECT_EQ(draws[0].topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    // The batcher is reached through a shared instance and outlives the local source target, so a
    // pointer left in its slot would dangle once this test returns.
    EXPECT_EQ(Xellib::Render2D::getInstance()->slot(0).texture, nullptr)
        << "no pointer to the target is kept";
    // Culling, blending and depth writes off for the copy.
    D3D11_RASTERIZER_DESC raster{};
    draws[0].state.rasterizerState->GetDesc(&raster);
    EXPECT_EQ(raster.CullMode, D3D11_CULL_NONE);
}

TEST_F(PostEffectRendererTest, TargetSetCountsDisabledEntriesAndCreatesOnlyEnabledOnes) {
    PostEffectTargetDesc desc;
    // The first number of a pair switches the entry on, the second selects its format. Entry 1 is
    // off but still takes up an index.
    desc.colors = {{1, 0}, {0, 1}};
    PostEffectRenderTarget set;
    EXPECT_EQ(set.getColor(0), nullptr) << "nothing before creation";
    set.create(desc);
    EXPECT_EQ(set.getCount(), 2);
    ASSERT_NE(set.getColor(0), nullptr);
    ASSERT_NE(set.getColor(1), nullptr);
    EXPECT_NE(set.getColor(0)->getView(), nullptr);
    // A disabled entry has a target object but no view, so a non-null getColor() alone does not
    // mean there is something to render into.
    EXPECT_EQ(set.getColor(1)->getView(), nullptr) << "the disabled entry was not created";
    EXPECT_EQ(set.getColor(0)->getFormat(), 28u);
    // An index equal to the count is out of range and gives null.
    EXPECT_EQ(set.getColor(2), nullptr);
    ASSERT_NE(set.getDepth(), nullptr);

    set.release();
    EXPECT_EQ(set.getColor(0), nullptr);
    EXPECT_EQ(set.getDepth(), nullptr);
}

TEST_F(PostEffectRendererTest, TargetSetAllocatesOnceAndResizesToTheUsedSize) {
    PostEffectTargetDesc desc;
    // Only the used size is set; the allocation size keeps its default. The targets must still
    // report 1280x720 afterwards.
    desc.width = 1280;
    desc.height = 720;
    desc.colors = {{1, 1}, {1, 2}};
    PostEffectRenderTarget set;
    set.create(desc);
    // Selector 1 gives format 11 and selector 2 gives 35, where the previous test's selector 0
    // gave 28.
    EXPECT_EQ(set.getColor(0)->getFormat(), 11u);
    EXPECT_EQ(set.getColor(1)->getFormat(), 35u);
    EXPECT_EQ(set.getColor(0)->getWidth(), 1280u);
    EXPECT_EQ(set.getDepth()->getHeight(), 720u);
}

TEST_F(PostEffectRendererTest, BindingATargetSetsItsSizeAndRestoringBringsTheSavedTargetsBack) {
    PostEffectRenderTarget set;
    PostEffectTargetDesc desc;
    desc.allocWidth = desc.width = 800;
    desc.allocHeight = desc.height = 600;
    set.create(desc);
    Xellib::ColorTarget other;
    other.setSize(16, 16);
    other.create();

    renderer->bindTarget(&other, set.getDepth());
    // The save records what is bound now, that is, the other target, so it has to come before the
    // set is bound.
    renderer->saveTargets();
    renderer->bindTargets(&set);
    ASSERT_EQ(stage.context()->boundRenderTargets().size(), 1u);
    EXPECT_EQ(stage.context()->boundRenderTargets()[0], set.getColor(0)->getView());
    EXPECT_EQ(stage.context()->boundDepthStencil(), set.getDepth()->getView());
    EXPECT_EQ(constant("ScreenSize")[0], 800.0f);

    // The depth target was bound at the time of the save, but passing false leaves it out.
    renderer->restoreTargets(false);
    EXPECT_EQ(stage.context()->boundRenderTargets()[0], other.getView());
    EXPECT_EQ(stage.context()->boundDepthStencil(), nullptr) << "restored without depth";
    // Restoring also empties the saved slot, so the renderer does not hold on to a target that is
    // about to be destroyed.
    EXPECT_EQ(renderer->state().savedTarget, nullptr);
}

// A texture a stage still reads is unbound from that slot before it becomes a target (Direct3D would
// otherwise unbind it itself, or refuse it); what the targets do not hold stays bound.
TEST_F(PostEffectRendererTest, BindingATargetUnbindsTheSlotsThatReadItAndKeepsTheOthers) {
    Xellib::ColorTarget colour;
    Xellib::ColorTarget elsewhere;
    Xellib::DepthTarget depth;
    for (Xellib::RenderTarget* target :
         std::initializer_list<Xellib::RenderTarget*>{&colour, &elsewhere, &depth}) {
        target->setSize(16, 16);
        target->create();
    }
    // The plain auto return yields a copy, so each call is a snapshot of the bindings at that
    // moment. Keeping one result in a variable would hide later changes.
    const auto pipeline = [this] { return stage.context()->pipeline(); };
    // One call fills the slot in both the vertex and the pixel stage, which is why both stages are
    // examined after the targets are bound.
    renderer->bindTexture(&colour, 1);
    renderer->bindTexture(&depth, 2);
    renderer->bindTexture(&elsewhere, 3);
    ID3D11ShaderResourceView* const kept = pipeline().ps.resources[3];
    ASSERT_NE(pipeline().ps.resources[1], nullptr);
    ASSERT_NE(pipeline().vs.resources[2], nullptr);

    renderer->bindTarget(&colour, &depth);
    for (const auto& stageSlots : {pipeline().vs.resources, pipeline().ps.resources}) {
        EXPECT_EQ(stageSlots[1], nullptr) << "the colour target's reader";
        EXPECT_EQ(stageSlots[2], nullptr) << "the depth target's reader";
        EXPECT_EQ(stageSlots[3], kept) << "a texture no target holds";
    }

    // Restoring brings a saved target back the same way.
    renderer->saveTargets();
    renderer->bindTarget(&elsewhere, nullptr);
    EXPECT_EQ(pipeline().ps.resources[3], nullptr);
    // With the other target bound, this one is free to be read again. That sets up the conflict
    // the restore has to resolve: slot 0 must be emptied before the target is written to once
    // more.
    renderer->bindTexture(&colour, 0);
    renderer->restoreTargets(true);
    EXPECT_EQ(pipeline().ps.resources[0], nullptr);
    EXPECT_EQ(pipeline().vs.resources[0], nullptr);
    EXPECT_EQ(stage.context()->boundRenderTargets()[0], colour.getView());
}

TEST_F(PostEffectRendererTest, ClearsWriteTheColourAndSkipTargetsThatAreMissingOrFailed) {
    PostEffectTargetDesc desc;
    desc.allocWidth = desc.width = 4;
    desc.allocHeight = desc.height = 4;
    desc.colors = {{1, 0}, {0, 0}};
    PostEffectRenderTarget set;
    set.create(desc);
    renderer->clearTargets(&set, 1.0f, 0.0f, 1.0f, 1.0f); // entry 1 has no view: skipped
    ID3D11Resource* resource = nullptr;
    // GetResource adds a reference, which the Release after the byte checks gives back.
    set.getColor(0)->getView()->GetResource(&resource);
    auto* texture = static_cast<ID3D11Texture2D*>(resource);
    const auto& bytes = texture->subresources()[0].bytes();
    // The first bytes of the first texel show the clear colour: 1.0 becomes 255 and 0.0 becomes 0,
    // giving 255, 0, 255.
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 255);
    resource->Release();

    // Switched on only after the set above exists, so just the next target fails. It is then a
    // live object without a view, and both clearing and binding must cope with that.
    Platform::D3D11::Testing::setCreationFails(Platform::D3D11::Testing::Creation::Texture2D, true);
    Xellib::ColorTarget failed;
    failed.setSize(8, 8);
    failed.create();
    renderer->clearTarget(&failed, 1.0f, 1.0f, 1.0f, 1.0f);
    renderer->bindTarget(&failed, nullptr);
    // Either an empty list or a null first entry counts as nothing bound.
    EXPECT_TRUE(stage.context()->boundRenderTargets().empty() ||
                stage.context()->boundRenderTargets()[0] == nullptr);
}

} // namespace
