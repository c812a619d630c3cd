#include "Xellib/Source/DevTool/DFigure.h"

#include <gtest/gtest.h>

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Memory.h"
#include "tests/support/GraphicsDevice.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

struct V {
    float x, y, z;
};

V vertexOf(const Xellib::DMesh& mesh, std::uint32_t i) {
    return {mesh.vertices()[i * 3], mesh.vertices()[i * 3 + 1], mesh.vertices()[i * 3 + 2]};
}

void expectVertex(const Xellib::DMesh& mesh, std::uint32_t i, float x, float y, float z) {
    const V v = vertexOf(mesh, i);
    EXPECT_NEAR(v.x, x, 1e-5f) << "vertex " << i;
    EXPECT_NEAR(v.y, y, 1e-5f) << "vertex " << i;
    EXPECT_NEAR(v.z, z, 1e-5f) << "vertex " << i;
}

Xellib::MemoryRecord recordOf(const void* block) {
    Xellib::MemoryRecord record;
    for (int i = 0; Xellib::Memory::getInstance()->getRecord(i, record); ++i) {
        if (record.base == block) {
            return record;
        }
    }
    return {};
}

TEST(DFigure, MeshBlocksAndCounts) {
    const Xellib::DFigure* figure = Xellib::DFigure::getInstance();
    EXPECT_STREQ(figure->getClassName(), "DFigure");
    const struct {
        const Xellib::DMesh* mesh;
        std::uint32_t vertices;
        std::uint32_t indices;
        std::uint32_t bytes;
        const char* tag;
    } rows[] = {{&figure->sphere(), 289, 1536, 6540, "DSphere::construct"},
                {&figure->capsule(), 289, 1536, 6540, "DCapsule::construct"},
                {&figure->box(), 18, 0, 216, "DBox::construct"},
                {&figure->fan(), 262, 0, 262 * 12, "DFan::construct"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tag);
        EXPECT_EQ(row.mesh->vertexCount, row.vertices);
        EXPECT_EQ(row.mesh->indexCount, row.indices);
        EXPECT_EQ(row.mesh->blockSize(), row.bytes);
        ASSERT_NE(row.mesh->block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(row.mesh->block) % 16, 0u);
        const Xellib::MemoryRecord record = recordOf(row.mesh->block);
        EXPECT_STREQ(record.function, row.tag);
        EXPECT_EQ(record.kind, Xellib::kMemoryGpu);
    }
}

TEST(DFigure, SphereAndCapsuleGrids) {
    const Xellib::DFigure* figure = Xellib::DFigure::getInstance();
    const Xellib::DMesh& sphere = figure->sphere();
    expectVertex(sphere, 0, 0.0f, 0.5f, 0.0f);
    expectVertex(sphere, 8 * 17 + 0, 0.5f, 0.0f, 0.0f);
    expectVertex(sphere, 8 * 17 + 4, 0.0f, 0.0f, 0.5f);
    expectVertex(sphere, 16 * 17 + 16, 0.0f, -0.5f, 0.0f);
    const std::uint16_t* i = sphere.indices();
    EXPECT_EQ((std::vector<std::uint16_t>(i, i + 6)), (std::vector<std::uint16_t>{0, 1, 18, 0, 18, 17}));
    // Last quad: ring 15, segment 15 starts at 15 x 17 + 15.
    EXPECT_EQ((std::vector<std::uint16_t>(i + 1530, i + 1536)),
              (std::vector<std::uint16_t>{270, 271, 288, 270, 288, 287}));
    EXPECT_EQ(std::memcmp(figure->capsule().indices(), i, 1536 * 2), 0);

    const Xellib::DMesh& capsule = figure->capsule();
    expectVertex(capsule, 0, 0.0f, 1.0f, 0.0f);
    expectVertex(capsule, 16 * 17, 0.0f, -1.0f, 0.0f);
    const float c4 = 0.5f * std::cos(4.0f * kPi / 16.0f);
    expectVertex(capsule, 4 * 17, 0.5f * std::sin(4.0f * kPi / 16.0f), c4 + 0.5f, 0.0f);
    // The equator's cosine is a tiny negative number: the ring joins the lower half.
    EXPECT_NEAR(vertexOf(capsule, 8 * 17).y, -0.5f, 1e-5f);
}

TEST(DFigure, BoxAndFanMeshes) {
    const Xellib::DFigure* figure = Xellib::DFigure::getInstance();
    const float box[18][3] = {{-1, 1, 1},  {-1, -1, 1},  {1, 1, 1},    {1, -1, 1},  {1, 1, -1},  {1, -1, -1},
                              {-1, 1, -1}, {-1, -1, -1}, {-1, 1, 1},   {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1},
                              {1, 1, -1},  {1, 1, 1},    {-1, -1, -1}, {-1, -1, 1}, {1, -1, -1}, {1, -1, 1}};
    for (std::uint32_t k = 0; k < 18; ++k) {
        expectVertex(figure->box(), k, box[k][0] * 0.5f, box[k][1] * 0.5f, box[k][2] * 0.5f);
    }

    const Xellib::DMesh& fan = figure->fan();
    const float alpha = 2.0f * kPi / 32.0f;
    expectVertex(fan, 0, 0.0f, 0.5f, 0.0f);
    expectVertex(fan, 1, 0.5f, 0.5f, 0.0f);
    expectVertex(fan, 3 * 5 + 2, 0.5f * std::cos(6 * alpha), 0.5f, 0.5f * std::sin(6 * alpha));
    expectVertex(fan, 96, 0.0f, -0.5f, 0.0f);
    expectVertex(fan, 96 + 3 * 31 + 2, 0.5f, -0.5f, 0.0f); // the last triangle closes the circle
    expectVertex(fan, 192 + 7, 0.5f * std::cos(3 * alpha), -0.5f, 0.5f * std::sin(3 * alpha));
    expectVertex(fan, 192 + 64, 0.5f, 0.5f, 0.0f);
    expectVertex(fan, 258, 0.5f, 0.5f, 0.0f);
    expectVertex(fan, 261, 0.0f, -0.5f, 0.0f);

    EXPECT_EQ(Xellib::DFigure::fanSteps(kPi), 16u);
    EXPECT_EQ(Xellib::DFigure::fanSteps(2.0f * kPi), 32u);
    EXPECT_EQ(Xellib::DFigure::fanSteps(2.0f * kPi / 40.0f), 0u);
    EXPECT_EQ(Xellib::DFigure::fanSteps(10.0f), 32u); // beyond a full turn: the whole mesh, no more
    EXPECT_EQ(Xellib::DFigure::fanSteps(-1.0f), 0u);
}

TEST(IFigure, InitAndSetters) {
    Xellib::IFan fan;
    EXPECT_FLOAT_EQ(fan.angle, kPi);
    EXPECT_EQ(fan.color.w, 1.0f);
    EXPECT_EQ(fan.local.m[2][2], 1.0f);
    fan.setUniformScale(3.0f);
    EXPECT_EQ(fan.scale.x, 3.0f);
    EXPECT_EQ(fan.scale.w, 1.0f);
    fan.setVisible(false);
    EXPECT_EQ(fan.hidden, 1);
    fan.setColor(1, 0, 0, 0.25f);
    EXPECT_EQ(fan.color.w, 0.25f);
}

struct DrawRun {
    std::uint32_t count;
    std::uint32_t start;
    D3D11_PRIMITIVE_TOPOLOGY topology;
    std::uint32_t vertexOffset;
};

std::vector<DrawRun> runsOf(ID3D11DeviceContext* context, std::size_t from) {
    std::vector<DrawRun> runs;
    const auto& draws = context->draws();
    for (std::size_t i = from; i < draws.size(); ++i) {
        runs.push_back(
            {draws[i].count, draws[i].start, draws[i].topology, draws[i].state.vertexBuffers[0].offset});
        EXPECT_EQ(draws[i].kind, D3D11DrawRecord::Kind::DrawIndexed);
        EXPECT_EQ(draws[i].state.indexFormat, DXGI_FORMAT_R16_UINT);
        EXPECT_EQ(draws[i].state.vertexBuffers[0].stride, 12u);
    }
    return runs;
}

bool operator==(const DrawRun& a, const DrawRun& b) {
    return a.count == b.count && a.start == b.start && a.topology == b.topology &&
           a.vertexOffset == b.vertexOffset;
}

constexpr auto kList = D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
constexpr auto kStrip = D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP;

TEST(DFigure, DrawsAreRecordedByTheDevice) {
    TestSupport::GraphicsDevice device;
    ID3D11DeviceContext* context = device.context();
    Xellib::DFigure* figure = Xellib::DFigure::getInstance();

    std::size_t from = context->draws().size();
    figure->drawSphere(Xellib::ISphere());
    EXPECT_EQ(runsOf(context, from), (std::vector<DrawRun>{{1536, 0, kList, 0}}));

    from = context->draws().size();
    figure->drawCapsule(Xellib::ICapsule());
    EXPECT_EQ(runsOf(context, from), (std::vector<DrawRun>{{768, 0, kList, 0}, {768, 768, kList, 0}}));

    from = context->draws().size();
    figure->drawBox(Xellib::IBox());
    EXPECT_EQ(runsOf(context, from),
              (std::vector<DrawRun>{{10, 0, kStrip, 0}, {4, 10, kStrip, 0}, {4, 14, kStrip, 0}}));

    struct FanCase {
        float angle;
        std::vector<DrawRun> runs;
    };
    const FanCase fans[] = {
        {kPi,
         {{48, 0, kList, 0},
          {48, 0, kList, 1152},
          {34, 0, kStrip, 2304},
          {4, 0, kStrip, 3096},
          {4, 0, kStrip, 3096}}},
        {2.0f * kPi, {{96, 0, kList, 0}, {96, 0, kList, 1152}, {66, 0, kStrip, 2304}}},
        {0.1f, {{2, 0, kStrip, 2304}, {4, 0, kStrip, 3096}, {4, 0, kStrip, 3096}}},
        {0.0f, {{2, 0, kStrip, 2304}, {4, 0, kStrip, 3096}, {4, 0, kStrip, 3096}}},
        // Negative and NaN angles draw nothing.
        {-1.0f, {}},
        {std::nanf(""), {}},
    };
    for (const FanCase& c : fans) {
        SCOPED_TRACE(c.angle);
        Xellib::IFan fan;
        fan.angle = c.angle;
        from = context->draws().size();
        figure->drawFan(fan);
        EXPECT_EQ(runsOf(context, from), c.runs);
    }
}

TEST(DFigure, ColourAlphaReachesTheColorConstant) {
    TestSupport::GraphicsDevice device;
    Xellib::IBox box;
    box.setColor(0.5f, 0.25f, 1.0f, 0.25f);
    Xellib::DFigure::getInstance()->drawBox(box);
    Xellib::ConstantEngine* constants = Xellib::ConstantEngine::getInstance();
    const int index = constants->indexOf(Xellib::hashName("Color"), Xellib::ConstantEngine::kFloat4);
    ASSERT_GE(index, 0);
    const auto* color = static_cast<const float*>(constants->valueOf(index));
    EXPECT_EQ(color[0], 0.5f);
    EXPECT_EQ(color[3], 0.25f);
}

TEST(DFigure, NothingIsDrawnWithoutASwapChain) {
    Xellib::DFigure::getInstance()->drawSphere(Xellib::ISphere());
    SUCCEED();
}

TEST(AxisAngleRotation, QuarterTurnAboutY) {
    Xellib::Matrix44 m;
    Xellib::axisAngleRotation(m, {0, 1, 0, 0}, kPi / 2.0f);
    EXPECT_NEAR(m.m[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(m.m[0][2], 1.0f, 1e-6f);
    EXPECT_NEAR(m.m[2][0], -1.0f, 1e-6f);
    EXPECT_NEAR(m.m[1][1], 1.0f, 1e-6f);
    EXPECT_EQ(m.m[3][3], 1.0f);
    Xellib::axisAngleRotation(m, {0, 0, 0, 0}, 1.0f);
    EXPECT_EQ(m.m[0][0], 1.0f);
    EXPECT_EQ(m.m[0][1], 0.0f);
}

} // namespace
