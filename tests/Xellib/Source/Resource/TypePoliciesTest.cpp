/*
 * Turns raw resource images into live objects and takes them apart again through the policy
 * registered for each type tag. The fixture sets up an arena over its own memory, a database and
 * the default policies; the tests then look a policy up by tag and call its create and destroy
 * directly. Images come from the writers, and some are damaged on purpose. The arena's live block
 * count is the shared measure: a refused image must leave it unchanged, and a destroy must bring
 * it back down.
 */
#include "Xellib/Source/Resource/TypePolicies.h"

#include "SampleGame/Writers/ByteWriter.h"
#include "SampleGame/Writers/FontBinaryWriter.h"
#include "SampleGame/Writers/MaterialWriter.h"
#include "SampleGame/Writers/Qmd2Writer.h"
#include "SampleGame/Writers/ShaderCatalogWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Font/FontBinary.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Graphic/XelTexture.h"
#include "Xellib/Source/Resource/Arena.h"
#include "Xellib/Source/Resource/Database.h"
#include "Xellib/Source/Resource/System.h"
#include "Xellib/Source/System/Memory.h"
#include "tests/support/GraphicsDevice.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <thread>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace Tags = Xellib::Resource::TypeTags;
using Xellib::Resource::Policy;

namespace {

// A system with only the default policies, whose create and destroy the tests call as the loader would.
struct TypePolicies : ::testing::Test {
    TestSupport::TempDir dir{true};
    // One MiB, held as max_align_t so that the arena's base has the strictest fundamental
    // alignment; with a 16-byte max_align_t that is 65536 elements. It is declared before the
    // arena, so it is destroyed after it.
    std::vector<std::max_align_t> block = std::vector<std::max_align_t>((1 << 20) / sizeof(std::max_align_t));
    // Empty until SetUp builds it over block. The system keeps a plain pointer to the contained
    // arena, so it must not be emplaced again during a test.
    std::optional<Xellib::Resource::Arena> arena;
    Xellib::Resource::System system;

    void SetUp() override {
        arena.emplace(block.data(), static_cast<std::uint32_t>(block.size() * sizeof(std::max_align_t)));
        system.arena = &*arena;
        system.database = Xellib::Resource::Database::create(system, "files.adf");
        // A null database ends SetUp here, and GoogleTest then skips the test body, whose policy
        // lookups would dereference it.
        ASSERT_NE(system.database, nullptr);
        system.addDefaultPolicies();
    }
    // Runs before the fixture's members are destroyed, so the arena and its memory still exist
    // while the database goes.
    void TearDown() override { Xellib::Resource::destroyDatabase(system.database); }

    // The tag must be registered, because the result is handed back by reference.
    const Policy& policy(Xellib::Resource::TypeTag tag) const {
        const Policy* found = system.database->policyByTag(tag);
        EXPECT_NE(found, nullptr);
        return *found;
    }
    // Copies the image into the arena as the loader does, so destroy may leave it to the arena.
    Xellib::Resource::CreateResult create(Xellib::Resource::TypeTag tag, std::vector<std::uint8_t> image) {
        // The bytes stay in the fixture for the whole test, because an object may point into them:
        // the Binary test expects the object to be this very address. When the outer vector grows
        // it moves the inner vectors, which keeps their heap buffers in place, so images created
        // earlier keep their addresses too.
        images.push_back(std::move(image));
        auto& held = images.back();
        return policy(tag).create(held.data(), static_cast<std::uint32_t>(held.size()), *arena);
    }
    std::vector<std::vector<std::uint8_t>> images;
};

// Builds an eight-byte image: the value, then a zero word.
std::vector<std::uint8_t> word(std::uint32_t value) {
    TestSupport::ByteWriter out;
    out.u32(value);
    out.u32(0);
    return out.bytes();
}

} // namespace

TEST_F(TypePolicies, DefaultPoliciesAreRegisteredUnderTheirNames) {
    const Xellib::Resource::TypeTag tags[] = {
        &Tags::Binary,  &Tags::Qmd2,    &Tags::Qmo,        &Tags::QmoExpand, &Tags::Qmv,     &Tags::Qcm,
        &Tags::Texture, &Tags::Lipsync, &Tags::FontBinary, &Tags::TextData,  &Tags::Material};
    // The policy is found by tag and its nameHash compared with the hash of the tag's own name, so
    // both ways of naming a type must agree.
    for (Xellib::Resource::TypeTag tag : tags) {
        SCOPED_TRACE(tag->name);
        EXPECT_EQ(policy(tag).nameHash, Xellib::hashName(tag->name));
    }
}

TEST_F(TypePolicies, TextureKindFollowsTheMagic) {
    const auto qtex = create(&Tags::Texture, TestSupport::qtexImage(3));
    const auto data = create(&Tags::Texture, TestSupport::dataTextureImage(2));
    ASSERT_NE(qtex.object, nullptr);
    ASSERT_NE(data.object, nullptr);
    EXPECT_TRUE(qtex.discardData);
    // The object travels as a void pointer, and static_cast from void adjusts nothing. The policy
    // must therefore have stored it as an Xellib::Texture pointer, not as a pointer to the derived
    // class.
    auto* xel = static_cast<Xellib::Texture*>(qtex.object);
    auto* dds = static_cast<Xellib::Texture*>(data.object);
    EXPECT_STREQ(xel->getClassName(), "XelTexture");
    EXPECT_EQ(xel->getCount(), 3);
    EXPECT_STREQ(dds->getClassName(), "DataTexture");
    EXPECT_EQ(dds->getCount(), 2);
    const std::size_t before = arena->liveBlockCount();
    policy(&Tags::Texture).destroy(qtex.object, *arena);
    policy(&Tags::Texture).destroy(data.object, *arena);
    // The two textures held four arena blocks between them, and both destroys must return their
    // share.
    EXPECT_EQ(arena->liveBlockCount(), before - 4);
}

TEST_F(TypePolicies, BinaryIsTheResidentBytesAndFontsChooseByFirstWord) {
    const auto binary = create(&Tags::Binary, word(7));
    // The object is the image itself, not a copy, which is why discardData has to be false:
    // dropping the bytes would leave the object dangling.
    EXPECT_EQ(binary.object, images.back().data());
    EXPECT_FALSE(binary.discardData);

    const auto modern = create(&Tags::FontBinary, TestSupport::FontBinaryWriter().glyphs("ab", 16).build());
    const auto compatible =
        create(&Tags::FontBinary, TestSupport::CompatibleFontBinaryWriter().glyphs("ab", 16).build());
    const auto* modernTable = static_cast<Xellib::Font::IFontBinary*>(modern.object);
    const auto* compatibleTable = static_cast<Xellib::Font::IFontBinary*>(compatible.object);
    // Both fonts go through the same tag, so the dynamic casts prove which class was chosen for
    // each image.
    EXPECT_NE(dynamic_cast<const Xellib::Font::FontBinary*>(modernTable), nullptr);
    EXPECT_NE(dynamic_cast<const Xellib::Font::CompatibleFontBinary*>(compatibleTable), nullptr);
    EXPECT_EQ(compatibleTable->getGlyphCount(), 2);
    EXPECT_FALSE(modern.discardData);
    policy(&Tags::FontBinary).destroy(modern.object, *arena);
    policy(&Tags::FontBinary).destroy(compatible.object, *arena);

    const auto text = create(&Tags::TextData, word(1));
    // Two steps lead to the bytes here: the object is an ImageBox, its image is a TextData, and
    // that one's image is the resident buffer.
    const auto* box = static_cast<const Xellib::Resource::ImageBox*>(text.object);
    EXPECT_EQ(static_cast<const Xellib::Resource::TextData*>(box->image)->image, images.back().data());
    policy(&Tags::TextData).destroy(text.object, *arena);
}

TEST(TypePolicySizes, HeaderDerivedBlockSizesUseSixtyFourBits) {
    // QmoExpand: c at 4 -> {g, e}; at e: h nodes, f frames.
    TestSupport::ByteWriter expand;
    // The zero fills offset 0; the 8 at offset 4 leads to g at 8 and e at 12, and e is 16, where
    // the two 16-bit counts start.
    expand.u32(0);
    expand.u32(8);
    expand.u32(3);      // g
    expand.u32(16);     // e
    expand.i16(0x7FFF); // h nodes
    expand.i16(0x1235); // f frames
    // Held in 64 bits so that the expected product does not overflow either: 64 * 32767 * 4661 is
    // 9774527168, more than twice what 32 bits can hold.
    const std::uint64_t h = 0x7FFF;
    const std::uint64_t f = 0x1235;
    // 4f + 64 = 0x4914 rounds up to 0x4920; swapping h and f would give 0x20040 instead.
    EXPECT_EQ(Xellib::Resource::qmoExpandBlockSize(expand.bytes().data(),
                                                   static_cast<std::uint32_t>(expand.size())),
              0x4920u + 16 * 3 + 64 * h * f);

    TestSupport::ByteWriter variant;
    variant.f32(24.9f);
    variant.i32(5);
    // The record size 24.9 is cut to 24, not rounded. Five pointers of 8 bytes and five records of
    // 24 bytes give 40 + 120 = 160. The image passed is just the 8-byte header, so the size comes
    // from the header alone.
    EXPECT_EQ(Xellib::Resource::qmvBlockSize(variant.bytes().data(), 8), 8u * 5 + 5u * 24);
}

TEST_F(TypePolicies, MalformedImagesBuildNothing) {
    const auto expandCut = [] {
        TestSupport::ByteWriter out;
        out.u32(0);
        out.u32(0x7FFFFFF0); // node table far past the end
        return out.bytes();
    }();
    // Both offsets stay inside the 20 bytes; what is wrong is the first 16-bit count, -1.
    const auto expandNegative = [] {
        TestSupport::ByteWriter out;
        out.u32(0);
        out.u32(8);
        out.u32(1);
        out.u32(16);
        out.i16(-1);
        out.i16(4);
        return out.bytes();
    }();
    // Claims 1000 records of 16 bytes, 16000 in all, in an image of 8 bytes.
    const auto variantTooMany = [] {
        TestSupport::ByteWriter out;
        out.f32(16.0f);
        out.i32(1000);
        return out.bytes();
    }();
    const auto variantNegative = [] {
        TestSupport::ByteWriter out;
        out.f32(-4.0f);
        out.i32(1);
        return out.bytes();
    }();
    auto textureTooMany = TestSupport::dataTextureImage(2);
    // The count starts at offset 4 with its lowest byte first, so 2 images become 255.
    textureTooMany[4] = 0xFF;
    auto qtexOffsetOut = TestSupport::qtexImage(1);
    // Raises the low bytes of the image's offset entry, which then points beyond this small image.
    qtexOffsetOut[16] = 0xFF;
    qtexOffsetOut[17] = 0xFF;
    const struct {
        const char* name;
        Xellib::Resource::TypeTag tag;
        std::vector<std::uint8_t> image;
    } cases[] = {
        {"expansion with its table outside", &Tags::QmoExpand, expandCut},
        {"expansion with negative nodes", &Tags::QmoExpand, expandNegative},
        {"expansion of two bytes", &Tags::QmoExpand, {1, 2}},
        {"variant with records outside", &Tags::Qmv, variantTooMany},
        {"variant with a negative record size", &Tags::Qmv, variantNegative},
        {"texture counting past its end", &Tags::Texture, textureTooMany},
        {"texture of two bytes", &Tags::Texture, {1, 2}},
        {"QTEX with an image outside", &Tags::Texture, qtexOffsetOut},
        {"font of two bytes", &Tags::FontBinary, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The helper stores the image outside the arena, so an unchanged count means that the
        // policy took no block or gave back what it took.
        const std::size_t before = arena->liveBlockCount();
        EXPECT_EQ(create(c.tag, c.image).object, nullptr);
        EXPECT_EQ(arena->liveBlockCount(), before);
    }
}

TEST_F(TypePolicies, VariantLaysItsRecordsOutInTheBlock) {
    TestSupport::ByteWriter out;
    out.f32(4.0f);
    out.i32(2);
    // Eight bytes separate the header from the records, which therefore start at offset 16: AAAA
    // at 16 and BBBB at 20.
    out.zeros(8);
    out.raw(std::string_view("AAAABBBB"));
    const auto result = create(&Tags::Qmv, out.bytes());
    ASSERT_NE(result.object, nullptr);
    const auto* record = static_cast<const Xellib::Resource::QmvRecord*>(result.object);
    ASSERT_EQ(record->count, 2);
    EXPECT_EQ(record->recordSize, 4);
    // The block opens with one pointer per record, the 8 bytes per record that qmvBlockSize
    // counts, so table[1] leads to the second record.
    const auto* const* table = static_cast<const std::uint8_t* const*>(record->block);
    EXPECT_EQ(std::memcmp(table[1], "BBBB", 4), 0);
    policy(&Tags::Qmv).destroy(result.object, *arena);
}

TEST_F(TypePolicies, MaterialDestroyDetachesAndFreesTheEngineBlock) {
    // This local hides the fixture's block vector. The address is kept for comparison after the
    // memory has been freed and is not dereferenced then.
    void* block = Xellib::CpuMemAlloc(64, "test", "test", 1);
    ASSERT_NE(block, nullptr);
    // Installing storage returns the storage it replaces, and the caller has to free that. The new
    // block now belongs to the engine.
    Xellib::MemFree(Xellib::ConstantEngine::getInstance()->setReflectedStorage(block, 64));
    const auto result = create(&Tags::Material, TestSupport::MaterialWriter().build());
    ASSERT_NE(result.object, nullptr);
    policy(&Tags::Material).destroy(result.object, *arena);
    // The return value is the storage still installed, so null shows that destroy had already
    // detached the block.
    EXPECT_EQ(Xellib::ConstantEngine::getInstance()->setReflectedStorage(nullptr, 0), nullptr);
    Xellib::MemoryRecord record;
    // Walks the registry by index until getRecord reports no more. A record with this base would
    // mean that the block was detached but not freed.
    for (int i = 0; Xellib::Memory::getInstance()->getRecord(i, record); ++i) {
        EXPECT_NE(record.base, block);
    }
}

// A header claiming millions of images must not reserve and zero their records before the table is
// found to be missing.
TEST_F(TypePolicies, TextureChecksTheOffsetTableBeforeReserving) {
    Xellib::DebugLog& log = Xellib::DebugLog::getInstance();
    // The log is one shared instance, so its channels are saved here and put back at the end for
    // later tests.
    const std::uint32_t channels = log.channels();
    log.setChannels(Xellib::DebugLog::kChannelError);
    for (auto image : {TestSupport::qtexImage(1), TestSupport::dataTextureImage(1)}) {
        // A QTEX image keeps its count at offset 8, the other kind at offset 4.
        const std::size_t countAt = image[0] == 'Q' ? 8 : 4;
        // Sets the highest byte of the little-endian count, so 1 becomes 0x01000001, or 16777217.
        image[countAt + 3] = 0x01; // 16.7 million images
        const std::size_t before = arena->liveBlockCount();
        testing::internal::CaptureStdout();
        EXPECT_EQ(create(&Tags::Texture, image).object, nullptr);
        const std::string logged = testing::internal::GetCapturedStdout();
        // The null object alone proves little, since that many records could not fit in the 1 MiB
        // arena either. The message shows that the table check was what refused the image.
        EXPECT_NE(logged.find("offset table outside the image"), std::string::npos) << logged;
        EXPECT_EQ(arena->liveBlockCount(), before);
    }
    log.setChannels(channels);
}

namespace {

// The model type builds a real model in the arena and gives its blocks back; a corrupt image builds
// nothing.
TEST_F(TypePolicies, ModelsAreBuiltInTheArenaAndCorruptOnesRefused) {
    // Declared first so that the device outlives the model, whose index buffer is created and
    // released within this test.
    TestSupport::GraphicsDevice gpu;
    TestSupport::Qmd2Writer w;
    for (int i = 0; i < 3; ++i) {
        w.vertex(TestSupport::Qmd2Writer::Vertex{});
    }
    w.material(TestSupport::Qmd2Writer::code("QMD0"));
    w.mesh({0, 1, 2});
    w.node(0, 0, {TestSupport::Qmd2Writer::attach(2, 0), TestSupport::Qmd2Writer::attach(3, 0)});
    const auto image = w.build();
    const std::size_t blocksBefore = arena->liveBlockCount();
    const auto built = create(&Tags::Qmd2, image);
    ASSERT_NE(built.object, nullptr);
    const auto* model = static_cast<const Xellib::CQmd2*>(built.object);
    EXPECT_EQ(model->getMeshCount(), 1);
    EXPECT_NE(model->getMeshEntry(0)->indexBuffer, nullptr);
    EXPECT_EQ(arena->liveBlockCount(), blocksBefore + 2) << "the record and the working block";
    policy(&Tags::Qmd2).destroy(built.object, *arena);
    EXPECT_EQ(arena->liveBlockCount(), blocksBefore);

    auto corrupt = image;
    // One mesh was written but the count now says 9; the rest of the image is the one that built
    // correctly above.
    corrupt[TestSupport::Qmd2Writer::kMeshCount] = 9;
    EXPECT_EQ(create(&Tags::Qmd2, corrupt).object, nullptr);
    EXPECT_EQ(arena->liveBlockCount(), blocksBefore);
}

} // namespace

namespace {

// The loader creates a material on its own thread; the release leaves no block in the memory registry.
TEST_F(TypePolicies, AMaterialLoadsOnTheLoaderThreadAndItsReleaseFreesWhatItTook) {
    TestSupport::GraphicsDevice gpu;
    TestSupport::MaterialWriter w;
    // Both entries carry the same code, MTL0; the stage decides whether the shader is found among
    // the vertex or the pixel shaders.
    w.entry({"MTL0", "vertex", {{{"Tint", "float", 4, 1}}}, TestSupport::namedBytecode("vs")});
    w.entry({"MTL0", "pixel", {{{"Glow", "float", 1, 1}}}, TestSupport::namedBytecode("ps")});
    Xellib::Resource::CreateResult result;
    // The thread writes result and the fixture's images and arena without a lock. This is sound
    // because join comes before this thread touches them again.
    std::thread loader([&] { result = create(&Tags::Material, w.build()); });
    loader.join();
    ASSERT_NE(result.object, nullptr);
    Xellib::ConstantEngine* engine = Xellib::ConstantEngine::getInstance();
    EXPECT_EQ(engine->reflectedCount(), 2);
    EXPECT_NE(Xellib::Shader::getInstance()->findVertex(Xellib::shaderCode("MTL0"), 0), nullptr);
    EXPECT_NE(Xellib::Shader::getInstance()->findPixel(Xellib::shaderCode("MTL0"), 0), nullptr);
    const std::size_t before = arena->liveBlockCount();
    policy(&Tags::Material).destroy(result.object, *arena);
    // A material holds a single arena block. What else it took is checked through the engine's
    // reflected count and the memory registry.
    EXPECT_EQ(arena->liveBlockCount(), before - 1);
    EXPECT_EQ(engine->reflectedCount(), 0);
    Xellib::MemoryRecord record;
    for (int i = 0; Xellib::Memory::getInstance()->getRecord(i, record); ++i) {
        // Records with a null base are passed over; a live one must not name Material::setup as
        // the function that allocated it.
        EXPECT_TRUE(record.base == nullptr || std::string(record.function) != "Xellib::Material::setup");
    }
    // A corrupt description is refused with nothing kept.
    EXPECT_EQ(create(&Tags::Material, {1, 2, 3}).object, nullptr);
    EXPECT_EQ(arena->liveBlockCount(), before - 1);
}

} // namespace
