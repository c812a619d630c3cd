/*
 * Draws models through recorded graphics calls and reads back which shaders, buffers and textures
 * each draw used. A node's attachments are handled in order: a material attachment finds a
 * registered shader entry by its code and binds it, and a mesh attachment draws with the binding
 * in force. Pass flags and a selected variant change the entry a material resolves to. Shader
 * registration and bindBuffersDefault come before drawing. Other tests cover code replacement,
 * failed buffer creation, joint lookup and skin matrices computed from bound poses.
 */
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "Platform/D3D11/Testing.h"
#include "SampleGame/Writers/Qmd2Writer.h"
#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "tests/support/ModelGraphics.h"

namespace {

using TestSupport::ModelGraphics;
using TestSupport::Qmd2Writer;
using Xellib::shaderCode;

constexpr std::uint16_t kFlags = 0x0097; // interleaved position, normal, colour 0, texture coordinates 0
constexpr std::uint32_t kMask = 0x10121;

// Records the container binds the shader sets make.
class RecordingTexture : public Xellib::Texture {
public:
    void bind(std::int32_t index, std::int32_t slot) const override { binds.emplace_back(index, slot); }
    mutable std::vector<std::pair<std::int32_t, std::int32_t>> binds;
};

// A set that refuses every material.
class RefusingSet : public Xellib::CQmd2Shader {
    // A false return marks the binding as failed, and the meshes that follow it are skipped.
    bool bind(const std::uint8_t*, std::uint32_t, bool) override { return false; }
};

Qmd2Writer::Vertex vertexAt(float x) {
    Qmd2Writer::Vertex v;
    v.position = {x, 0.0f, 0.0f};
    return v;
}

class Qmd2Draw : public ::testing::Test {
protected:
    Qmd2Draw() {
        set.setInUse(true);
        refusing.setInUse(true);
    }

    // A failed ASSERT leaves this helper but not the test that called it.
    void build(Qmd2Writer& w) {
        image = w.build();
        model = std::make_unique<Xellib::CQmd2>();
        ASSERT_EQ(model->construct(image.data(), image.size(), nullptr, nullptr), 1);
    }
    std::int32_t add(const char (&code)[5], std::uint32_t codeMask, std::uint32_t mask,
                     std::array<std::int32_t, 4> passes = {-1, -1, -1, -1},
                     Xellib::CQmd2Shader* owner = nullptr) {
        // The returned index is what other entries name in their passes, so a pass entry must be
        // added before the material entry that uses it; -1 stands for no variant. A code mask of
        // 0x00FFFFFF ignores the fourth character.
        gpu.shaders(shaderCode(code), mask);
        return Xellib::registerModelShader(owner != nullptr ? owner : &set, shaderCode(code), codeMask, mask,
                                           0, passes);
    }
    std::vector<std::uint32_t> drawnCodes() const {
        std::vector<std::uint32_t> codes;
        for (const auto& d : gpu.draws()) {
            codes.push_back(ModelGraphics::shaderOf(d).first);
        }
        return codes;
    }

    ModelGraphics gpu;
    Xellib::CQmd2Shader set;
    RefusingSet refusing;
    std::vector<std::uint8_t> image;
    std::unique_ptr<Xellib::CQmd2> model;
};

TEST_F(Qmd2Draw, EachMeshDrawsThroughItsMaterialsShaderSet) {
    Qmd2Writer w;
    w.flags(kFlags);
    for (int i = 0; i < 4; ++i) {
        w.vertex(vertexAt(static_cast<float>(i)));
    }
    // The usage doubles as the slot: texture 3 goes to slot 0 and texture 5 to slot 2. Index
    // 0xFFFF means no texture and binds nothing.
    w.textureRef(3, 0);
    w.textureRef(0xFFFF, 1);
    w.textureRef(5, 2);
    w.textureRef(6, 7); // usage 7 is skipped
    w.material(Qmd2Writer::code("AAA0"));
    // Takes all four references. BBB3 finds the entry BBB0, whose code mask leaves the last
    // character out.
    w.material(Qmd2Writer::code("BBB3"), 0, 4);
    w.material(Qmd2Writer::code("ZZZ0")); // no entry: QMD0 stands in
    w.material(Qmd2Writer::code("REF0")); // its set refuses
    w.mesh({0, 1, 2});
    w.mesh({1, 2, 3, 3, 2, 0});
    w.node(0, 0, {Qmd2Writer::attach(2, 0), Qmd2Writer::attach(3, 0)});
    // Kinds 5 and 6 bind a material as kind 2 does, and kind 1 draws nothing, so this node gives
    // two draws: mesh 1 with BBB0, then mesh 0 with QMD0.
    w.node(0, 0,
           {Qmd2Writer::attach(5, 1), Qmd2Writer::attach(3, 1), Qmd2Writer::attach(6, 2),
            Qmd2Writer::attach(3, 0), Qmd2Writer::attach(1, 0)});
    w.node(0, 0, {Qmd2Writer::attach(2, 3), Qmd2Writer::attach(3, 1)});
    w.node(0, 0, {Qmd2Writer::attach(3, 0)}); // a mesh before any material of its node
    build(w);
    EXPECT_STREQ(model->getClassName(), "CQmd2");
    EXPECT_EQ(model->getAttributeMask(), kMask);
    add("AAA0", ~0u, kMask);
    add("BBB0", 0x00FFFFFF, kMask);
    add("QMD0", ~0u, kMask);
    add("REF0", ~0u, kMask, {-1, -1, -1, -1}, &refusing);
    RecordingTexture textures;
    model->useTexture(&textures);

    model->bindBuffersDefault();
    model->drawNodesPlain();
    const auto& draws = gpu.draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(drawnCodes(),
              (std::vector<std::uint32_t>{shaderCode("AAA0"), shaderCode("BBB0"), shaderCode("QMD0")}));
    EXPECT_EQ(draws[0].count, 3u);
    EXPECT_EQ(draws[1].count, 6u);
    EXPECT_EQ(draws[0].topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    EXPECT_EQ(draws[0].state.indexFormat, DXGI_FORMAT_R16_UINT);
    EXPECT_EQ(draws[0].state.vertexBuffers[0].stride, 48u);
    EXPECT_EQ(draws[0].state.indexBuffer, model->getMeshEntry(0)->indexBuffer);
    EXPECT_EQ(draws[1].state.indexBuffer, model->getMeshEntry(1)->indexBuffer);
    ASSERT_NE(draws[0].state.inputLayout, nullptr);
    // The vertex buffer holds the decoded vertices.
    const auto& vertices = draws[0].state.vertexBuffers[0].buffer->bytes();
    ASSERT_EQ(vertices.size(), 4u * 48u);
    float x = 0.0f;
    // Byte 96 starts the third vertex, whose x was written as 2.
    std::memcpy(&x, vertices.data() + 2 * 48, 4);
    EXPECT_EQ(x, 2.0f);
    // Without a material channel table the references bind by usage.
    EXPECT_EQ(textures.binds, (std::vector<std::pair<std::int32_t, std::int32_t>>{{3, 0}, {5, 2}}));
    // The refused material's mesh and the orphan mesh of the last node draw nothing more: the last
    // binding failed and the flag carries over.
}

// A binding lasts beyond its node: the second node names no material and draws with AAA0 left from
// the first, so node order affects the result.
TEST_F(Qmd2Draw, AMeshBeforeAnyMaterialUsesTheBindingInForce) {
    Qmd2Writer w;
    w.flags(kFlags | 0x0800);
    for (int i = 0; i < 3; ++i) {
        w.vertex(vertexAt(static_cast<float>(i)));
    }
    w.material(Qmd2Writer::code("AAA0"));
    w.mesh({0, 1, 2});
    w.node(0, 0, {Qmd2Writer::attach(2, 0), Qmd2Writer::attach(3, 0)});
    w.node(0, 0, {Qmd2Writer::attach(3, 0)});
    build(w);
    add("AAA0", ~0u, kMask);
    model->bindBuffersDefault();
    model->drawNodesPlain();
    ASSERT_EQ(gpu.draws().size(), 2u);
    EXPECT_EQ(gpu.draws()[1].state.indexFormat, DXGI_FORMAT_R32_UINT);
    EXPECT_EQ(ModelGraphics::shaderOf(gpu.draws()[1]).first, shaderCode("AAA0"));
}

TEST_F(Qmd2Draw, PassFlagsSelectPassVariantsZeroToThree) {
    Qmd2Writer w;
    w.flags(kFlags);
    for (int i = 0; i < 3; ++i) {
        w.vertex(vertexAt(static_cast<float>(i)));
    }
    w.material(Qmd2Writer::code("MAT5"));
    w.mesh({0, 1, 2});
    w.node(0, 0, {Qmd2Writer::attach(2, 0), Qmd2Writer::attach(3, 0)});
    build(w);
    const std::int32_t p0 = add("PZA0", 0x00FFFFFF, kMask);
    // This mask leaves out the normal that the vertices do have, so the entry cannot simply reuse
    // the model's own mask for its layout.
    const std::int32_t p1 = add("PZB0", 0x00FFFFFF, 0x10101);
    const std::int32_t p3 = add("PZD0", 0x00FFFFFF, kMask);
    add("MAT0", 0x00FFFFFF, kMask, {p0, p1, -1, p3});
    gpu.shaders(shaderCode("PZB5"), 0x10101); // the variant keeps the material's option character

    struct Case {
        std::uint32_t flags;
        std::uint32_t code; // 0 = nothing drawn
    };
    // Flag bit n picks passes[n], and no bit picks the material's own entry. 0x4 asks for pass 2,
    // which is -1, and draws nothing instead of falling back; 0x6 asks for passes 1 and 2 and
    // draws once, with pass 1.
    const Case cases[] = {{0x0, shaderCode("MAT0")}, {0x1, shaderCode("PZA0")},
                          {0x2, shaderCode("PZB0")}, {0x4, 0},
                          {0x8, shaderCode("PZD0")}, {0x6, shaderCode("PZB0")}};
    for (const Case& c : cases) {
        // Clearing the records keeps the draws of one case out of the next one's count.
        gpu.context()->clearRecords();
        model->setPassFlags(c.flags);
        model->bindBuffersDefault();
        model->drawNodesPlain();
        if (c.code == 0) {
            EXPECT_TRUE(gpu.draws().empty()) << c.flags;
            continue;
        }
        ASSERT_EQ(gpu.draws().size(), 1u) << c.flags;
        EXPECT_EQ(ModelGraphics::shaderOf(gpu.draws()[0]).first, c.code) << c.flags;
    }
    // Pass 1's entry lays the vertices out with its own mask.
    model->setPassFlags(0x2);
    gpu.context()->clearRecords();
    model->drawNodesPlain();
    ASSERT_EQ(gpu.draws().size(), 1u);
    EXPECT_NE(gpu.draws()[0].state.inputLayout, nullptr);
}

TEST_F(Qmd2Draw, SelectedVariantReplacesTheCodeOutsidePassOne) {
    Qmd2Writer w;
    w.flags(kFlags);
    for (int i = 0; i < 3; ++i) {
        w.vertex(vertexAt(static_cast<float>(i)));
    }
    w.material(Qmd2Writer::code("MAT0"));
    w.mesh({0, 1, 2});
    w.node(0, 0, {Qmd2Writer::attach(2, 0), Qmd2Writer::attach(3, 0)});
    build(w);
    // The outline is passes[1] of MAT0, while VAR0 has no pass variants. If the variant replaced
    // the code in pass 1 too, the outline call would draw nothing.
    const std::int32_t outline = add("OUT0", ~0u, kMask);
    add("MAT0", ~0u, kMask, {-1, outline, -1, -1});
    add("VAR0", ~0u, kMask, {-1, -1, -1, -1});

    // A variant is a pair of code and number, so one code can fill all eight places, with each
    // call returning the pair's index.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(model->addVariant(shaderCode("VAR0"), static_cast<std::uint32_t>(i)), i);
    }
    EXPECT_EQ(model->addVariant(shaderCode("VAR0"), 99), -1) << "eight entries at most";
    // A known pair returns its index even when the list is full, so adding it again is not an
    // error.
    EXPECT_EQ(model->addVariant(shaderCode("VAR0"), 3), 3) << "an existing pair";
    EXPECT_FALSE(model->selectVariant(shaderCode("VAR0"), 99));
    EXPECT_FALSE(model->selectVariantIndex(8));
    EXPECT_TRUE(model->selectVariant(shaderCode("VAR0"), 5));
    EXPECT_EQ(model->reservedQuery(), 0);

    model->bindBuffersDefault();
    model->drawNodesPlain();
    // Draws with pass 1 and then puts the old flags back, so the plain draw after it is not
    // affected.
    model->drawNodesOutline();
    model->clearVariant();
    model->drawNodesPlain();
    EXPECT_EQ(drawnCodes(),
              (std::vector<std::uint32_t>{shaderCode("VAR0"), shaderCode("OUT0"), shaderCode("MAT0")}));
    EXPECT_EQ(model->getPassFlags(), 0u) << "the outline call restores the flags";
}

TEST_F(Qmd2Draw, ShaderCodesAreFoundAndRewrittenInTheModelsCopy) {
    Qmd2Writer w;
    w.material(Qmd2Writer::code("OLD0"));
    w.material(Qmd2Writer::code("KEEP"));
    w.node(0, 0, {Qmd2Writer::attach(2, 0), Qmd2Writer::attach(6, 1)});
    build(w);
    EXPECT_TRUE(model->usesShaderCode(shaderCode("OLD0")));
    // The change goes to the materials held by the model. The source image keeps OLD0, so another
    // model built from it starts with the old code.
    model->replaceShaderCode(shaderCode("OLD0"), shaderCode("NEW0"));
    EXPECT_FALSE(model->usesShaderCode(shaderCode("OLD0")));
    EXPECT_TRUE(model->usesShaderCode(shaderCode("NEW0")));
    EXPECT_TRUE(model->usesShaderCode(shaderCode("KEEP")));
    EXPECT_EQ(Xellib::loadU32(image.data() + w.offsets().materials + 4), shaderCode("OLD0"));
}

TEST_F(Qmd2Draw, SlotModeBindsUsageZeroReferencesToTheirSlots) {
    Qmd2Writer w;
    w.textureRef(4, 0, 0);
    w.textureRef(5, 0, 9);
    w.textureRef(6, 1, 0);
    w.materialChannel(Qmd2Writer::constant(1.0f));
    w.material(Qmd2Writer::code("AAA0"), 0, 3, 0, 1);
    build(w);
    RecordingTexture textures;
    // With a channel table the rule changes: references of usage 0 go to the slot in their third
    // value, giving (4, 0) and (5, 9), and the one of usage 1 is skipped.
    set.bindTextures(&textures, model->getMaterial(0), image.data() + w.offsets().textureRefs, nullptr,
                     image.data() + w.offsets().channels);
    EXPECT_EQ(textures.binds, (std::vector<std::pair<std::int32_t, std::int32_t>>{{4, 0}, {5, 9}}));
}

TEST_F(Qmd2Draw, FailedBufferCreationReportsZero) {
    Qmd2Writer w;
    w.flags(kFlags);
    w.vertex(vertexAt(0));
    image = w.build();
    // The switch stays on until it is turned off, which must happen before other tests create
    // buffers. EXPECT below lets a mismatch still reach that line, where ASSERT would return
    // first.
    Platform::D3D11::Testing::setCreationFails(Platform::D3D11::Testing::Creation::Buffer, true);
    Xellib::CQmd2 failing;
    // Valid data with a failing buffer gives 0, not the exception that a corrupt image causes.
    EXPECT_EQ(failing.construct(image.data(), image.size(), nullptr, nullptr), 0);
    Platform::D3D11::Testing::setCreationFails(Platform::D3D11::Testing::Creation::Buffer, false);
}

TEST(Qmd2Joints, LookUpByHashAndName) {
    Qmd2Writer w;
    w.joint("root", {0, 0, 0}, -1);
    w.joint("hand", {0, 1, 0}, 0);
    const auto image = w.build();
    Xellib::CQmd2 model;
    ASSERT_EQ(model.construct(image.data(), image.size(), nullptr, nullptr), 1);
    EXPECT_EQ(model.findJointByName("hand"), 1);
    EXPECT_EQ(model.findJointByHash(Xellib::hashName("root")), 0);
    EXPECT_EQ(model.findJointByName(nullptr), -1);
    EXPECT_EQ(model.findJointByName("feet"), -1);
    // No nodes were written; the table counted here is that of the two joints.
    EXPECT_EQ(model.getNodeTable().count, 2);
}

} // namespace

namespace {

// Joint 1 bound to pose 2 by its name's place in a list; from version 514 its rest rotation (90
// degrees about x) comes before the pose, never on the root.
TEST(Qmd2Skinning, PoseBindingsAndRestRotations) {
    for (std::uint16_t version : {513, 514}) {
        SCOPED_TRACE(version);
        Qmd2Writer w;
        w.version(version);
        // The root gets a rest rotation too, to show that it is ignored: a quarter turn about x
        // would make out[0].m[1][1] 0 instead of 1.
        w.joint("root", {0, 0, 0}, -1, Qmd2Writer::identity(), 0);
        w.joint("arm", {0, 2, 0}, 0, Qmd2Writer::identity(), 1);
        w.restRotation({1.5707964f, 0, 0});
        w.restRotation({1.5707964f, 0, 0});
        const auto image = w.build();
        Xellib::CQmd2 model;
        ASSERT_EQ(model.construct(image.data(), image.size(), nullptr, nullptr), 1);

        Xellib::Matrix44 poses[3] = {Xellib::Matrix44::identity(), Xellib::Matrix44::identity(),
                                     Xellib::Matrix44::identity()};
        poses[2].m[1][3] = 1.0f; // pose 2 moves one unit along y
        const std::uint32_t names[3] = {Xellib::hashName("root"), Xellib::hashName("x"),
                                        Xellib::hashName("arm")};
        // The list holds the name of each pose in order. Joint arm finds its name at place 2 and
        // so reads poses[2], not poses[1].
        model.bindJointsByHash(names, 3);
        Xellib::Matrix44 out[2];
        // The inverse binds are identity, so the results equal the joints' world matrices.
        model.computeSkinMatrices(out, nullptr, poses);
        EXPECT_NEAR(out[0].m[1][1], 1.0f, 1e-6f) << "the root keeps its pose";
        if (version == 514) {
            // R * T(0, 1, 0) turns the pose's step onto z; the joint's own translation stays on y.
            EXPECT_NEAR(out[1].m[2][3], 1.0f, 1e-5f);
            EXPECT_NEAR(out[1].m[1][3], 2.0f, 1e-5f);
        } else {
            // Without a rest rotation both steps lie along y: 2 from the joint and 1 from the
            // pose.
            EXPECT_NEAR(out[1].m[1][3], 3.0f, 1e-5f);
            EXPECT_NEAR(out[1].m[2][3], 0.0f, 1e-5f);
        }
        // Unbound, joint 1 reads pose 1 (identity): only its translation.
        model.bindJointsByHash(nullptr, 0);
        model.computeSkinMatrices(out, nullptr, poses);
        EXPECT_NEAR(out[1].m[1][3], 2.0f, 1e-5f);
    }
}

} // namespace
