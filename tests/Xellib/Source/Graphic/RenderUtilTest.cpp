#include "Xellib/Source/Graphic/RenderUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/D3D11/D3D11.h"
#include "Platform/D3D11/Testing.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Dx11SemanticsManager.h"
#include "Xellib/Source/Graphic/Primitive.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/SafeRelease.h"
#include "tests/support/GraphicsDevice.h"

namespace {

namespace D = Platform::D3D11::Testing;
using namespace Xellib::RenderUtil;

constexpr std::uint8_t kBytecode[8] = {'D', 'X', 'B', 'C', 1, 2, 3, 4};
constexpr std::uint32_t kCode = Xellib::shaderCode("TST0");
// Position per vertex; four float4 per instance.
constexpr std::uint32_t kVariant = 0x00F00001;

class RenderUtilTest : public ::testing::Test {
protected:
    RenderUtilTest() {
        EXPECT_EQ(Xellib::Shader::getInstance()->createVertexShader(kCode, kVariant, kBytecode,
                                                                    sizeof kBytecode, nullptr),
                  0);
        Vertex::initialize(vertex.record(), 36);
        Index::initialize(index.record(), 12);
        Vertex::initialize(instance.record(), 256);
    }
    // The objects leave their Direct3D buffers to the owner.
    ~RenderUtilTest() override {
        for (BufferRecord* r : {vertex.record(), index.record(), instance.record()}) {
            Xellib::safeRelease(r->buffer);
        }
    }

    DrawDesc desc(bool withInstance, std::uint32_t instances) const {
        DrawDesc d;
        d.code = kCode;
        d.vertexCount = 3;
        d.variant = kVariant;
        d.topology = 4;
        d.vertex = &vertex;
        d.index = &index;
        d.instance = withInstance ? &instance : nullptr;
        d.instanceCount = instances;
        return d;
    }

    ID3D11DeviceContext* context() const { return gpu.context(); }

    TestSupport::GraphicsDevice gpu;
    Vertex vertex;
    Index index;
    Instance instance;
};

TEST_F(RenderUtilTest, DynamicBuffersMapFillAndDraw) {
    ASSERT_NE(vertex.record()->buffer, nullptr);
    D3D11_BUFFER_DESC d{};
    vertex.record()->buffer->GetDesc(&d);
    EXPECT_EQ(d.Usage, D3D11_USAGE_DYNAMIC);
    EXPECT_EQ(d.BindFlags, D3D11_BIND_VERTEX_BUFFER);
    EXPECT_EQ(d.CPUAccessFlags, D3D11_CPU_ACCESS_WRITE);

    const float triangle[9] = {0, 1, 0, 1, -1, 0, -1, -1, 0};
    D3D11_MAPPED_SUBRESOURCE mapped{};
    ASSERT_EQ(context()->Map(vertex.record()->buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), S_OK);
    std::memcpy(mapped.pData, triangle, sizeof triangle);
    context()->Unmap(vertex.record()->buffer, 0);
    EXPECT_TRUE(Index::fillSequential(index.record(), 6));
    const std::uint16_t expected[6] = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(std::memcmp(index.record()->buffer->bytes().data(), expected, 12), 0);

    vertex.record()->value = 0;
    EXPECT_TRUE(draw(desc(false, 1)));
    const D3D11DrawRecord& r = context()->draws().back();
    EXPECT_EQ(r.kind, D3D11DrawRecord::Kind::Draw);
    EXPECT_EQ(r.count, 3u);
    EXPECT_EQ(r.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    EXPECT_EQ(r.state.vertexBuffers[0].buffer, vertex.record()->buffer);
    EXPECT_EQ(r.state.vertexBuffers[0].stride, 12u);
    EXPECT_EQ(r.state.inputLayout,
              Xellib::Dx11SemanticsManager::getInstance()->find(kCode, kVariant, kVariant)->getLayout());
    EXPECT_EQ(std::memcmp(r.state.vertexBuffers[0].buffer->bytes().data(), triangle, sizeof triangle), 0);

    EXPECT_TRUE(draw(desc(true, 5)));
    EXPECT_EQ(context()->draws().back().kind, D3D11DrawRecord::Kind::DrawInstanced);
    EXPECT_EQ(context()->draws().back().instanceCount, 5u);
}

TEST_F(RenderUtilTest, DrawIndexedWithAndWithoutInstances) {
    index.record()->value = 6;
    instance.record()->value = 64;
    struct Case {
        bool withInstance;
        std::uint32_t instances;
        D3D11DrawRecord::Kind kind;
        std::uint32_t recordedInstances;
    } const cases[] = {
        {false, 0, D3D11DrawRecord::Kind::DrawIndexed, 1},
        {true, 1, D3D11DrawRecord::Kind::DrawIndexed, 1},
        {true, 2, D3D11DrawRecord::Kind::DrawIndexedInstanced, 2},
        {true, 9, D3D11DrawRecord::Kind::DrawIndexedInstanced, 9},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(drawIndexed(desc(c.withInstance, c.instances)));
        const D3D11DrawRecord& r = context()->draws().back();
        EXPECT_EQ(r.kind, c.kind) << c.instances;
        EXPECT_EQ(r.count, 6u);
        EXPECT_EQ(r.instanceCount, c.recordedInstances);
        EXPECT_EQ(r.start, 0u);
        EXPECT_EQ(r.baseVertex, 0);
        EXPECT_EQ(r.state.indexBuffer, index.record()->buffer);
        EXPECT_EQ(r.state.indexFormat, DXGI_FORMAT_R16_UINT);
        if (c.withInstance) {
            EXPECT_EQ(r.state.vertexBuffers[1].buffer, instance.record()->buffer);
            EXPECT_EQ(r.state.vertexBuffers[1].stride, 64u);
            EXPECT_EQ(r.state.vertexBuffers[1].offset, 64u);
        }
    }
}

TEST_F(RenderUtilTest, BindOnlyBindsTheInputsAndDrawsNothing) {
    context()->clearRecords();
    DrawDesc d = desc(true, 3);
    d.bindOnly = 1;
    EXPECT_FALSE(drawIndexed(d));
    EXPECT_FALSE(draw(d));
    EXPECT_TRUE(context()->draws().empty());
    EXPECT_EQ(context()->pipeline().vertexBuffers[1].buffer, instance.record()->buffer);
    for (const auto& call : context()->calls()) {
        EXPECT_NE(call.kind, D3D11Call::Kind::IASetPrimitiveTopology);
        EXPECT_NE(call.kind, D3D11Call::Kind::IASetIndexBuffer);
    }
}

TEST_F(RenderUtilTest, FillSequentialStaysInsideTheBuffer) {
    context()->clearRecords();
    EXPECT_TRUE(Index::fillSequential(index.record(), 0));
    ASSERT_EQ(context()->calls().size(), 2u);
    EXPECT_EQ(context()->calls()[0].kind, D3D11Call::Kind::Map);
    EXPECT_EQ(context()->calls()[1].kind, D3D11Call::Kind::Unmap);
    EXPECT_TRUE(Index::fillSequential(index.record(), 1000)); // 12 bytes hold six
    EXPECT_EQ(index.record()->buffer->bytes()[10], 5);
}

// A box may be built on the update thread while the drawing thread uses the immediate context.
TEST_F(RenderUtilTest, ABoxIsFilledThroughTheDeviceWithoutTheImmediateContext) {
    const std::size_t calls = context()->calls().size();
    Xellib::BoxPrimitive box;
    EXPECT_EQ(context()->calls().size(), calls);
    const BufferRecord* vertices = box.vertex().record();
    const BufferRecord* indices = box.index().record();
    ASSERT_NE(vertices->buffer, nullptr);
    ASSERT_NE(indices->buffer, nullptr);
    float corner[3];
    std::memcpy(corner, vertices->buffer->bytes().data() + 7 * sizeof corner, sizeof corner);
    EXPECT_EQ(corner[0], 1.0f);
    EXPECT_EQ(corner[1], -1.0f);
    EXPECT_EQ(corner[2], -1.0f);
    std::uint16_t last = 0;
    std::memcpy(&last, indices->buffer->bytes().data() + indices->buffer->bytes().size() - 2, 2);
    EXPECT_EQ(last, 7);
    EXPECT_EQ(indices->value, 36u);
}

TEST_F(RenderUtilTest, AFailedCreationLeavesNullBuffersThatBindNothing) {
    D::setCreationFails(D::Creation::Buffer, true);
    Vertex broken;
    Index brokenIndex;
    Vertex::initialize(broken.record(), 36);
    Index::initialize(brokenIndex.record(), 12);
    EXPECT_EQ(broken.record()->buffer, nullptr);
    EXPECT_FALSE(Index::fillSequential(brokenIndex.record(), 6));
    DrawDesc d = desc(false, 0);
    d.vertex = &broken;
    d.index = &brokenIndex;
    EXPECT_TRUE(drawIndexed(d));
    EXPECT_EQ(context()->draws().back().state.vertexBuffers[0].buffer, nullptr);
    EXPECT_EQ(context()->draws().back().state.indexBuffer, nullptr);

    // No vertex shader of the code means no layout: nothing is drawn.
    D::setCreationFails(D::Creation::VertexShader, true);
    EXPECT_EQ(Xellib::Shader::getInstance()->createVertexShader(Xellib::shaderCode("BAD0"), 1, kBytecode,
                                                                sizeof kBytecode, nullptr),
              -1);
    d.code = Xellib::shaderCode("BAD0");
    d.variant = 1;
    const std::size_t draws = context()->draws().size();
    EXPECT_FALSE(draw(d));
    EXPECT_EQ(context()->draws().size(), draws);
}

// The order every drawing path follows: state, shader pair, constants, draw.
TEST_F(RenderUtilTest, ADrawSeesTheStateShadersAndConstantsBoundBeforeIt) {
    static const Xellib::ConstantLayoutEntry entries[] = {
        {Xellib::hashName("WorldViewProject"), 0, 1}, {Xellib::hashName("Color"), 2, 1}, {0x12345678u, 2, 1}};
    Xellib::ConstantLayout layout;
    layout.slots[0] = {entries, 3};
    const std::uint32_t code = Xellib::shaderCode("ORD0");
    Xellib::Shader* shaders = Xellib::Shader::getInstance();
    ASSERT_GE(shaders->createVertexShader(code, 0, kBytecode, sizeof kBytecode, &layout), 0);
    ASSERT_GE(shaders->createPixelShader(code, 0, kBytecode, sizeof kBytecode), 0);
    Xellib::ConstantEngine* constants = Xellib::ConstantEngine::getInstance();
    for (int i = 0; i < Xellib::ConstantEngine::kBufferCount; ++i) {
        constants->buffer(i).initialize(Xellib::ConstantEngine::kBufferSizes[i]);
    }
    Xellib::RenderState* state = Xellib::RenderState::getInstance();
    state->initialize();
    state->resetFrame();
    constants->markAllDirty();

    state->pending().blendEnable = 1;
    state->pending().blendMode = 1;
    state->apply();
    shaders->bind(code, kVariant); // the variant-0 pair answers any variant
    float wvp[16] = {};
    wvp[0] = wvp[5] = wvp[10] = wvp[15] = 3.0f;
    const float tint[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    constants->set(Xellib::ConstantEngine::kMatrix, Xellib::hashName("WorldViewProject"), wvp, 1);
    constants->setFloat4Constant(Xellib::hashName("Color"), tint);
    constants->commit();
    DrawDesc d = desc(false, 0);
    d.code = code;
    d.variant = 1; // position only
    index.record()->value = 3;
    ASSERT_TRUE(drawIndexed(d));

    const D3D11DrawRecord& r = context()->draws().back();
    ASSERT_NE(r.state.vertexShader, nullptr);
    EXPECT_EQ(r.state.vertexShader, shaders->findVertex(code, 0)->getShader());
    EXPECT_NE(r.state.pixelShader, nullptr);
    D3D11_BLEND_DESC blend{};
    r.state.blendState->GetDesc(&blend);
    EXPECT_EQ(blend.RenderTarget[0].DestBlend, D3D11_BLEND_ONE);
    ASSERT_NE(r.vsConstants[0], nullptr);
    ASSERT_NE(r.psConstants[0], nullptr);
    EXPECT_EQ(std::memcmp(r.vsConstants[0]->data(), wvp, 64), 0);
    EXPECT_EQ(std::memcmp(r.psConstants[0]->data() + 64, tint, 16), 0);
    EXPECT_EQ(shaders->findVertex(code, 0)->indexList(0), (std::vector<std::int32_t>{91, 3, -1}));
}

TEST(Shader, LookUpPrefersTheEarlierOfAnExactAndAVariantZeroBinary) {
    TestSupport::GraphicsDevice gpu;
    Xellib::Shader* shaders = Xellib::Shader::getInstance();
    const std::uint32_t code = Xellib::shaderCode("LKP0");
    EXPECT_EQ(shaders->createVertexShader(code, 5, kBytecode, sizeof kBytecode, nullptr), 0);
    EXPECT_EQ(shaders->createVertexShader(code, 0, kBytecode, sizeof kBytecode, nullptr), 1);
    EXPECT_EQ(shaders->createVertexShader(code, 5, kBytecode, sizeof kBytecode, nullptr), 0) << "known key";
    EXPECT_EQ(shaders->findVertex(code, 5)->getVariant(), 5u);
    EXPECT_EQ(shaders->findVertex(code, 7)->getVariant(), 0u);
    EXPECT_EQ(shaders->findVertex(Xellib::shaderCode("NONE"), 7), nullptr);

    // An unknown code leaves the bound shaders alone.
    shaders->bind(code, 5);
    ID3D11VertexShader* bound = gpu.context()->pipeline().vertexShader;
    shaders->bind(Xellib::shaderCode("NONE"), 5);
    EXPECT_EQ(gpu.context()->pipeline().vertexShader, bound);
    EXPECT_EQ(shaders->createComputeShader(code, kBytecode, sizeof kBytecode), 0);
}

TEST(Dx11SemanticsManager, LayoutsFollowTheVertexElementTable) {
    TestSupport::GraphicsDevice gpu;
    Xellib::Shader* shaders = Xellib::Shader::getInstance();
    const std::uint32_t first = Xellib::shaderCode("SEM0");
    const std::uint32_t second = Xellib::shaderCode("SEM1");
    shaders->createVertexShader(first, 0, kBytecode, sizeof kBytecode, nullptr);
    shaders->createVertexShader(second, 0, kBytecode, sizeof kBytecode, nullptr);
    auto* manager = Xellib::Dx11SemanticsManager::getInstance();
    struct Case {
        std::uint32_t variant, mask, vertexStride, instanceStride;
    } const cases[] = {
        {0x10101, 0x10101, 36, 0},
        {0x101E7, 0x101E7, 80, 0},
        {0xFF00001, 0xFF00001, 12, 128},
        {0x80021, 0x80021, 28, 0}, // bits 0, 5 and 19: 12 + 12 + 4
    };
    for (const Case& c : cases) {
        const Xellib::Dx11Semantics* s = manager->find(first, c.variant, c.mask);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getVertexStride(), c.vertexStride) << std::hex << c.variant;
        EXPECT_EQ(s->getInstanceStride(), c.instanceStride) << std::hex << c.variant;
        EXPECT_EQ(manager->find(second, c.variant, c.mask), s) << "shared whatever the code";
    }
    // The packed normal takes the full normal's place.
    const auto& elements = manager->find(first, 0x80021, 0x80021)->getLayout()->elements();
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[1].semanticName, "NORMAL");
    EXPECT_EQ(elements[1].desc.Format, DXGI_FORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(elements[1].desc.AlignedByteOffset, 12u);
    EXPECT_EQ(elements[2].desc.AlignedByteOffset, 24u);
    EXPECT_EQ(manager->find(Xellib::shaderCode("NONE"), 0x7, 0x7), nullptr);

    // Release takes the last answer with it: the same pair is made again.
    manager->release();
    const Xellib::Dx11Semantics* again = manager->find(first, 0x80021, 0x80021);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getVertexStride(), 28u);
}

} // namespace
