/*
 * Exercises the model component on small models built in memory, calling update, sync and draw by
 * hand instead of running engine frames. Update advances the animations and writes the joint
 * palette of the active instance, sync copies that state to the current variant's buffer instance,
 * and draw sends the visible nodes to a recording device. The tests therefore read results at
 * three places: the palette and joint matrices after update, the buffer instance after sync, and
 * the recorded draws with their shader codes and constants after draw. Components and loaded
 * models are kept by the fixture, so a test that deletes a component itself has to take it off the
 * fixture's list first.
 */
#include "Runtime/Private/Obj/Component/Model/Model.h"

#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"
#include "Xellib/Source/Graphic/Qmd/OverwriteShader.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/Resource/TypePolicies.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/Runtime/Private/Obj/Component/Model/ModelFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using ModelTest::kSkinMask;
using XelEngine::Component::Model;
using XelEngine::Component::ModelVariant;
using XelEngine::Component::ShaderParam;
using Xellib::Matrix44;
using Xellib::Vector4;

// A quarter turn makes results easy to read: the sine entry of the rotation becomes 1 and the
// cosine entry 0, so one matrix element tells whether the rotation arrived.
constexpr float kQuarter = std::numbers::pi_v<float> / 2.0f;

class ModelComponent : public ModelTest::ModelFixture {};

// A component is usable before it has any model. Its local joint matrix is then the identity, and
// a joint asked for by name gives the component's own place, here x = 3.
TEST_F(ModelComponent, WithoutVariantNothingIsDrawnAndJointsAnswerTheWorld) {
    Model* m = model({3.0f, 0.0f, 0.0f});
    m->update(1.0f);
    m->sync();
    m->draw(&camera, 1, false);
    EXPECT_TRUE(gpu.draws().empty());
    const Matrix44 local = m->getJointLocalMatrix(Xellib::hashName("arm"));
    const Matrix44 identity = Matrix44::identity();
    // The comparison is on bytes, so the fallback has to be the exact identity and not a matrix
    // that is only close to it.
    EXPECT_EQ(std::memcmp(&local, &identity, sizeof(Matrix44)), 0);
    Matrix44 joint;
    m->getJointMatrix(joint, "arm");
    EXPECT_FLOAT_EQ(joint.m[0][3], 3.0f);
    EXPECT_EQ(m->getCurrentModel(), nullptr);
    // -1 stands for "no variant", which is why the key is read as a signed number here although
    // the variant's own key field is compared as unsigned below.
    EXPECT_EQ(m->getCurrentKey(), -1);
}

// Registering a second variant leaves the first one current; only changeModel switches between
// them.
TEST_F(ModelComponent, FirstVariantIsCurrentAndKeysChangeIt) {
    Xellib::CQmd2* a = load({"root", "arm"}, 1);
    Xellib::CQmd2* b = load({"root"}, 2);
    Model* m = model();
    m->setModel(a, nullptr, 1);
    m->setModel(b, nullptr, 2);
    EXPECT_EQ(m->getCurrentKey(), 1);
    EXPECT_EQ(m->getModel(), a);
    // The result tells whether a switch took place: 2 is registered and not yet current, the
    // repeated 2 changes nothing, and 7 was never registered.
    EXPECT_TRUE(m->changeModel(2));
    EXPECT_FALSE(m->changeModel(2));
    EXPECT_FALSE(m->changeModel(7));
    ASSERT_NE(m->getCurrentModel(), nullptr);
    EXPECT_EQ(m->getCurrentModel()->key, 2u);
    EXPECT_EQ(m->getModel(), b);
    EXPECT_EQ(m->getInstance().getModel(), b);

    // Re-registering the current key keeps it current with the new model.
    m->setModel(a, nullptr, 2);
    EXPECT_EQ(m->getCurrentKey(), 2);
    EXPECT_EQ(m->getModel(), a);
    // This compares addresses. Re-registering replaces the variant's blocks, so the active
    // instance must point at the new palette and not keep the one it had before.
    EXPECT_EQ(m->getInstance().getSkinPalette(), m->getCurrentModel()->instance->getSkinPalette());
    EXPECT_EQ(m->getVariants().size(), 2u);

    Xellib::Texture textures;
    // Key 9 has no variant, so the second call must have no effect. Only the entry for key 2 gets
    // the textures, and the variant with key 1, at index 0, stays without.
    m->replaceTexture(&textures, 2);
    m->replaceTexture(&textures, 9);
    EXPECT_EQ(m->getTextures(), &textures);
    EXPECT_EQ(m->getVariants()[0].textures, nullptr);
}

TEST_F(ModelComponent, VariantBlocksComeFromEngineMemoryAndGoWithTheComponent) {
    // Taken before the component exists. Two variants with four blocks each account for the whole
    // difference of 8, so the component object and the loaded models add nothing to this count.
    const std::size_t before = memory.cpuBlockCount();
    Model* m = model();
    m->setModel(load({"root", "arm"}, 1), nullptr, 0);
    m->setModel(load({"root"}, 1), nullptr, 1);
    // Per variant: model instance, buffer instance, joint block, matrix buffer.
    EXPECT_EQ(memory.cpuBlockCount(), before + 8);
    const ModelVariant& variant = m->getVariants()[0];
    // 16320 is 255 matrices of 64 bytes. The buffer has this size whatever the joint count, here
    // 2, and it matches the limit of 255 joints that setModel enforces.
    EXPECT_EQ(variant.bufferInstance->getMatrixBufferSize(), 16320u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(variant.bufferInstance) % 32, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(variant.jointBlock) % 16, 0u);
    m->setModel(load({"root"}, 1), nullptr, 0);
    EXPECT_EQ(memory.cpuBlockCount(), before + 8) << "re-registering replaces the blocks";
    // The fixture's list must not keep a pointer to a component that is deleted here. The count
    // taken afterwards shows that the destructor gives back the blocks of both variants, not just
    // those of the current one.
    forget(m);
    delete m;
    EXPECT_EQ(memory.cpuBlockCount(), before);
}

// Covers which animation state survives a variant change. With setObjAnime and setMatAnime in
// effect the frames carry over to the new variant; once both are set to null, the variant's own
// state is used.
TEST_F(ModelComponent, AnimationFramesFollowVariantChangesAndReachTheDrawSide) {
    Xellib::CQmd2* a = load({"root"}, 1);
    Xellib::CQmd2* b = load({"root"}, 1);
    Xellib::CQmd2* source = load({"root"}, 1);
    Model* m = model();
    m->setModel(a, nullptr, 1);
    m->setModel(b, nullptr, 2);
    m->setObjAnime(source);
    m->setMatAnime(m);
    m->setMatAnimePlay(5.0f, 0.5f);
    // This pair leaves both values alone: the update below still gives 5 + 0.5 * 1 = 5.5, from the
    // frame and speed set by the call before.
    m->setMatAnimePlay(239.0f, 239.0f);
    m->getInstance().setObjAnimeFrame(3.0f);
    m->update(1.0f);
    EXPECT_FLOAT_EQ(m->getInstance().getMatAnimeFrame(), 5.5f);
    EXPECT_FLOAT_EQ(m->getInstance().getObjAnimeFrame(), 4.0f);

    ASSERT_TRUE(m->changeModel(2));
    Xellib::CQmd2Instance& active = m->getInstance();
    EXPECT_EQ(active.getModel(), b);
    // The two animations carry over differently. The object animation still comes from the source
    // model, while the material animation is the new variant's own, continued at the old frame and
    // speed.
    EXPECT_EQ(active.objAnimePlayer().anime, &source->getObjAnime());
    EXPECT_EQ(active.matAnimePlayer().anime, &b->getMatAnime());
    EXPECT_FLOAT_EQ(active.getMatAnimeFrame(), 5.5f);
    EXPECT_FLOAT_EQ(active.getMatAnimeSpeed(), 0.5f);
    EXPECT_FLOAT_EQ(active.getObjAnimeFrame(), 4.0f);

    m->sync();
    const XelEngine::Component::CBufferQmd2Instance* drawSide = m->getCurrentModel()->bufferInstance;
    EXPECT_EQ(m->getModelWork().drawInstance, drawSide);
    EXPECT_FLOAT_EQ(drawSide->getMatAnimeFrame(), 5.5f);
    EXPECT_FLOAT_EQ(drawSide->getObjAnimeFrame(), 4.0f);
    // The draw side skins from its own copy of the matrices, so a later update can write the live
    // palette without changing what is being drawn.
    EXPECT_EQ(drawSide->getDrawPalette(), drawSide->getMatrixBuffer());
    EXPECT_EQ(m->getCurrentModel()->bufferInstance->objAnimePlayer().anime, &source->getObjAnime())
        << "the draw side plays the other model's object animation";

    // Without the switches a change takes the variant's own frames.
    m->setObjAnime(nullptr);
    m->setMatAnime(nullptr);
    ASSERT_TRUE(m->changeModel(1));
    EXPECT_EQ(m->getInstance().objAnimePlayer().anime, &a->getObjAnime());
    // Variant 1 had reached frame 5.5 while it was current, yet it comes back at 0.
    EXPECT_FLOAT_EQ(m->getInstance().getMatAnimeFrame(), 0.0f);
    m->sync();
    EXPECT_EQ(m->getCurrentModel()->bufferInstance->objAnimePlayer().anime, &a->getObjAnime());
}

TEST_F(ModelComponent, ModelsWithMoreThan255JointsAreRefusedWithALogLine) {
    std::vector<std::string> names;
    for (int i = 0; i < 256; ++i) {
        names.push_back("j" + std::to_string(i));
    }
    Xellib::CQmd2* big = load(names, 1);
    // Loading accepts 256 joints, so the refusal checked below is made by the component and not by
    // the model loader.
    ASSERT_EQ(big->getJointCount(), 256);
    Xellib::CQmd2* fits = load({"root"}, 1);
    Model* m = model();
    m->setModel(fits, nullptr, 0);

    // The log is shared by the whole process. The error channel is switched on so that the message
    // reaches the captured output, and the old channel set is put back before the checks.
    Xellib::DebugLog& log = Xellib::DebugLog::getInstance();
    const std::uint32_t channels = log.channels();
    log.setChannels(Xellib::DebugLog::kChannelError);
    ::testing::internal::CaptureStdout();
    // Both ways to register are tried. Under key 0 the refusal must come before the existing
    // variant is given up, and under key 1 it must not leave an empty entry behind.
    m->setModel(big, nullptr, 0);
    m->setModel(big, nullptr, 1);
    const std::string output = ::testing::internal::GetCapturedStdout();
    log.setChannels(channels);
    EXPECT_NE(output.find("Model: a model with 256 joints is refused"), std::string::npos) << output;
    EXPECT_EQ(m->getModel(), fits) << "the registered variant is kept";
    EXPECT_EQ(m->getVariants().size(), 1u);
    m->update(1.0f);
}

TEST_F(ModelComponent, JointRotationEasesToItsTargetAndBack) {
    Model* m = model();
    // A rotation may be requested before there is a model. It is stored by name with index -1, and
    // setModel resolves it; "arm" is the second joint, so its index becomes 1.
    m->setJointRotate("arm", {0.0f, 0.0f, kQuarter, 0.0f}, 2.0f, "LinerUpper");
    EXPECT_EQ(m->getJointRotates()[0].jointIndex, -1) << "no model yet";
    m->setModel(load({"root", "arm"}, 1), nullptr, 0);
    EXPECT_EQ(m->getJointRotates()[0].jointIndex, 1);
    const auto armAngle = [&] {
        const Matrix44 arm = m->getJointLocalMatrix(Xellib::hashName("arm"));
        EXPECT_FLOAT_EQ(arm.m[0][3], 1.0f) << "the joint keeps its offset";
        // For a rotation about z the first column holds cosine and sine, so atan2 gives back the
        // angle.
        return std::atan2(arm.m[1][0], arm.m[0][0]);
    };
    m->update(1.0f);
    // One step of a duration of 2 is half the way, and the easing named here is linear at that
    // point: 45 of 90 degrees.
    EXPECT_NEAR(armAngle(), kQuarter / 2.0f, 1e-5f);
    m->update(1.0f);
    EXPECT_NEAR(armAngle(), kQuarter, 1e-5f);
    m->update(1.0f);
    EXPECT_NEAR(armAngle(), kQuarter, 1e-5f) << "held at the end";

    // A duration of one step returns in one frame; the record stays and holds zero.
    m->resetJointRotate(1.0f);
    m->update(1.0f);
    EXPECT_NEAR(armAngle(), 0.0f, 1e-5f);
    ASSERT_EQ(m->getJointRotates().size(), 1u);
    EXPECT_EQ(m->getJointRotates()[0].returning, 1);

    // A second call on the same joint starts from where it stands.
    m->setJointRotate("arm", {0.0f, 0.0f, kQuarter, 0.0f}, 1.0f, "LinerUpper");
    m->update(1.0f);
    m->setJointRotate("arm", {0.0f, 0.0f, 0.0f, 0.0f}, 2.0f, "LinerUpper");
    // The start value is the angle reached so far, which keeps the joint from jumping when a new
    // target is set. The existing record is reused, so there is still one per joint.
    EXPECT_FLOAT_EQ(m->getJointRotates()[0].start.z, kQuarter);
    EXPECT_EQ(m->getJointRotates().size(), 1u);
}

TEST_F(ModelComponent, JointLinksCopyTheSourcesJointsOfTheSameName) {
    Model* source = model();
    source->setModel(load({"root", "arm"}, 1), nullptr, 0);
    source->setModel(load({"root"}, 1), nullptr, 5);
    source->setJointRotate("arm", {0.0f, 0.0f, kQuarter, 0.0f}, 1.0f, "LinerUpper");
    Model* target = model();
    target->setModel(load({"hip", "leg", "arm"}, 1), nullptr, 0);
    target->addJointLink(source);
    ASSERT_EQ(target->getModelWork().jointLinks.size(), 1u);
    // Each pair is source index, then target index. "arm" is joint 1 in the source and joint 2 in
    // the target; "root", "hip" and "leg" have no partner and give no pair.
    EXPECT_EQ(target->getModelWork().jointLinks[0].pairs,
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 2}}));

    // The source goes first, because the link copies its palette as it stands when the target
    // updates.
    source->update(1.0f);
    target->update(1.0f);
    const Matrix44& copied = target->getInstance().getSkinPalette()[2];
    const Matrix44& original = source->getInstance().getSkinPalette()[1];
    EXPECT_EQ(std::memcmp(&copied, &original, sizeof(Matrix44)), 0);
    EXPECT_NEAR(copied.m[1][0], 1.0f, 1e-5f);

    // The source changes variant: the mapping is built again for its new model (no "arm" there).
    ASSERT_TRUE(source->changeModel(5));
    // The stored sourceKey no longer matches the source's current key, and this update is where
    // the pairs are rebuilt.
    target->update(1.0f);
    EXPECT_EQ(target->getModelWork().jointLinks[0].sourceKey, 5);
    EXPECT_TRUE(target->getModelWork().jointLinks[0].pairs.empty());

    // A source that is gone is skipped.
    forget(source);
    delete source;
    // The link is still registered although its source has been deleted, so the update must notice
    // this without reading the old component.
    target->update(1.0f);
    target->removeJointLink(nullptr);
}

// The sync copies only the model's joints: the draw side must still equal the whole palette, for
// joints written by rotations and links alike, on every variant.
TEST_F(ModelComponent, SyncLeavesTheDrawSideEqualToTheWholePalette) {
    Model* source = model();
    source->setModel(load({"root", "arm"}, 1), nullptr, 0);
    source->setJointRotate("arm", {0.0f, 0.0f, kQuarter, 0.0f}, 1.0f, "LinerUpper");
    Model* m = model();
    m->setModel(load({"hip", "leg", "arm"}, 1), nullptr, 0);
    m->setModel(load({"root"}, 1), nullptr, 1);
    m->setJointRotate("leg", {kQuarter, 0.0f, 0.0f, 0.0f}, 1.0f, "LinerUpper");
    m->addJointLink(source);
    // Returning to key 0 matters: its buffer was last written two rounds earlier and must be
    // brought up to date again. The first changeModel(0) changes nothing, as that key is already
    // current.
    for (const std::uint32_t key : {0u, 1u, 0u}) {
        m->changeModel(key);
        source->update(1.0f);
        m->update(1.0f);
        m->sync();
        const Matrix44* palette = m->getInstance().getSkinPalette();
        const Matrix44* drawn = m->getCurrentModel()->bufferInstance->getMatrixBuffer();
        ASSERT_NE(drawn, nullptr);
        // The comparison covers the entries past the last joint too. They are not copied by sync,
        // so they can only match if both sides hold the same values there from the start.
        EXPECT_EQ(std::memcmp(drawn, palette, Model::kMatrixBufferBytes), 0) << "key " << key;
    }
    // Guards against a trivial pass, where both sides would be equal only because no rotation was
    // ever applied.
    EXPECT_NEAR(m->getInstance().getSkinPalette()[2].m[1][0], 1.0f, 1e-5f) << "the linked arm is in";
}

TEST_F(ModelComponent, MatrixModifierThatChangesPosesStopsTheWalkAndSkinsAgain) {
    Model* m = model();
    m->setModel(load({"root", "arm"}, 1), nullptr, 0);
    std::vector<std::string> calls;
    // Returning true says that the poses were changed. The component then calls no further
    // modifier and computes the palette again from the changed poses.
    m->addMatrixModifier(1, [&](Matrix44* poses, Model* self, Xellib::CQmd2* current) {
        calls.push_back("first");
        EXPECT_EQ(self, m);
        EXPECT_EQ(current, m->getModel());
        Xellib::eulerToMatrix(poses[1], {0.0f, 0.0f, kQuarter, 0.0f});
        return true;
    });
    m->addMatrixModifier(2, [&](Matrix44*, Model*, Xellib::CQmd2*) {
        calls.push_back("second");
        return false;
    });
    m->update(1.0f);
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    const Matrix44 arm = m->getJointLocalMatrix(Xellib::hashName("arm"));
    EXPECT_NEAR(arm.m[1][0], 1.0f, 1e-5f) << "the extra skinning saw the modified pose";

    m->removeMatrixModifier(1);
    calls.clear();
    m->update(1.0f);
    // With the first modifier gone the walk reaches the second, whose false result reports
    // unchanged poses.
    EXPECT_EQ(calls, std::vector<std::string>{"second"});
}

TEST_F(ModelComponent, JointMatrixByNameOrDecimalHash) {
    Model* m = model({0.0f, 2.0f, 0.0f});
    m->setModel(load({"root", "arm"}, 1), nullptr, 0);
    m->update(1.0f);
    struct Case {
        std::string name;
        float x;
    } cases[] = {
        {"arm", 1.0f}, {std::to_string(Xellib::hashName("arm")), 1.0f}, {"root", 0.0f}, {"none", 0.0f},
        {"", 0.0f},
    };
    for (const Case& c : cases) {
        Matrix44 out;
        m->getJointMatrix(out, c.name.c_str());
        // The model stands at y = 2 and "arm" is one unit along x, so it is found at (1, 2). A
        // name that matches no joint gives the component's own matrix, at (0, 2), which is also
        // where "root" lies.
        EXPECT_FLOAT_EQ(out.m[0][3], c.x) << c.name;
        EXPECT_FLOAT_EQ(out.m[1][3], 2.0f) << c.name;
    }
    const Matrix44 world = m->getJointWorldMatrix(Xellib::hashName("arm"));
    EXPECT_FLOAT_EQ(world.m[0][3], 1.0f);
    EXPECT_FLOAT_EQ(world.m[1][3], 2.0f);
}

} // namespace

namespace {

using TestSupport::ModelGraphics;

// Vertex shader code of each recorded draw, as text.
std::vector<std::string> drawnShaders(const ModelGraphics& gpu) {
    std::vector<std::string> codes;
    for (const auto& draw : gpu.draws()) {
        const std::uint32_t code = ModelGraphics::shaderOf(draw).first;
        // The code is four characters packed into an integer in memory order, so its bytes can be
        // read as text. The length is given because no terminator follows them.
        codes.emplace_back(reinterpret_cast<const char*>(&code), 4);
    }
    return codes;
}

// Turns each shader code it is asked about into "ALT0" and leaves the second value as it was.
class ReplacingShader : public Xellib::OverwriteShader {
public:
    void rewrite(std::uint32_t& code, std::uint32_t&) const override { code = Xellib::shaderCode("ALT0"); }
};

TEST_F(ModelComponent, FrustumCullsOtherLayersButLayerZeroAlwaysDraws) {
    struct Case {
        const char* what;
        Vector4 at;
        int layer;
        std::size_t draws;
    } cases[] = {
        {"in front", {0.0f, 0.0f, 0.0f, 1.0f}, 1, 2},
        {"behind the camera", {0.0f, 0.0f, 20.0f, 1.0f}, 1, 0},
        {"far to the side", {100.0f, 0.0f, 0.0f, 1.0f}, 1, 0},
        {"beyond the far plane", {0.0f, 0.0f, -2000.0f, 1.0f}, 1, 0},
        {"behind the camera in layer 0", {0.0f, 0.0f, 20.0f, 1.0f}, 0, 2},
    };
    // Two nodes, so a model that passes the test gives 2 draws and a culled one 0. The box reaches
    // one unit from the model's place, and the camera stands at z = 10 looking at the origin.
    Xellib::CQmd2* shape = load({"root"}, 2);
    for (const Case& c : cases) {
        Model* m = model(c.at);
        m->setModel(shape, nullptr, 0);
        m->update(1.0f);
        gpu.context()->clearRecords();
        m->draw(&camera, c.layer, false);
        EXPECT_EQ(gpu.draws().size(), c.draws) << c.what;
    }
}

// The frame picks an entry in each node's column, and an index past the column's end reads the
// last entry. A node without a column stays visible.
TEST_F(ModelComponent, VisibilityTableHidesNodesAndReadsItsLastColumnPastTheEnd) {
    Model* m = model();
    m->setModel(load({"root"}, 3), nullptr, 0);
    // Two of the three nodes have columns: node 0 hides from frame 2, node 1 shows only at 0 and 2.
    const std::uint8_t node0[] = {1, 1, 0};
    const std::uint8_t node1[] = {1, 0, 1};
    const std::uint8_t* columns[] = {node0, node1};
    Xellib::Resource::QmvRecord table;
    table.count = 2;
    table.recordSize = 3;
    table.block = columns;
    m->setVisibleAnime(&table);
    Model::VisibleAnime& anime = m->visibleAnime();
    anime.speed = 1.0f;
    anime.end = 10.0f;
    const auto visible = [&] {
        std::vector<int> bytes;
        for (const auto& flags : m->getNodeFlags()) {
            // Byte 1 is the visibility written by the animation. The enabled state is kept apart
            // from it, so node 2 still reads 1 here after it has been disabled.
            bytes.push_back(flags[1]);
        }
        return bytes;
    };
    m->update(1.0f);
    // The frame is now 1, so node 0 reads 1 and node 1 reads 0; node 2 has no column.
    EXPECT_EQ(visible(), (std::vector<int>{1, 0, 1}));
    m->update(4.0f); // frame 5, past the last column
    EXPECT_EQ(visible(), (std::vector<int>{0, 1, 1}));
    gpu.context()->clearRecords();
    m->draw(&camera, 1, false);
    EXPECT_EQ(gpu.draws().size(), 2u);

    // The enabled byte hides as well; past the end without loop the frame stays at the end.
    m->setNodeEnabled(false, 2);
    m->update(20.0f);
    EXPECT_FLOAT_EQ(anime.frame, 10.0f);
    gpu.context()->clearRecords();
    m->draw(&camera, 1, false);
    // The frame stops at 10 instead of 25 and the columns still hide node 0. With node 2 disabled,
    // only node 1 is left.
    EXPECT_EQ(gpu.draws().size(), 1u);

    // Looping returns to the loop start.
    anime.loop = 1;
    anime.loopStart = 1.0f;
    m->update(1.0f);
    // One more step would give 11, past the end of 10, so the frame goes to loopStart and not to
    // 0.
    EXPECT_FLOAT_EQ(anime.frame, 1.0f);
    EXPECT_EQ(visible(), (std::vector<int>{1, 0, 1}));
    m->clearVisibleAnime();
    // Clearing makes the nodes visible at once, without waiting for the next update.
    EXPECT_EQ(visible(), (std::vector<int>{1, 1, 1}));
}

TEST_F(ModelComponent, ShaderParamsAreSetAroundTheirNodesAndRestored) {
    Model* m = model();
    m->setModel(load({"root"}, 2), nullptr, 0);
    const std::uint32_t dither = Xellib::hashName("Dither");
    const auto float4 = [&](std::int32_t layer, std::array<float, 4> value, std::array<float, 4> restore) {
        ShaderParam param;
        param.nameHash = dither;
        param.layer = layer;
        param.kind = ShaderParam::kFloat4;
        std::copy(value.begin(), value.end(), param.value.begin());
        param.restore = 1;
        std::copy(restore.begin(), restore.end(), param.restoreValue.begin());
        return param;
    };
    XelEngine::Component::ModelWork& work = m->getModelWork();
    // Layer -1 applies in each layer drawn here. The restore values differ from the values set, so
    // the checks can tell which write came last.
    work.shaderParams.push_back(float4(-1, {1, 2, 3, 4}, {9, 9, 9, 9}));
    // Applies to node 1 in layer 1. Its restore value is the model-wide value, so that nodes drawn
    // after it would see that value again.
    work.nodeShaderParams.push_back({1, {float4(1, {5, 6, 7, 8}, {1, 2, 3, 4})}});
    m->update(1.0f);
    // "Dither" follows the 32 floats of "Param" in slot 2.
    const auto ditherOf = [&](std::size_t draw) {
        // 32 floats of 4 bytes put "Dither" at byte 128; four floats are read from there.
        return ModelGraphics::constants(gpu.draws()[draw], 2, 128, 4);
    };
    gpu.context()->clearRecords();
    m->draw(&camera, 1, false);
    ASSERT_EQ(gpu.draws().size(), 2u);
    EXPECT_EQ(ditherOf(0), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(ditherOf(1), (std::vector<float>{5, 6, 7, 8}));
    Xellib::ConstantEngine* constants = Xellib::ConstantEngine::getInstance();
    const auto* after = static_cast<const float*>(
        constants->valueOf(constants->indexOf(dither, Xellib::ConstantEngine::kFloat4)));
    ASSERT_NE(after, nullptr);
    // The model-wide restore runs after the node's own, so 9 is what remains once the draw is
    // over.
    EXPECT_EQ((std::vector<float>(after, after + 4)), (std::vector<float>{9, 9, 9, 9}));

    // The node's record is for layer 1 only.
    gpu.context()->clearRecords();
    m->draw(&camera, 2, false);
    ASSERT_EQ(gpu.draws().size(), 2u);
    EXPECT_EQ(ditherOf(1), (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(ModelComponent, LayerShadersAndTheSecondPassChangeWhatIsDrawn) {
    // The default is read when a component is created and then kept. Setting it back to 0 before
    // the second model is made gives one component with the second pass and one without.
    XelEngine::WorldManager::getInstance()->params()->modelPassDefault = 1;
    Model* twice = model();
    XelEngine::WorldManager::getInstance()->params()->modelPassDefault = 0;
    Model* once = model();
    Xellib::CQmd2* shape = load({"root"}, 2);
    twice->setModel(shape, nullptr, 0);
    once->setModel(shape, nullptr, 0);
    EXPECT_TRUE(twice->isSecondPass());
    EXPECT_FALSE(once->isSecondPass());

    twice->draw(&camera, 1, false);
    // With all nodes visible the first pass draws both nodes before the second pass starts. No
    // update or sync has run yet, so setModel alone is enough to draw.
    EXPECT_EQ(drawnShaders(gpu), (std::vector<std::string>{"SKN0", "SKN0", "OUT0", "OUT0"})) << "all at once";
    twice->setNodeVisible(false, 0);
    gpu.context()->clearRecords();
    twice->draw(&camera, 1, false);
    EXPECT_EQ(drawnShaders(gpu), (std::vector<std::string>{"SKN0", "OUT0"})) << "per node";

    ReplacingShader replacing;
    once->setLayerShader(3, &replacing);
    gpu.context()->clearRecords();
    once->draw(&camera, 3, false);
    once->draw(&camera, 1, false);
    EXPECT_EQ(drawnShaders(gpu), (std::vector<std::string>{"ALT0", "ALT0", "SKN0", "SKN0"}));
    // The replacement is in place only while layer 3 is drawn. If the shared default were not put
    // back, the draw in layer 1 would use "ALT0" as well.
    EXPECT_EQ(once->getInstance().getOverwriteShader(), Xellib::OverwriteShader::sharedDefault());
    once->setLayerShader(3, nullptr);
    gpu.context()->clearRecords();
    once->draw(&camera, 3, false);
    EXPECT_EQ(drawnShaders(gpu), (std::vector<std::string>{"SKN0", "SKN0"}));
}

} // namespace
