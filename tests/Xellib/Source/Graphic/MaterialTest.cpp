/*
 * Checks how a material description is turned into constants, shaders, per-buffer index lists and
 * model shader table entries. Setup parses the image, registers each new constant name with the
 * constant engine, creates the shaders and moves constant values into one storage block. Index
 * lists and table entries are held back until applyPendingRegistrations runs. The engine and
 * shader registries are shared objects, so tests compare their counts and storage blocks to show
 * what a load added and that a refused one changed nothing.
 */
#include "Xellib/Source/Graphic/Material.h"

#include "SampleGame/Writers/MaterialWriter.h"
#include "SampleGame/Writers/ShaderCatalogWriter.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Memory.h"
#include "tests/support/GraphicsDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using TestSupport::MaterialWriter;
using Xellib::shaderCode;

class MaterialTest : public ::testing::Test {
protected:
    // Keeps a copy of the image and the resulting set for the whole test. Deques are used so that
    // loading a second material does not move the first one's set or bytes.
    void load(const std::vector<std::uint8_t>& image) {
        images.push_back(image);
        Xellib::Material::setup(sets.emplace_back(), images.back().data(),
                                static_cast<std::uint32_t>(images.back().size()));
    }
    std::int32_t indexOf(const char* name) const { return engine->indexOf(Xellib::hashName(name), 0); }
    // The blocks material set-up took from the memory registry (their sizes are rounded to pages).
    static std::vector<std::uint64_t> storageBlocks() {
        // Walks the memory registry until it reports no further record, skipping entries without a
        // base. Blocks are recognised by the function name recorded with them, so renaming
        // Material::setup means changing this string too.
        std::vector<std::uint64_t> sizes;
        Xellib::MemoryRecord record;
        for (int i = 0; Xellib::Memory::getInstance()->getRecord(i, record); ++i) {
            if (record.base != nullptr && std::strcmp(record.function, "Xellib::Material::setup") == 0) {
                sizes.push_back(record.size);
            }
        }
        return sizes;
    }
    // The release of a material resource.
    void release() { Xellib::MemFree(engine->setReflectedStorage(nullptr, 0)); }

    TestSupport::GraphicsDevice gpu;
    Xellib::ConstantEngine* engine = Xellib::ConstantEngine::getInstance();
    Xellib::Shader* shaders = Xellib::Shader::getInstance();
    std::deque<std::vector<std::uint8_t>> images;
    std::deque<std::vector<Xellib::Material>> sets;
};

// The name also labels the byte code, so entries with different names are built from different
// labels.
MaterialWriter::Entry entry(const char* name, const char* stage,
                            std::vector<std::vector<MaterialWriter::Parameter>> buffers) {
    return {name, stage, std::move(buffers), TestSupport::namedBytecode(name)};
}

TEST_F(MaterialTest, SetupRegistersDistinctConstantsShadersListsAndTableEntries) {
    load(MaterialWriter()
             .entry(entry(
                 "MTL0_vs", "vertex",
                 {{{"Tint", "float", 4, 1}, {"Shared", "float", 1, 2}}, {}, {{"Bones", "matrix", 1, 4}}}))
             .entry(entry("MTL0_ps", "pixel", {{{"Shared", "float", 4, 9}, {"Glow", "bool", 3, 1}}}))
             .entry(entry("MTL1_cs", "compute", {}))
             .entry(entry("MTL2_xx", "geometry", {}))
             .build());
    const auto& set = sets.back();
    ASSERT_EQ(set.size(), 4u);
    EXPECT_EQ(set[0].stage, "vertex");
    EXPECT_EQ(set[0].third, "main");
    ASSERT_EQ(set[0].buffers.size(), 3u);
    EXPECT_EQ(set[0].buffers[2][0].elementSize, 64u);
    EXPECT_EQ(set[1].buffers[0][1].elementSize, 3u);

    // Each name once, with the sizes of its first occurrence.
    EXPECT_EQ(engine->reflectedCount(), 4);
    // The vertex entry comes first with 1 float x 2, so 8 bytes stand. The pixel entry's 4 x 9
    // floats, 144 bytes, do not replace them.
    EXPECT_EQ(engine->sizeOf(indexOf("Shared")), 8u);
    EXPECT_EQ(engine->sizeOf(indexOf("Bones")), 256u);
    EXPECT_EQ(storageBlocks().size(), 1u);
    // Each constant is rounded up to 16 bytes: Tint 16, Shared 8 to 16, Bones 256, Glow 3 to 16.
    EXPECT_EQ(engine->reflectedStorageNeeded(), 16u + 16 + 256 + 16);

    const Xellib::VsBinary* vertex = shaders->findVertex(shaderCode("MTL0"), 0);
    ASSERT_NE(vertex, nullptr);
    EXPECT_NE(shaders->findPixel(shaderCode("MTL0"), 0), nullptr);
    // A stage other than vertex, pixel or compute creates no vertex shader, but its code still
    // gets a table entry, as the count of 3 below shows.
    EXPECT_EQ(shaders->findVertex(shaderCode("MTL2"), 0), nullptr);
    // The lists and table entries wait for the drawing thread.
    EXPECT_TRUE(vertex->indexList(0).empty());
    EXPECT_EQ(Xellib::modelShaderCount(), 0);
    Xellib::Material::applyPendingRegistrations();
    // One list per constant buffer, in declaration order. The empty middle buffer keeps its place,
    // so Bones stays at index 2.
    EXPECT_EQ(vertex->indexList(0), (std::vector<std::int32_t>{indexOf("Tint"), indexOf("Shared")}));
    EXPECT_TRUE(vertex->indexList(1).empty());
    EXPECT_EQ(vertex->indexList(2), (std::vector<std::int32_t>{indexOf("Bones")}));
    ASSERT_EQ(Xellib::modelShaderCount(), 3) << "one entry per code";
    const Xellib::ModelShaderEntry* first = Xellib::modelShaderEntry(0);
    EXPECT_EQ(first->code, shaderCode("MTL0"));
    EXPECT_EQ(first->set, nullptr);
    EXPECT_EQ(first->vertexShader, vertex);
    EXPECT_EQ(first->passVariants, (std::array<std::int32_t, 4>{-1, -1, -1, -1}));

    release();
    EXPECT_EQ(engine->reflectedCount(), 0);
    EXPECT_TRUE(storageBlocks().empty());
}

// The second load needs 16 + 32 bytes for both materials, so a larger block replaces the first.
// The value written to First in between must be carried over, and First, declared again, must not
// be counted twice.
TEST_F(MaterialTest, ASecondMaterialGetsABlockForBothAndTheFirstBlockIsFreed) {
    load(MaterialWriter().entry(entry("MTA0", "vertex", {{{"First", "float", 4, 1}}})).build());
    const float value[4] = {1, 2, 3, 4};
    engine->set(Xellib::ConstantEngine::kFloat4, Xellib::hashName("First"), value, 1);
    load(MaterialWriter()
             .entry(entry("MTB0", "vertex", {{{"Second", "float", 4, 2}, {"First", "float", 4, 1}}}))
             .build());
    EXPECT_EQ(storageBlocks().size(), 1u) << "the first block was freed";
    EXPECT_EQ(engine->reflectedStorageNeeded(), 16u + 32);
    EXPECT_EQ(engine->reflectedCount(), 2);
    ASSERT_NE(engine->valueOf(indexOf("Second")), nullptr);
    EXPECT_EQ(std::memcmp(engine->valueOf(indexOf("First")), value, sizeof(value)), 0);
    release();
    EXPECT_TRUE(storageBlocks().empty());
}

// Creating a shader under a key that is already taken keeps the existing binary, so the count
// stays 1. Both loads still add their lists to it, and the repeated Tone is not removed.
TEST_F(MaterialTest, ListsAreAppendedToAnEarlierBinaryOfTheKey) {
    const auto early = TestSupport::namedBytecode("early");
    ASSERT_GE(shaders->createVertexShader(shaderCode("MTE0"), 0, early.data(), early.size(), nullptr), 0);
    load(MaterialWriter().entry(entry("MTE0", "vertex", {{{"Tone", "float", 1, 1}}})).build());
    load(MaterialWriter()
             .entry(entry("MTE0", "vertex", {{{"Tone", "float", 1, 1}, {"Edge", "float", 1, 1}}}))
             .build());
    Xellib::Material::applyPendingRegistrations();
    EXPECT_EQ(shaders->vertexCount(), 1);
    EXPECT_EQ(shaders->findVertex(shaderCode("MTE0"), 0)->indexList(0),
              (std::vector<std::int32_t>{indexOf("Tone"), indexOf("Tone"), indexOf("Edge")}));
    release();
}

TEST_F(MaterialTest, EmptyDescriptionsNeedNoBlock) {
    load(MaterialWriter().build());
    load(MaterialWriter().entry(entry("MTN0", "pixel", {})).build());
    EXPECT_EQ(sets.back().size(), 1u);
    EXPECT_TRUE(storageBlocks().empty());
    EXPECT_EQ(engine->reflectedCount(), 0);
}

// Each case damages one field of a good image. Setup has to reject it before it touches anything
// shared: afterwards there is no material, constant, shader or storage block.
TEST_F(MaterialTest, CorruptDescriptionsRegisterNothing) {
    const auto good = MaterialWriter().entry(entry("MTC0", "vertex", {{{"Corner", "float", 1, 1}}})).build();
    // Takes the image by value, so the good one stays intact for the following cases.
    auto put64 = [](std::vector<std::uint8_t> image, std::size_t at, std::uint64_t v) {
        std::memcpy(image.data() + at, &v, 8);
        return image;
    };
    // The added last byte is not zero, so a name starting there runs to the end of the image
    // without a terminator.
    std::vector<std::uint8_t> unterminated = good;
    unterminated.push_back('x');
    struct Case {
        const char* label;
        std::vector<std::uint8_t> image;
    };
    // The entry starts after the 8-byte count, and the field 32 bytes into it holds the offset of
    // its byte code record. The last case overwrites that record's length with 1 MiB.
    const std::uint64_t codeRecord = [&] {
        std::uint64_t v = 0;
        std::memcpy(&v, good.data() + 8 + 32, 8);
        return v;
    }();
    const Case cases[] = {
        {"cut inside the count", {1, 0, 0}},
        {"more entries than the image holds", put64(good, 0, 0x0FFFFFFFFFFFFFFFull)},
        {"name outside", put64(good, 8, good.size() + 5)},
        {"name without an end", put64(unterminated, 8, unterminated.size() - 1)},
        {"parameter table outside", put64(good, 8 + 24, good.size())},
        {"byte code longer than the image", put64(good, codeRecord, 1u << 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<Xellib::Material> set;
        EXPECT_THROW(Xellib::Material::setup(set, c.image.data(), static_cast<std::uint32_t>(c.image.size())),
                     Xellib::Resource::CorruptImage);
        EXPECT_TRUE(set.empty());
        EXPECT_EQ(engine->reflectedCount(), 0);
        EXPECT_EQ(shaders->vertexCount(), 0);
        EXPECT_TRUE(storageBlocks().empty());
    }
}

// A parameter that claims more storage than its whole description has bytes is refused. The
// constants of the material loaded earlier must keep their value and their block.
TEST_F(MaterialTest, AParameterLargerThanItsDescriptionIsRefusedAndOtherMaterialsKeepTheirValues) {
    load(MaterialWriter().entry(entry("MTK0", "vertex", {{{"Kept", "float", 4, 1}}})).build());
    const float value[4] = {1, 2, 3, 4};
    engine->set(Xellib::ConstantEngine::kFloat4, Xellib::hashName("Kept"), value, 1);
    const std::vector<std::uint64_t> blocksBefore = storageBlocks();
    struct Case {
        const char* label;
        MaterialWriter::Parameter parameter;
    } const cases[] = {
        {"a huge count", {"Huge", "float", 4, 0xFFFFFFFFu}},
        {"a huge multiplier", {"Huge", "matrix", 0xFFFFFFFFu, 1}},
        {"a product past 64 bits", {"Huge", "matrix", 0xFFFFFFFFu, 0xFFFFFFFFu}},
        {"just past the description", {"Huge", "float", 1, 1u << 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto image = MaterialWriter().entry(entry("MTH0", "vertex", {{c.parameter}})).build();
        // Proves the last case is really too large: 1 float x 65536 asks for 262144 bytes, and the
        // image is shorter than that.
        ASSERT_LT(image.size(), 4u << 16);
        std::vector<Xellib::Material> set;
        EXPECT_THROW(Xellib::Material::setup(set, image.data(), static_cast<std::uint32_t>(image.size())),
                     Xellib::Resource::CorruptImage);
        EXPECT_TRUE(set.empty());
        EXPECT_EQ(engine->reflectedCount(), 1);
        EXPECT_EQ(indexOf("Huge"), -1);
        ASSERT_NE(engine->valueOf(indexOf("Kept")), nullptr);
        EXPECT_EQ(std::memcmp(engine->valueOf(indexOf("Kept")), value, sizeof(value)), 0);
        // The same block sizes as before show that no new storage was kept by the failed setup.
        EXPECT_EQ(storageBlocks(), blocksBefore);
    }
    release();
}

} // namespace
