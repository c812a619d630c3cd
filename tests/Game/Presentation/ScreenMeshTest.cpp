/*
 * Takes one screen mesh through Build, Prepare and Submit on a test graphics device and checks the
 * draw it leaves behind. Prepare and Submit draw nothing until Build has run; after it, one submit
 * records a single indexed draw. The vertex bytes and topology are read from that record, while
 * the render state and shader constants are read back from their engine singletons.
 */
#include "Game/Presentation/ScreenMesh.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/VectorMath.h"
#include "tests/support/GraphicsDevice.h"

namespace {

TEST(CScreenMesh, DrawsTheFullScreenQuadAsAStripWithItsShaderState) {
    TestSupport::GraphicsDevice gpu;
    {
        CScreenMesh mesh;
        mesh.SetShaderCode(Xellib::shaderCode("FPE0"));
        EXPECT_EQ(mesh.ShaderCode(), Xellib::shaderCode("FPE0"));
        mesh.Prepare();
        mesh.Submit();
        EXPECT_TRUE(gpu.context()->draws().empty()) << "nothing before Build";

        mesh.Build();
        Xellib::ConstantEngine* constants = Xellib::ConstantEngine::getInstance();
        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        // Red is set before Prepare so that the white read back below must have been written by
        // the mesh itself.
        constants->setFloat4Constant(Xellib::hashName("Color"), red);
        mesh.Prepare();
        mesh.Submit();
        ASSERT_EQ(gpu.context()->draws().size(), 1u);
        const D3D11DrawRecord& draw = gpu.context()->draws().back();
        EXPECT_EQ(draw.kind, D3D11DrawRecord::Kind::DrawIndexed);
        EXPECT_EQ(draw.count, 4u);
        EXPECT_EQ(draw.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        EXPECT_EQ(draw.state.vertexBuffers[0].stride, 20u);
        const auto& bytes = draw.state.vertexBuffers[0].buffer->bytes();
        ASSERT_EQ(bytes.size(), 80u);
        // Each row is x, y, z, u, v: five floats make the stride of 20, and four rows make the 80
        // bytes. The corners run top left, top right, bottom left, bottom right, the order a strip
        // needs to cover -1 to 1 with two triangles.
        const float expected[4][5] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}};
        float vertices[4][5];
        std::memcpy(vertices, bytes.data(), sizeof vertices);
        for (int v = 0; v < 4; ++v) {
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(vertices[v][i], expected[v][i]) << v << "," << i;
            }
        }
        const Xellib::RenderState::Description& applied = Xellib::RenderState::getInstance()->applied();
        EXPECT_EQ(applied.cullMode, 0);
        EXPECT_EQ(applied.blendEnable, 0);
        EXPECT_EQ(applied.depthEnable, 0);
        EXPECT_EQ(applied.depthWrite, 0);
        float colour[4];
        std::memcpy(colour, constants->valueOf(constants->indexOf(Xellib::hashName("Color"), 2)),
                    sizeof colour);
        EXPECT_EQ((std::vector<float>(colour, colour + 4)), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
        Xellib::Matrix44 local;
        std::memcpy(&local, constants->valueOf(constants->indexOf(Xellib::hashName("Local"), 0)),
                    sizeof local);
        // Two elements of the first row are compared, and both match an identity matrix.
        EXPECT_EQ(local.m[0][0], 1.0f);
        EXPECT_EQ(local.m[0][1], 0.0f);
    }
}

} // namespace
