#include "PostEffect/ScreenMesh.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/VectorMath.h"
#include "tests/support/BatchDraws.h"
#include "tests/support/GraphicsDevice.h"

namespace {

TEST(CScreenMesh, DrawsTheQuadAsAStripWithItsShaderStateAndConstants) {
    TestSupport::GraphicsDevice gpu;
    CreateScreenMeshArena();
    TestSupport::registerShaderPair(Xellib::shaderCode("FPE0"), CScreenMesh::kVariant);
    {
        CScreenMesh mesh;
        mesh.SetShaderCode(Xellib::shaderCode("FPE0"));
        mesh.Prepare();
        mesh.Submit();
        EXPECT_TRUE(gpu.context()->draws().empty()) << "nothing before Build";

        mesh.Build();
        mesh.color = {1.0f, 0.0f, 0.0f, 0.5f};
        mesh.position = {0.25f, -0.5f, 0.0f, 0.0f};
        mesh.UpdateLocal();
        mesh.Prepare();
        mesh.Submit();
        ASSERT_EQ(gpu.context()->draws().size(), 1u);
        const D3D11DrawRecord& draw = gpu.context()->draws().back();
        EXPECT_EQ(draw.kind, D3D11DrawRecord::Kind::DrawIndexed);
        EXPECT_EQ(draw.count, 4u);
        EXPECT_EQ(draw.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        const auto& bytes = draw.state.vertexBuffers[0].buffer->bytes();
        ASSERT_GE(bytes.size(), 4 * sizeof(CScreenMesh::Vertex));
        const float expected[4][5] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}};
        CScreenMesh::Vertex vertices[4];
        std::memcpy(vertices, bytes.data(), sizeof vertices);
        for (int v = 0; v < 4; ++v) {
            const float got[5] = {vertices[v].position[0], vertices[v].position[1], vertices[v].position[2],
                                  vertices[v].uv[0], vertices[v].uv[1]};
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(got[i], expected[v][i]) << v << "," << i;
            }
            EXPECT_EQ(vertices[v].color[3], 1.0f) << v;
        }
        const Xellib::RenderState::Description& applied = Xellib::RenderState::getInstance()->applied();
        EXPECT_EQ(applied.blendEnable, 1);
        EXPECT_EQ(applied.depthEnable, 0);
        EXPECT_EQ(applied.depthWrite, 0);
        Xellib::ConstantEngine* constants = Xellib::ConstantEngine::getInstance();
        float colour[4];
        std::memcpy(colour, constants->valueOf(constants->indexOf(Xellib::hashName("Color"), 2)),
                    sizeof colour);
        EXPECT_EQ((std::vector<float>(colour, colour + 4)), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.5f}));
        Xellib::Matrix44 local;
        std::memcpy(&local, constants->valueOf(constants->indexOf(Xellib::hashName("Local"), 0)),
                    sizeof local);
        EXPECT_EQ(local.m[0][3], 0.25f);
        EXPECT_EQ(local.m[1][3], -0.5f);
    }
}

TEST(DrawTexturedScreenQuad, DrawsOneWhiteTexturedStripWithThe2DShader) {
    TestSupport::GraphicsDevice gpu;
    TestSupport::registerBatcherShaders();
    const float corners[4][3] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0.5f}, {1, -1, 0}};
    DrawTexturedScreenQuad(nullptr, corners);
    const std::vector<TestSupport::BatchDraw> draws = TestSupport::batchDraws(gpu.context());
    ASSERT_EQ(draws.size(), 1u);
    const TestSupport::BatchDraw& draw = draws.back();
    EXPECT_EQ(draw.count, 4u);
    EXPECT_EQ(draw.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    EXPECT_EQ(draw.stride, 36u) << "position, colour and texture coordinates";
    EXPECT_EQ(draw.shaderKey, Xellib::shaderKey(Xellib::shaderCode("2D00"), 0x10101));
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int v = 0; v < 4; ++v) {
        float vertex[9];
        std::memcpy(vertex, draw.vertices.data() + 36 * v, sizeof vertex);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(vertex[i], corners[v][i]) << v;
        }
        for (int i = 3; i < 7; ++i) {
            EXPECT_EQ(vertex[i], 1.0f) << v;
        }
        EXPECT_EQ(vertex[7], uv[v][0]) << v;
        EXPECT_EQ(vertex[8], uv[v][1]) << v;
    }
}

} // namespace
