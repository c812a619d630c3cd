/*
 * Sends quads, strips and lists to the batching renderer and reads back what reached a recording
 * D3D11 context. Quads wait in a batch until flush(), and a change of shader parameter or Local
 * closes the running batch; a strip goes out at once. The renderer, shader parameters, render
 * state and accessor are shared singletons, so the fixture sets them up again for each test once
 * its graphics device exists. The last test needs no device and checks how a draw record turns
 * into pending render state.
 */
#include "Runtime/Private/Effect/FxRender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/D3D11/D3D11.h"
#include "Runtime/Private/Effect/EffectRecords.h"
#include "Runtime/Private/Effect/FxShader.h"
#include "Runtime/Private/Effect/FxShaderConstants.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "tests/support/BatchDraws.h"
#include "tests/support/GraphicsDevice.h"

namespace {

using Fx::fxRenderDx11;
constexpr std::uint32_t kFxct = Xellib::shaderCode("fxct");

// Its three streams take 3 + 4 + 2 floats for a vertex, which is the 36-byte stride the draws are
// checked for.
struct Quad {
    float position[4][3];
    float colour[4][4];
    float uv[4][2];
};

struct FxRenderTest : ::testing::Test {
    explicit FxRenderTest(std::int32_t capacity = 2048) {
        TestSupport::registerShaderPair(kFxct, 0x00010101);
        Xellib::RenderState::getInstance()->initialize();
        Fx::fxShaderDx11::getInstance()->initialize();
        render()->initialize(capacity);
        Fx::fxShaderAccessor::getInstance()->setCode(kFxct);
        for (int v = 0; v < 4; ++v) {
            quad.position[v][0] = static_cast<float>(v);
        }
    }
    static fxRenderDx11* render() { return fxRenderDx11::getInstance(); }
    // A null stream is left out of the vertex and of the variant, so this call always asks for
    // 0x00010101.
    void drawQuad(std::int32_t topology = fxRenderDx11::kQuads) {
        render()->draw(*Fx::fxShaderAccessor::getInstance(), topology, quad.position, nullptr, quad.colour,
                       nullptr, quad.uv, nullptr, 4);
    }
    // The context records other kinds of call too, so only plain and indexed draws are copied out,
    // in the order they were made.
    std::vector<D3D11DrawRecord> allDraws() const {
        std::vector<D3D11DrawRecord> out;
        for (const D3D11DrawRecord& d : gpu.context()->draws()) {
            if (d.kind == D3D11DrawRecord::Kind::Draw || d.kind == D3D11DrawRecord::Kind::DrawIndexed) {
                out.push_back(d);
            }
        }
        return out;
    }

    TestSupport::GraphicsDevice gpu;
    Quad quad{};
};

TEST_F(FxRenderTest, QuadsOfOneStateMergeIntoOneIndexedDraw) {
    drawQuad();
    drawQuad();
    EXPECT_TRUE(allDraws().empty()) << "merged batches wait for the flush";
    render()->flush();
    const std::vector<TestSupport::BatchDraw> draws = TestSupport::batchDraws(gpu.context());
    ASSERT_EQ(draws.size(), 1u);
    // Each quad becomes two triangles of 6 indices, so two quads make 12 indices, while
    // verticesDrawn counts the 8 vertices given.
    EXPECT_EQ(draws[0].count, 12u);
    EXPECT_EQ(draws[0].topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    EXPECT_EQ(draws[0].stride, 36u);
    EXPECT_EQ(render()->currentVariant(), 0x00010101u);
    const Xellib::VsBinary* vs = Xellib::Shader::getInstance()->findVertex(kFxct, 0x00010101);
    ASSERT_NE(vs, nullptr);
    EXPECT_EQ(allDraws()[0].state.vertexShader, vs->getShader());
    EXPECT_EQ(render()->current().verticesDrawn, 8u);
}

TEST_F(FxRenderTest, AParameterChangeOrAStripDrawsApart) {
    drawQuad();
    // 0.5 differs from the default of 0.1, so it counts as a change. The first quad has to be
    // drawn with the old value, which is why the two cannot merge.
    Fx::fxShaderDx11::getInstance()->setP7(0.5f);
    drawQuad();
    render()->flush();
    EXPECT_EQ(TestSupport::batchDraws(gpu.context()).size(), 2u);

    // No flush follows: the strip adds the third draw by itself, with its 4 vertices and no
    // indices.
    drawQuad(fxRenderDx11::kStrip);
    const std::vector<D3D11DrawRecord> draws = allDraws();
    ASSERT_EQ(draws.size(), 3u) << "a strip draws at once";
    EXPECT_EQ(draws[2].kind, D3D11DrawRecord::Kind::Draw);
    EXPECT_EQ(draws[2].topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    EXPECT_EQ(draws[2].count, 4u);

    drawQuad(fxRenderDx11::kNone);
    render()->flush();
    EXPECT_EQ(allDraws().size(), 3u) << "topology 2 draws nothing";
}

TEST_F(FxRenderTest, EachQuadIsDrawnWithTheLocalItWasGiven) {
    // The shader reads "Local" from slot 0.
    Xellib::ConstantEngine* engine = Xellib::ConstantEngine::getInstance();
    engine->buffer(0).initialize(Xellib::ConstantEngine::kBufferSizes[0]);
    ASSERT_TRUE(Xellib::Shader::getInstance()->appendConstantIndices(
        kFxct, 0x00010101, 0,
        {engine->indexOf(Fx::ShaderConstants::Local, Xellib::ConstantEngine::kMatrix)}));
    Fx::fxShaderAccessor* accessor = Fx::fxShaderAccessor::getInstance();
    // The only flush comes after the loop, so each draw must carry the Local in force when its
    // quad was given. If constants were read at the flush, all three would show x = 3.
    for (float x : {1.0f, 2.0f, 3.0f}) {
        Xellib::Matrix44 local = Xellib::Matrix44::identity();
        local.m[0][3] = x;
        accessor->setLocal(local);
        drawQuad();
    }
    render()->flush();
    const std::vector<TestSupport::BatchDraw> draws = TestSupport::batchDraws(gpu.context());
    ASSERT_EQ(draws.size(), 3u) << "a new Local starts a new draw";
    for (std::size_t i = 0; i < draws.size(); ++i) {
        ASSERT_NE(draws[i].constants0, nullptr);
        ASSERT_GE(draws[i].constants0->size(), sizeof(Xellib::Matrix44));
        float local[16];
        std::memcpy(local, draws[i].constants0->data(), sizeof local);
        // Element 3 is m[0][3], so the draws must show 1, 2 and 3 in the order the quads were
        // given.
        EXPECT_EQ(local[3], static_cast<float>(i + 1)) << "quad " << i;
    }
}

// Room for 16 vertices of at most 168 bytes is 2688 bytes: enough for one quad, too little for the
// 3600 bytes of the large batch.
struct FxRenderSmallTest : FxRenderTest {
    FxRenderSmallTest() : FxRenderTest(16) {}
};

TEST_F(FxRenderTest, AVertexHoldsTheGivenStreamsInTheirOrder) {
    // Element k of stream s holds s * 100 + vertex * 10 + k, so a misplaced value names where it came from.
    constexpr int kVertices = 3;
    std::vector<std::vector<float>> elements(Fx::BatchRecord::kStreamCount);
    // Floats per element of each stream. They add up to 42, so a vertex with every stream takes
    // 168 bytes.
    const int widths[Fx::BatchRecord::kStreamCount] = {3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 2, 2};
    for (int s = 0; s < Fx::BatchRecord::kStreamCount; ++s) {
        for (int v = 0; v < kVertices; ++v) {
            for (int k = 0; k < widths[s]; ++k) {
                // k stays below 10 and vertex * 10 below 100, so no two elements share a value:
                // 523 can only be stream 5, vertex 2, element 3. Floats hold these small integers
                // exactly.
                elements[static_cast<std::size_t>(s)].push_back(static_cast<float>(s * 100 + v * 10 + k));
            }
        }
    }
    // In the variant, stream 0 sets bit 0, stream 1 bit 5, and streams 2 to 11 set bits 8 to 17.
    // Streams 0, 5 and 11 thus give 0x1 + 0x800 + 0x20000 = 0x20801.
    struct Case {
        std::uint32_t code;
        std::vector<int> streams;
        std::uint32_t variant;
    } const cases[] = {
        {Xellib::shaderCode("fxal"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0x3FF21},
        {Xellib::shaderCode("fxsm"), {0, 5, 11}, 0x20801},
    };
    for (const Case& c : cases) {
        const std::uint32_t code = c.code;
        TestSupport::registerShaderPair(code, c.variant);
        Fx::fxShaderAccessor::getInstance()->setCode(code);
        Fx::BatchRecord batch;
        std::uint32_t stride = 0;
        for (int s : c.streams) {
            batch.streams[static_cast<std::size_t>(s)] = elements[static_cast<std::size_t>(s)].data();
            stride += static_cast<std::uint32_t>(widths[s]) * 4;
        }
        batch.count = kVertices;
        ASSERT_EQ(Fx::streamMask(batch), c.variant) << std::hex << c.variant;
        ASSERT_EQ(Fx::vertexStride(c.variant), stride) << std::hex << c.variant;
        render()->draw(*Fx::fxShaderAccessor::getInstance(), fxRenderDx11::kList, batch);
        render()->flush();
        // Draws of the earlier case are still recorded, so the one just flushed is the last.
        const D3D11DrawRecord draw = allDraws().back();
        ASSERT_EQ(draw.state.vertexBuffers[0].stride, stride) << std::hex << c.variant;
        const std::vector<std::uint8_t>& bytes = *draw.vertices0;
        // The walk starts where the buffer was bound and moves 4 bytes per float without a jump.
        // It therefore also shows that a vertex has no padding and that the next one follows
        // directly.
        std::size_t at = draw.state.vertexBuffers[0].offset;
        for (int v = 0; v < kVertices; ++v) {
            for (int s : c.streams) {
                for (int k = 0; k < widths[s]; ++k, at += 4) {
                    ASSERT_LE(at + 4, bytes.size());
                    float value = 0.0f;
                    std::memcpy(&value, bytes.data() + at, 4);
                    ASSERT_EQ(value, static_cast<float>(s * 100 + v * 10 + k))
                        << std::hex << c.variant << " stream " << s;
                }
            }
        }
    }
}

TEST_F(FxRenderSmallTest, AnOversizedBatchIsDroppedAndCountedOnce) {
    std::vector<float> positions(100 * 3), colours(100 * 4), uvs(100 * 2);
    render()->draw(*Fx::fxShaderAccessor::getInstance(), fxRenderDx11::kQuads, positions.data(), nullptr,
                   colours.data(), nullptr, uvs.data(), nullptr, 100);
    drawQuad();
    render()->flush();
    const std::vector<TestSupport::BatchDraw> draws = TestSupport::batchDraws(gpu.context());
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].count, 6u);
    const fxRenderDx11::Statistics stats = render()->current();
    EXPECT_EQ(stats.batchesDropped, 1u);
    EXPECT_EQ(stats.bytesDropped, 3600u);
    // The dropped bytes are rounded up to whole vertices of the largest size, 168 bytes, and added
    // to the present capacity: 3767 / 168 = 22, plus 16 is 38.
    EXPECT_EQ(stats.verticesNeeded, (3600u + 167u) / 168u + 16u);
    // Ending the frame clears the current counts but keeps the highest ones in maximum().
    render()->endFrame();
    EXPECT_EQ(render()->current().batchesDropped, 0u);
    EXPECT_EQ(render()->maximum().batchesDropped, 1u);
}

TEST(FxDrawRecordState, BlendAndAddressingFollowTheRecord) {
    Fx::DrawRecord record;
    std::memset(&record, 0, sizeof record);
    // A reference to the shared pending state, so each apply call below shows through it without
    // fetching it again.
    Xellib::RenderState::Description& pending = Xellib::RenderState::getInstance()->pending();
    struct Blend {
        std::uint8_t kind, flag;
        std::int32_t enable, preset;
    };
    // For kind 0 the flag chooses between presets 0 and 9. The row of kind 4 has to stay last,
    // because the check of kind 5 below expects its preset 10 to be left over.
    const Blend blends[] = {{0, 1, 1, 0}, {0, 0, 1, 9}, {1, 0, 1, 7},
                            {2, 1, 1, 2}, {3, 0, 1, 3}, {4, 1, 1, 10}};
    for (const Blend& b : blends) {
        record.blend = b.kind;
        record.blendVariant = b.flag;
        Fx::applyDrawRecordBlend(record);
        EXPECT_EQ(pending.blendEnable, b.enable) << int(b.kind);
        EXPECT_EQ(pending.blendMode, b.preset) << int(b.kind) << " flag " << int(b.flag);
    }
    record.blend = 5;
    Fx::applyDrawRecordBlend(record);
    EXPECT_EQ(pending.blendEnable, 0);
    EXPECT_EQ(pending.blendMode, 10) << "kind 5 keeps the preset";

    struct Address {
        std::uint8_t selectors;
        std::int32_t stage0, stage1;
    };
    // One byte carries the modes of both stages. The first two rows expect swapped results, so
    // mixing up the stages would fail.
    const Address addresses[] = {{0x32, 2, 1}, {0x13, 1, 2}, {0x05, 0, 0}};
    for (const Address& a : addresses) {
        record.addressing = a.selectors;
        Fx::applyDrawRecordAddressing(record);
        EXPECT_EQ(pending.samplers[0].addressU, a.stage0);
        EXPECT_EQ(pending.samplers[0].addressW, a.stage0);
        EXPECT_EQ(pending.samplers[1].addressV, a.stage1);
    }
}

} // namespace
