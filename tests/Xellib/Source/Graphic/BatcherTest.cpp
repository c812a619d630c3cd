/*
 * Exercises the 2D and 3D batchers and the text draw defaults, the batchers against a graphics
 * device that records what reaches its context. A test sets the pending render state, colour,
 * textures or constant block, calls draw, then reads back the record: its count, topology, bound
 * resources and vertex bytes. The batchers and RenderState come from getInstance, so what one step
 * sets carries over to the next draw, while the recording device belongs to the fixture. The text
 * parameter test needs no device and checks which fields the defaults write.
 */
#include "Xellib/Source/Graphic/Render2D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/D3D11/D3D11.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Graphic/Render3D.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Graphic/TextDrawParams.h"
#include "tests/support/BatchDraws.h"
#include "tests/support/GraphicsDevice.h"

namespace {

constexpr std::uint32_t k2D = Xellib::shaderCode("2D00");
constexpr std::uint32_t k3D = Xellib::shaderCode("3D00");
struct Batchers : ::testing::Test {
    // The gpu member is constructed before this body runs, so the device is already there when the
    // shaders are registered and the render state is initialized.
    Batchers() {
        TestSupport::registerBatcherShaders();
        Xellib::RenderState::getInstance()->initialize();
    }

    const D3D11DrawRecords& draws() const { return gpu.context()->draws(); }
    // Returns the vertex bytes of the latest draw only, by value, so the result stays usable after
    // further draws.
    std::vector<std::uint8_t> drawnVertices() const {
        return TestSupport::batchDraws(gpu.context()).back().vertices;
    }
    // Copies the raw bytes, so comparisons built on it are bit for bit and allow no float
    // tolerance.
    static std::vector<std::uint8_t> bytesOf(const void* data, std::size_t size) {
        const auto* b = static_cast<const std::uint8_t*>(data);
        return {b, b + size};
    }

    TestSupport::GraphicsDevice gpu;
};

TEST_F(Batchers, ADrawBindsThePairOfTheKindAndDrawsTheVerticesAtOnce) {
    Xellib::Render2D* batcher = Xellib::Render2D::getInstance();
    ASSERT_TRUE(batcher->isInitialized());
    const float line[2][7] = {{0, 0, 0, 1, 0, 0, 1}, {1, 1, 0, 0, 1, 0, 1}};
    // Only the pending state changes here; the draw has to carry it into the applied state, which
    // is checked further down.
    Xellib::RenderState::getInstance()->pending().depthEnable = 0;
    batcher->draw(line, 2, 1, D3D11_PRIMITIVE_TOPOLOGY_LINELIST, k2D);
    ASSERT_EQ(draws().size(), 1u);
    // This reference is used only up to the next draw; later checks call draws().back() again to
    // get the newest record.
    const D3D11DrawRecord& d = draws().back();
    EXPECT_EQ(d.kind, D3D11DrawRecord::Kind::DrawIndexed);
    EXPECT_EQ(d.count, 2u);
    EXPECT_EQ(d.topology, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
    EXPECT_EQ(TestSupport::batchDraws(gpu.context()).back().shaderKey, Xellib::shaderKey(k2D, 0x101));
    ASSERT_NE(d.state.inputLayout, nullptr);
    EXPECT_EQ(d.state.inputLayout->elements().size(), 2u) << "position and colour";
    // Three floats of position and four of colour: 7 x 4 = 28 bytes a vertex.
    EXPECT_EQ(d.state.vertexBuffers[0].stride, 28u);
    EXPECT_EQ(d.state.indexFormat, DXGI_FORMAT_R16_UINT);
    EXPECT_EQ(drawnVertices(), bytesOf(line, sizeof line));
    EXPECT_EQ(d.vsConstants[0], nullptr) << "kind 1 leaves constant slot 0 alone";
    EXPECT_EQ(Xellib::RenderState::getInstance()->applied().depthEnable, 0) << "the state was applied";

    // Kind 0 is coloured by the batcher's colour.
    const float tint[4] = {0.5f, 0.25f, 1, 1};
    batcher->setColor(tint);
    const float point[3] = {0, 0, 0};
    batcher->draw(point, 1, 0, D3D11_PRIMITIVE_TOPOLOGY_POINTLIST, k2D);
    ASSERT_NE(draws().back().psConstants[0], nullptr);
    EXPECT_EQ(*draws().back().psConstants[0], bytesOf(tint, 16));
    EXPECT_EQ(draws().back().state.vertexBuffers[0].stride, 12u);

    // Null vertices draw what the buffer holds.
    batcher->draw(nullptr, 1, 0, D3D11_PRIMITIVE_TOPOLOGY_POINTLIST, k2D);
    // The expected bytes are the 12 of the point uploaded by the draw before, so a null pointer
    // must not overwrite the buffer.
    EXPECT_EQ(drawnVertices(), bytesOf(point, sizeof point));
}

TEST_F(Batchers, NothingHappensWithoutVerticesOrBeyondTheBuffers) {
    Xellib::Render2D* batcher = Xellib::Render2D::getInstance();
    // Taken before the empty draw, so an unchanged count shows that it made no context call at
    // all.
    const std::size_t calls = gpu.context()->calls().size();
    Xellib::RenderState::getInstance()->pending().depthEnable = 0;
    batcher->draw(nullptr, 0, 1, 5, k2D);
    EXPECT_EQ(gpu.context()->calls().size(), calls);
    EXPECT_EQ(Xellib::RenderState::getInstance()->applied().depthEnable, 1) << "not even the state";
    // One vertex over the limit. At 12 bytes each they take 196620 bytes, far less than the 589824
    // the next draw fills, so the vertex count rules them out and not the byte size.
    std::vector<float> many(16385 * 3, 0.0f);
    batcher->draw(many.data(), 16385, 0, 1, k2D);
    std::vector<float> large(16384 * 9, 0.0f);
    batcher->draw(large.data(), 16384, 2, 1, k2D); // 16384 x 36 bytes fill the buffer exactly
    // One record for two calls: the oversized draw is dropped whole, neither split nor cut down to
    // the limit.
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws().back().count, 16384u);
}

TEST_F(Batchers, TextureSlotsWithARecordIndexAreBound) {
    const auto pack = TestSupport::dataTextureImage(2);
    Xellib::DataTexture texture;
    texture.construct(pack.data(), static_cast<std::uint32_t>(pack.size()), nullptr);
    Xellib::Render2D* batcher = Xellib::Render2D::getInstance();
    batcher->setTexture(&texture, 1);
    const float quad[4][9] = {};
    batcher->draw(quad, 4, 2, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, k2D);
    EXPECT_EQ(draws().back().state.ps.resources[0], texture.getRecord(1)->view);

    // Removes the view bound by the first draw; otherwise the null check below could not tell an
    // empty slot from a leftover binding.
    gpu.context()->ClearState();
    batcher->setTexture(&texture, -1);
    batcher->draw(quad, 4, 2, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, k2D);
    EXPECT_EQ(draws().back().state.ps.resources[0], nullptr) << "index -1 is an empty slot";
    // Emptying the slot also keeps the batcher, which the test does not own, from holding on to
    // the local texture.
    batcher->clearTextures();
    EXPECT_EQ(batcher->slot(0).texture, nullptr);
    EXPECT_EQ(batcher->slot(0).index, -1);
}

TEST_F(Batchers, TheThreeDimensionalBatcherUploadsItsBlockForEveryKind) {
    Xellib::Render3D* batcher = Xellib::Render3D::getInstance();
    Xellib::Render3D::Block& block = batcher->block();
    EXPECT_EQ(block.viewProject[0], 1.0f);
    EXPECT_EQ(block.world[15], 1.0f);
    EXPECT_EQ(block.world[1], 0.0f);
    EXPECT_EQ(block.color[2], 1.0f);
    // Written straight through the reference, with no setter or upload call. A value unlike the
    // defaults shows that the draw sends the current contents.
    block.world[12] = 7.0f;
    const float triangle[3][7] = {};
    batcher->draw(triangle, 3, 1, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, k3D);
    ASSERT_EQ(draws().size(), 1u);
    ASSERT_NE(draws().back().vsConstants[0], nullptr);
    // 144 bytes are 36 floats: two 4x4 matrices and a four-part colour. Unlike in the 2D batcher,
    // kind 1 does fill vertex constant slot 0 here.
    EXPECT_EQ(*draws().back().vsConstants[0], bytesOf(&block, 144));
    EXPECT_EQ(TestSupport::batchDraws(gpu.context()).back().shaderKey, Xellib::shaderKey(k3D, 0x101));
    batcher->releaseBuffers();
    EXPECT_FALSE(batcher->isInitialized());
}

TEST(TextDrawParams, DefaultsAndTheGlobalBlock) {
    Xellib::TextDrawParams p;
    // The 0x7F pattern reads as neither 0 nor 1, so a default found later must have been written,
    // and a field left alone can be recognised.
    std::memset(&p, 0x7F, sizeof p);
    Xellib::setDefaultTextDrawParams(p);
    EXPECT_EQ(p.values[2], 0.0f);
    EXPECT_EQ(p.values[3], 1.0f);
    EXPECT_EQ(p.values[8], 1.0f);
    EXPECT_EQ(p.colors[1][0], 0.25f);
    EXPECT_EQ(p.colors[1][3], 1.0f);
    EXPECT_EQ(p.colors[2][3], 1.0f);
    EXPECT_EQ(p.modes[1], 0);
    EXPECT_EQ(p.switches[4], 0);
    EXPECT_EQ(p.options[2], 0);
    EXPECT_EQ(p.matrix[0], 1.0f);
    EXPECT_EQ(p.matrix[1], 0.0f);
    EXPECT_EQ(p.matrix[15], 1.0f);
    std::uint8_t unset[sizeof p.unsetValues];
    std::memset(unset, 0x7F, sizeof unset);
    EXPECT_EQ(std::memcmp(p.unsetValues, unset, sizeof unset), 0) << "left alone";

    // Set to true first, so that the false read back can only come from the reset.
    Xellib::FontBackward::globalTextDrawFlag() = true;
    Xellib::FontBackward::resetGlobalTextDrawParams();
    EXPECT_FALSE(Xellib::FontBackward::globalTextDrawFlag());
    EXPECT_EQ(Xellib::FontBackward::globalTextDrawParams().colors[1][1], 0.25f);
}

} // namespace
