/*
 * Checks how an instance turns the local poses of its joints into world matrices and a skin
 * palette, and how these reach the recorded draws together with the world, node and view matrices.
 * Tests write poses, call update, then draw between begin and end. The model is used through a
 * pointer and also holds the pass flags, while poses, pose map, palette and animation frames
 * belong to the instance.
 */
#include "Xellib/Source/Graphic/Qmd/Qmd2Instance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "SampleGame/Writers/Qmd2Writer.h"
#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"
#include "tests/support/ModelGraphics.h"

namespace {

using TestSupport::ModelGraphics;
using TestSupport::Qmd2Writer;
using Xellib::Matrix44;
using Xellib::shaderCode;

constexpr std::uint16_t kSkinFlags = 0x0497; // with blend set 0
constexpr std::uint32_t kSkinMask = 0x10127;

// The offset goes into the last column, so a product applies its right factor first: Rz * T moves,
// then turns.
Matrix44 translation(float x, float y, float z) {
    Matrix44 m = Matrix44::identity();
    m.m[0][3] = x;
    m.m[1][3] = y;
    m.m[2][3] = z;
    return m;
}

Matrix44 rotationZ(float a) {
    Matrix44 m;
    Xellib::eulerToMatrix(m, Xellib::Vector4{0.0f, 0.0f, a, 0.0f});
    return m;
}

std::array<float, 16> rowMajor(const Matrix44& m) {
    std::array<float, 16> out{};
    std::memcpy(out.data(), &m, sizeof m);
    return out;
}

void expectNear(const float* got, const Matrix44& want, const char* what) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(got[i], want.m[i / 4][i % 4], 1e-5f) << what << " element " << i;
    }
}

// A two-joint model (the child one unit along x, its inverse bind undoing that) with one mesh.
class Qmd2InstanceDraw : public ::testing::Test {
protected:
    Qmd2InstanceDraw() {
        set.setInUse(true);
        Qmd2Writer w;
        w.flags(kSkinFlags);
        for (int i = 0; i < 3; ++i) {
            w.vertex(Qmd2Writer::Vertex{});
        }
        w.joint("root", {0, 0, 0}, -1);
        w.joint("tip", {1, 0, 0}, 0, rowMajor(translation(-1, 0, 0)));
        w.material(Qmd2Writer::code("SKN0"));
        w.mesh({0, 1, 2});
        w.transform({0, 5, 0}, {0, 0, 0}, {1, 1, 1});
        const auto c = &Qmd2Writer::constant;
        // The last channel is the node's visibility: 1 at frame 0, 0 at frame 2 and 1 again at
        // frame 4, so setting frame 2 hides the node.
        w.animation({c(0), c(0), c(0), c(0), c(0), c(0), c(1), c(1), c(1),
                     w.keyed({{0, 1.0f}, {2, 0.0f}, {4, 1.0f}})});
        w.node(1, 0, {Qmd2Writer::attach(2, 0), Qmd2Writer::attach(3, 0)});
        w.node(2, 0, {Qmd2Writer::attach(2, 0), Qmd2Writer::attach(3, 0)});
        image = w.build();
        // EXPECT and not ASSERT, because ASSERT returns from the function in a way that a
        // constructor does not allow.
        EXPECT_EQ(model.construct(image.data(), image.size(), nullptr, nullptr), 1);
        gpu.shaders(shaderCode("SKN0"), kSkinMask);
        Xellib::registerModelShader(&set, shaderCode("SKN0"), ~0u, kSkinMask, 0, {-1, -1, -1, -1});
    }

    // Members are destroyed in reverse order, so the graphics support outlives the shader set and
    // the model declared after it.
    ModelGraphics gpu;
    Xellib::CQmd2Shader set;
    std::vector<std::uint8_t> image;
    Xellib::CQmd2 model;
};

TEST_F(Qmd2InstanceDraw, PosedJointsReachTheDrawsBoneConstants) {
    ASSERT_EQ(model.getJointCount(), 2);
    EXPECT_EQ(model.getAttributeMask(), kSkinMask);
    Xellib::CQmd2Instance instance;
    instance.construct(&model, nullptr, -1);
    ASSERT_EQ(instance.getJointArrayCount(), 2);
    // Poses are written in place and take effect with update. Turning the root alone carries the
    // tip from (1, 0, 0) to (0, 1, 0).
    instance.getLocalPoses()[0] = rotationZ(1.5707964f);
    instance.update();

    // B1 = Rz * T(1); A1 = B1 * T(-1) = Rz.
    Matrix44 world1;
    instance.getJointMatrix(world1, 1);
    EXPECT_NEAR(world1.m[1][3], 1.0f, 1e-5f);
    EXPECT_NEAR(world1.m[0][3], 0.0f, 1e-5f);

    const Matrix44 world = translation(10, 0, 0);
    instance.setWorldMatrix(world);
    instance.setViewProjection(translation(0, 0, -3));
    instance.begin(nullptr);
    instance.drawNodes();
    instance.end(nullptr);
    const auto& draws = gpu.draws();
    ASSERT_EQ(draws.size(), 2u);
    // Two matrices of 16 floats. The palette stays in model space: the world offset of 10 is not
    // in it, since Local carries that.
    const std::vector<float> bones = ModelGraphics::constants(draws[0], 1, 0, 32);
    expectNear(bones.data(), rotationZ(1.5707964f), "palette 0");
    expectNear(bones.data() + 16, rotationZ(1.5707964f), "palette 1");
    // Slot 0: ViewProject, then Local = world * node matrix (the static node moves 5 along y).
    const std::vector<float> slot0 = ModelGraphics::constants(draws[0], 0, 0, 32);
    expectNear(slot0.data(), translation(0, 0, -3), "ViewProject");
    expectNear(slot0.data() + 16, translation(10, 5, 0), "Local");
    EXPECT_EQ(ModelGraphics::shaderOf(draws[0]).first, shaderCode("SKN0"));
}

TEST_F(Qmd2InstanceDraw, HiddenNodesDrawNothingNotEvenTheirMaterials) {
    Xellib::CQmd2Instance instance;
    instance.construct(&model, nullptr, -1);
    instance.setObjAnimeFrame(2.0f); // the animated node's visibility is 0 here
    instance.begin(nullptr);
    // Drops what begin recorded, so the calls checked below come from drawNode alone.
    gpu.context()->clearRecords();
    instance.drawNode(1);
    EXPECT_TRUE(gpu.draws().empty());
    // An empty draw list would not show that the material was skipped too. Visibility has to be
    // tested before the node's attachments are handled.
    for (const auto& call : gpu.context()->calls()) {
        EXPECT_NE(call.kind, D3D11Call::Kind::VSSetShader);
    }
    instance.drawNode(0);
    EXPECT_EQ(gpu.draws().size(), 1u);
    instance.end(nullptr);
}

TEST_F(Qmd2InstanceDraw, JointMapsAndPalettes) {
    Xellib::CQmd2Instance instance;
    instance.construct(&model, nullptr, -1);
    EXPECT_EQ(instance.getPoseMap()[1], 1);

    // Joints bound to a model with none of their names: identity plus the joint's translation.
    Qmd2Writer other;
    other.joint("elsewhere", {0, 0, 0}, -1);
    const auto otherImage = other.build();
    Xellib::CQmd2 stranger;
    ASSERT_EQ(stranger.construct(otherImage.data(), otherImage.size(), nullptr, nullptr), 1);
    instance.bindJointsTo(&stranger);
    EXPECT_EQ(instance.getPoseMap()[0], -1);
    // This pose must have no effect: joint 0 is mapped to -1 and stays identity, so joint 1 ends
    // at its own translation.
    instance.getLocalPoses()[0] = rotationZ(0.7f);
    instance.update();
    Matrix44 m;
    instance.getJointMatrix(m, 1);
    expectNear(&m.m[0][0], translation(1, 0, 0), "joint 1 world");

    instance.bindJointsTo(&model);
    EXPECT_EQ(instance.getPoseMap()[1], 1);
    const std::uint32_t tip = Xellib::hashName("tip");
    instance.unbindJoints(&tip, 1);
    EXPECT_EQ(instance.getPoseMap()[0], 0);
    EXPECT_EQ(instance.getPoseMap()[1], -1);

    // The palette entry follows at once, without an update: T(2) * T(-1) = T(1).
    instance.setJointMatrix(translation(2, 0, 0), 1);
    expectNear(&instance.getSkinPalette()[1].m[0][0], translation(1, 0, 0), "A = B * inverse bind");
    instance.getJointMatrix(m, 7);
    expectNear(&m.m[0][0], Matrix44::identity(), "outside the joints");
}

TEST_F(Qmd2InstanceDraw, AnUpdateSkinsAgainOnlyWhenItsPosesOrMapChangedOrAWriteWentAroundThem) {
    Xellib::CQmd2Instance instance;
    instance.construct(&model, nullptr, -1);
    Matrix44 tipWorld;
    // Each call overwrites tipWorld and returns a pointer into it, so a result needed later must
    // be copied, as turned is.
    const auto skinnedTip = [&]() -> const float* {
        instance.getJointMatrix(tipWorld, 1);
        return &tipWorld.m[0][0];
    };
    instance.getLocalPoses()[0] = rotationZ(1.5707964f);
    instance.update();
    skinnedTip();
    const Matrix44 turned = tipWorld;
    EXPECT_NEAR(turned.m[1][3], 1.0f, 1e-5f);

    // A palette row written from elsewhere marks itself; unmarked, the same poses leave the skin as it was.
    const Matrix44 linked = translation(7, 0, 0);
    // A write through the raw pointer tells the instance nothing. With poses and map unchanged,
    // the next update leaves the row alone, so code that wants it rebuilt has to call
    // markSkinStale.
    instance.getSkinPalette()[1] = linked;
    instance.update();
    expectNear(&instance.getSkinPalette()[1].m[0][0], linked, "same poses: not skinned again");
    instance.markSkinStale();
    instance.update();
    expectNear(&instance.getSkinPalette()[1].m[0][0], rotationZ(1.5707964f), "marked: skinned again");

    // A joint set from outside lasts until the next update, which skins the poses again.
    instance.setJointMatrix(translation(2, 0, 0), 1);
    instance.update();
    expectNear(skinnedTip(), turned, "after a joint set from outside");

    // A changed pose, and a changed pose map under the same poses: each is skinned.
    instance.getLocalPoses()[1] = rotationZ(0.5f);
    instance.update();
    // The tip expected once the root is identity: 1 along x, then its own turn of 0.5. While the
    // root is still turned, x is near 0, so the gap is about 1.
    Matrix44 tip = rotationZ(0.5f);
    tip.m[0][3] = 1.0f;
    skinnedTip();
    EXPECT_GT(std::fabs(tipWorld.m[0][3] - tip.m[0][3]), 0.5f) << "the turned root still carries the tip";
    const std::uint32_t root = Xellib::hashName("root");
    // Just the map changes here, so an update that compared poses alone would keep the old skin.
    instance.unbindJoints(&root, 1);
    instance.update();
    expectNear(skinnedTip(), tip, "the root unbound");
}

TEST_F(Qmd2InstanceDraw, PassesSetAndClearTheModelsPassFlags) {
    Xellib::CQmd2Instance instance;
    instance.construct(&model, nullptr, -1);
    // Pass n sets bit n, so pass 2 gives 0x4. The bit is kept in the model, so without endPass
    // later draws of that model would still ask for the pass variant.
    instance.beginPass(2, nullptr);
    EXPECT_EQ(model.getPassFlags(), 0x4u);
    instance.drawNodes();
    EXPECT_TRUE(gpu.draws().empty()) << "SKN0 has no pass 2 variant";
    instance.endPass(2, nullptr);
    EXPECT_EQ(model.getPassFlags(), 0u);
}

// Without joints the array getters return null, so callers must test before indexing. Update and
// the drawing calls have to cope with that, and with an instance that was never constructed.
TEST(Qmd2Instance, WithoutJointsOrModelNothingIsAllocated) {
    Qmd2Writer w;
    w.material(Qmd2Writer::code("QMD0"));
    const auto image = w.build();
    Xellib::CQmd2 model;
    ASSERT_EQ(model.construct(image.data(), image.size(), nullptr, nullptr), 1);
    Xellib::CQmd2Instance instance;
    instance.construct(&model, nullptr, -1);
    EXPECT_EQ(instance.getSkinPalette(), nullptr);
    EXPECT_EQ(instance.getLocalPoses(), nullptr);
    Matrix44 m;
    instance.getJointMatrix(m, 0);
    expectNear(&m.m[0][0], Matrix44::identity(), "no arrays");
    instance.update();

    Xellib::CQmd2Instance empty;
    empty.update();
    empty.begin(nullptr);
    empty.drawNodes();
    empty.end(nullptr);
    EXPECT_EQ(empty.getModel(), nullptr);
}

TEST(Qmd2Instance, FramesAdvanceAndWrapAndMaterialAnimationsSwap) {
    Qmd2Writer w;
    w.materialChannel(w.keyed({{0, 0.0f}, {10, 10.0f}}));
    w.material(Qmd2Writer::code("QMD0"), 0, 0, 0, 1);
    const auto image = w.build();
    Xellib::CQmd2 model;
    ASSERT_EQ(model.construct(image.data(), image.size(), nullptr, nullptr), 1);
    Xellib::CQmd2 other;
    ASSERT_EQ(other.construct(image.data(), image.size(), nullptr, nullptr), 1);

    Xellib::CQmd2Instance instance;
    instance.construct(&model, nullptr, -1);
    instance.setObjAnimeSpeed(2.0f);
    // Update adds the speed: 65534 + 2 = 65536, which wraps to 0. The material frame has a speed
    // of its own, 1 by default, so 3 becomes 4.
    instance.setObjAnimeFrame(65534.0f);
    instance.setMatAnimeFrame(3.0f);
    instance.update();
    EXPECT_EQ(instance.getObjAnimeFrame(), 0.0f) << "65536 is past the end frame";
    EXPECT_EQ(instance.getMatAnimeFrame(), 4.0f);
    float v = 0.0f;
    ASSERT_TRUE(instance.getMaterialParam(v, 0, 0));
    EXPECT_FLOAT_EQ(v, 4.0f);

    // The animation is held by pointer, so the other model must outlive its use. Null returns to
    // the own model's animation, not to none.
    instance.setMatAnime(&other.getMatAnime());
    EXPECT_EQ(instance.matAnimePlayer().anime, &other.getMatAnime());
    instance.setMatAnime(nullptr);
    EXPECT_EQ(instance.matAnimePlayer().anime, &model.getMatAnime());
}

} // namespace
