/*
 * Builds a small model image in memory, draws it through fxModel with a recording graphics device,
 * and checks which nodes drew and with which Local matrix. The fixture registers the shader first,
 * then builds the model, then gives it the shader set; drawing happens between begin() and end().
 * Draw records pile up over a test, so counts include earlier passes.
 */
#include "Runtime/Private/Effect/FxModel.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Private/Effect/FxShader.h"
#include "SampleGame/Writers/Qmd2Writer.h"
#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"
#include "tests/support/ModelGraphics.h"

namespace {

using TestSupport::ModelGraphics;
using TestSupport::Qmd2Writer;
using Xellib::shaderCode;

constexpr std::uint16_t kSkinFlags = 0x0497;
constexpr std::uint32_t kSkinMask = 0x10127;

// Three nodes: two static ones moved 5 along y and 7 along x, and one whose visibility is 0.
class FxModelTest : public ::testing::Test {
protected:
    FxModelTest() {
        set.setInUse(true);
        Qmd2Writer w;
        w.flags(kSkinFlags);
        // The vertices can all be alike because the tests look at draw counts and constants, not
        // at geometry.
        for (int i = 0; i < 3; ++i) {
            w.vertex(Qmd2Writer::Vertex{});
        }
        w.joint("root", {0, 0, 0}, -1);
        w.material(Qmd2Writer::code("SKN0"));
        w.mesh({0, 1, 2});
        w.transform({0, 5, 0}, {0, 0, 0}, {1, 1, 1});
        w.transform({7, 0, 0}, {0, 0, 0}, {1, 1, 1});
        const auto c = &Qmd2Writer::constant;
        // The channels follow the order of transform(): translation 0, rotation 0, scale 1, then
        // visibility 0 as the tenth.
        w.animation({c(0), c(0), c(0), c(0), c(0), c(0), c(1), c(1), c(1), c(0)});
        const std::vector<std::uint16_t> parts = {Qmd2Writer::attach(2, 0), Qmd2Writer::attach(3, 0)};
        w.node(1, 0, parts);
        w.node(1, 1, parts);
        w.node(2, 0, parts);
        image = w.build();
        gpu.shaders(shaderCode("SKN0"), kSkinMask);
        Xellib::registerModelShader(&set, shaderCode("SKN0"), ~0u, kSkinMask, 0, {-1, -1, -1, -1});
        Fx::fxShaderDx11::getInstance()->initialize();
        Fx::fxShaderAccessor* accessor = Fx::fxShaderAccessor::getInstance();
        accessor->setCode(shaderCode("SKN0"));
        accessor->setVariant(kSkinMask);
        model.build(image.data(), image.size());
        model.setShaderSet(accessor);
    }

    // Element 3 of the 16 floats is row 0, column 3, the same place as m[0][3], so it is the x
    // translation.
    float drawnLocalX(std::size_t draw) { return ModelGraphics::constants(gpu.draws()[draw], 0, 64, 16)[3]; }

    // Members are destroyed in reverse order, so model goes before the image bytes it was built
    // from, and gpu goes last.
    ModelGraphics gpu;
    Xellib::CQmd2Shader set;
    std::vector<std::uint8_t> image;
    Fx::fxModel model;
};

TEST_F(FxModelTest, PartsWrapAroundTheNodeCountAndInvisibleNodesDrawNothing) {
    ASSERT_TRUE(model.isBuilt());
    ASSERT_EQ(model.getPartCount(), 3);
    model.begin();
    // Part 4 of 3 wraps to 4 % 3 = 1, the node moved 7 along x.
    model.drawPart(model.getPartCount() + 1);
    ASSERT_EQ(gpu.draws().size(), 1u);
    EXPECT_FLOAT_EQ(drawnLocalX(0), 7.0f) << "node 1 drew";
    model.drawPart(2);
    EXPECT_EQ(gpu.draws().size(), 1u) << "the invisible node";
    model.end();

    Xellib::Matrix44 start = Xellib::Matrix44::identity();
    start.m[0][3] = 100.0f;
    model.setLocal(start);
    model.begin();
    model.drawAll();
    model.end();
    ASSERT_EQ(gpu.draws().size(), 3u) << "two visible nodes";
    // Draw 0 came from the first pass, so draw 2 is node 1 of drawAll(): 100 + 7 = 107.
    EXPECT_FLOAT_EQ(drawnLocalX(2), 107.0f) << "Local = the starting Local times the node matrix";
}

TEST_F(FxModelTest, NodeFlagsAndInstanceDataReachTheModelAndItsInstance) {
    model.setNodeFlag(true);
    for (std::int32_t n = 0; n < 3; ++n) {
        EXPECT_TRUE(model.model().getNodeFlag(n)) << n;
    }
    model.setNodeFlag(false);
    for (std::int32_t n = 0; n < 3; ++n) {
        EXPECT_FALSE(model.model().getNodeFlag(n)) << n;
    }
    const int attached = 7;
    const void* data = &attached;
    // The call takes the address of the pointer, yet the instance must end up with the pointer to
    // attached itself.
    model.setInstanceData(&data, 1, 2);
    EXPECT_EQ(model.instance().data(), &attached);
}

TEST(FxModel, AModelWithoutNodesDrawsNothing) {
    Fx::fxModel empty;
    empty.reset();
    EXPECT_FALSE(empty.isBuilt());
    empty.build(nullptr, 0);
    EXPECT_TRUE(empty.isBuilt());
    EXPECT_EQ(empty.getPartCount(), 0);
    empty.begin();
    // With 0 parts there is no remainder to wrap by, so drawPart() has to return before it
    // divides.
    empty.drawPart(3);
    empty.drawAll();
    empty.end();
}

} // namespace
