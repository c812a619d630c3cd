/*
 * Builds data pack containers in memory with the writers, loads them into a DataPack::Head and
 * checks the tables it fills. Good packs cover filing by kind and name, textures put together from
 * shared ones, and action components made through engine hooks. Damaged packs must set the failed
 * state and leave the checked tables empty, without a partial result. Heads refer to the bytes
 * they were loaded from, so a test keeps the image alive for as long as the head. Several tests
 * end the head's scope early to check what its destruction hands back.
 */
#include "Xellib/Source/Resource/DataPack.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/ByteWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/Qmd2Writer.h"
#include "SampleGame/Writers/QmoWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/System/Memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using TestSupport::DataPackWriter;

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// Copies exactly size bytes, as the stored files have no terminating zero.
std::string textOf(const DataPack::Span& span) {
    return std::string(reinterpret_cast<const char*>(span.address), span.size);
}

// load returns false for good and damaged images alike in these tests, so the outcome is read from
// HasFailed. The head keeps pointing into the image, which is why it is passed by reference and
// must outlive the head.
void load(DataPack::Head& head, const std::vector<std::uint8_t>& image) {
    EXPECT_FALSE(head.load(image.data(), static_cast<std::uint32_t>(image.size())));
}

// The layout is a count followed by that many 32-bit indices, each naming a record of the shared
// texture.
std::vector<std::uint8_t> indexList(const std::vector<std::uint32_t>& indices) {
    TestSupport::ByteWriter out;
    out.u32(static_cast<std::uint32_t>(indices.size()));
    for (std::uint32_t index : indices) {
        out.u32(index);
    }
    return out.bytes();
}

} // namespace

TEST(DataPack, FilesEntriesByKindAndNameInWalkOrder) {
    const std::vector<std::uint8_t> modelImage = TestSupport::Qmd2Writer().build();
    DataPackWriter writer;
    // Puts two other blocks in front of the head block, so the head has to be found and cannot be
    // taken from the first position.
    writer.leadingBlocks(2);
    writer.add("hero", "qmd2", modelImage);
    writer.beginGroup();
    writer.add("hero_tex", "qmt2", TestSupport::dataTextureImage(3));
    // A group inside a group: the walk goes down into it before moving on, so this script comes
    // before the one added later at the top level.
    writer.beginGroup().add("script", "bin", bytesOf("first")).endGroup();
    writer.add("mystery", "xyz", bytesOf("ignored"));
    writer.endGroup();
    writer.add("script", "bin", bytesOf("second"));
    writer.add("logo", "png", bytesOf("PNG!"));
    writer.add("touch_boss", "qch", bytesOf("qch"));
    writer.add("run", "qmo2", TestSupport::QmoWriter().frames(3).node("ido").build());
    writer.add("pan", "qcm", TestSupport::QmoWriter().frames(5).camera(1, 1, 9, 1, 35).node("eye").build());
    writer.add("menu", "json", bytesOf("{}"));
    const auto image = writer.build();

    DataPack::Head head;
    load(head, image);
    ASSERT_FALSE(head.HasFailed()) << head.GetFailure();
    // Ten files, with the one of unknown kind included, plus the head document itself, which takes
    // an entry of its own.
    EXPECT_EQ(DataPack::entryCount(image.data(), static_cast<std::uint32_t>(image.size())), 11);

    const CModelLoadData& model = head.GetModels().at(CHashWrap("hero"));
    EXPECT_EQ(model.name, "hero");
    EXPECT_EQ(std::vector<std::uint8_t>(model.image, model.image + model.imageSize), modelImage);

    const CTextureLoadData& texturePack = head.GetTexturePacks().at(CHashWrap("hero_tex"));
    EXPECT_EQ(texturePack.workSize, 368u); // 3 records of 120 bytes, rounded to 16
    EXPECT_EQ(texturePack.deviceSize, 0u);
    // The texture table points at the texture inside the pack's entry and holds no copy of it.
    EXPECT_EQ(head.GetTextures().at(CHashWrap("hero_tex")), &texturePack.texture);
    EXPECT_EQ(texturePack.texture.getCount(), 3);

    // Later elements win in the table; the list keeps both in walk order.
    EXPECT_EQ(textOf(head.GetBinaries().at(CHashWrap("script"))), "second");
    ASSERT_EQ(head.GetBinaryList().size(), 2u);
    EXPECT_EQ(textOf(head.GetBinaryList()[0]), "first");
    EXPECT_EQ(textOf(head.GetBinaryList()[1]), "second");

    // The ignored kind still took its entry number, so later files keep theirs.
    EXPECT_EQ(textOf(head.GetPngEntries().at(CHashWrap("logo"))), "PNG!");
    EXPECT_EQ(textOf(head.GetQchEntries().at(CHashWrap("touch_boss"))), "qch");
    EXPECT_EQ(textOf(head.GetJsonEntries().at(CHashWrap("menu"))), "{}");
    // Motions are bound in place over the container's bytes.
    const Xellib::CQmo& run = head.GetMotions().at(CHashWrap("run"));
    ASSERT_TRUE(run.isBound());
    EXPECT_EQ(run.getFrameCount(), 3);
    EXPECT_EQ(run.findNode("ido"), 0);
    const Xellib::CQcm& pan = head.GetCameraMotions().at(CHashWrap("pan"));
    ASSERT_TRUE(pan.isBound());
    EXPECT_EQ(pan.getFrameCount(), 5);
    EXPECT_EQ(head.GetJsonEntries().size(), 1u);
    EXPECT_TRUE(head.GetNavigationEntries().empty());
}

TEST(DataPack, ContainerWithoutHeadLoadsEmpty) {
    DataPackWriter writer;
    writer.withHead(false).add("a", "bin", bytesOf("a"));
    const auto image = writer.build();
    DataPack::Head head;
    load(head, image);
    // A container without a head is not an error. It has no entries, and findHead answers with a
    // null address.
    EXPECT_FALSE(head.HasFailed());
    EXPECT_TRUE(head.GetBinaries().empty());
    EXPECT_EQ(DataPack::entryCount(image.data(), static_cast<std::uint32_t>(image.size())), 0);
    EXPECT_EQ(DataPack::findHead(image.data(), static_cast<std::uint32_t>(image.size())).address, nullptr);
}

TEST(DataPack, RestructuredSetsShareTheSharedTextures) {
    DataPackWriter writer;
    writer.add("share_texture", "qmt2", TestSupport::dataTextureImage(3));
    writer.add("share_texture1_var", "qmt2", TestSupport::dataTextureImage(3));
    writer.add("share_texture3_var", "qmt2", TestSupport::dataTextureImage(1)); // past the gap at 2
    writer.add("body", "qmd2", TestSupport::Qmd2Writer().build());
    // The list picks records from the shared textures: record 0 of the body is shared record 2,
    // and record 1 is shared record 0.
    writer.add("body", "bin", indexList({2, 0}));
    writer.add("lonely", "qmd2", TestSupport::Qmd2Writer().build()); // no index list: skipped
    const auto image = writer.build();

    DataPack::Head head;
    load(head, image);
    ASSERT_FALSE(head.HasFailed()) << head.GetFailure();
    // One set per shared texture for the one model that has an index list: body from share_texture
    // and body1_var from share_texture1_var. The search for shared textures stops at the missing
    // number 2, so number 3 gives no set.
    EXPECT_EQ(head.GetRestructuredSets().size(), 2u);
    const auto& textures = head.GetTextures();
    const Xellib::Texture* shared0 = textures.at(CHashWrap("share_texture"));
    const Xellib::Texture* shared1 = textures.at(CHashWrap("share_texture1_var"));
    const Xellib::Texture* body = textures.at(CHashWrap("body"));
    const Xellib::Texture* body1 = textures.at(CHashWrap("body1_var"));
    EXPECT_STREQ(body->getClassName(), "RestructTexture");
    ASSERT_EQ(body->getCount(), 2);
    // The pointers are equal, so the records are shared and not copied. The shared textures have
    // to live as long as the sets built from them.
    EXPECT_EQ(body->getRecord(0), shared0->getRecord(2));
    EXPECT_EQ(body->getRecord(1), shared0->getRecord(0));
    EXPECT_EQ(body1->getRecord(0), shared1->getRecord(2));
    EXPECT_EQ(textures.count(CHashWrap("body3_var")), 0u);
    EXPECT_EQ(textures.count(CHashWrap("lonely")), 0u);
}

namespace {

struct HookLog {
    std::vector<std::string> calls;
};
// The hooks are plain functions and lambdas without captures, so they reach the running test's log
// through this global. SetUp sets it and TearDown clears it.
HookLog* g_log = nullptr;
int g_components = 0;

XelEngine::Component::Action::ActManager* fakeManager() {
    g_log->calls.push_back("manager");
    // A made-up address, 16 bytes further on with each call, so the first is 0x1010. It is only
    // compared with null and handed back to the hooks, never read through.
    return reinterpret_cast<XelEngine::Component::Action::ActManager*>(0x1000 + 16 * ++g_components);
}
XelEngine::Component::Action::ActCombo* fakeCombo() {
    g_log->calls.push_back("combo");
    return reinterpret_cast<XelEngine::Component::Action::ActCombo*>(0x1000 + 16 * ++g_components);
}

// Replaces the engine's component functions with ones that write their name into a log, so a test
// can check which were called and in which order.
class DataPackComponents : public ::testing::Test {
protected:
    void SetUp() override {
        g_log = &log;
        DataPack::EngineHooks hooks;
        hooks.createActManager = fakeManager;
        hooks.createActCombo = fakeCombo;
        hooks.registActData = [](XelEngine::Component::Action::ActManager*, const std::uint8_t* block,
                                 std::uint32_t) {
            // Logs the first three bytes of the block, so the packages in these tests hold at
            // least three characters.
            g_log->calls.push_back("act:" + std::string(reinterpret_cast<const char*>(block), 3));
        };
        hooks.registCombo = [](XelEngine::Component::Action::ActCombo*, const std::uint8_t* block,
                               std::uint32_t) {
            g_log->calls.push_back("cmb:" + std::string(reinterpret_cast<const char*>(block), 3));
        };
        hooks.retireActManager = [](XelEngine::Component::Action::ActManager*) {
            g_log->calls.push_back("retire");
        };
        hooks.retireActCombo = [](XelEngine::Component::Action::ActCombo*) {
            g_log->calls.push_back("retire");
        };
        DataPack::setEngineHooks(hooks);
    }
    void TearDown() override {
        // The hooks are taken out before the log pointer is cleared, so none of them can run with
        // a null log.
        DataPack::setEngineHooks({});
        g_log = nullptr;
    }
    HookLog log;
};

} // namespace

TEST_F(DataPackComponents, ComboOnlyPackGetsComboAndNoManager) {
    DataPackWriter writer;
    // The adjust package has no action package to go with it. It creates no manager and is not
    // registered anywhere, so only the combo calls show up in the log.
    writer.add("c1", "qcmbpkg", bytesOf("cb1")).add("adj", "qadjpkg", bytesOf("adj"));
    const auto image = writer.build();
    {
        // The head has a scope of its own, because its destruction triggers the retire call
        // checked after it.
        DataPack::Head head;
        load(head, image);
        EXPECT_EQ(head.GetActManager(), nullptr);
        EXPECT_NE(head.GetActCombo(), nullptr);
        EXPECT_EQ(log.calls, (std::vector<std::string>{"combo", "cmb:cb1"}));
    }
    EXPECT_EQ(log.calls.back(), "retire");
}

TEST_F(DataPackComponents, ActionAndAdjustPackagesGoToOneManager) {
    DataPackWriter writer;
    writer.add("a1", "qactpkg", bytesOf("ac1")).add("adj", "qadjpkg", bytesOf("adj"));
    const auto image = writer.build();
    {
        DataPack::Head head;
        load(head, image);
        EXPECT_NE(head.GetActManager(), nullptr);
        EXPECT_EQ(head.GetActCombo(), nullptr);
        // Adjust data goes through the same hook as action data and to the one manager, which must
        // exist before either is registered.
        EXPECT_EQ(log.calls, (std::vector<std::string>{"manager", "act:ac1", "act:adj"}));
    }
    EXPECT_EQ(log.calls.back(), "retire");
}

namespace {

// One way to break a good container. damage receives the finished image and the offset of its head
// block, and edits the bytes in place.
struct MalformedPack {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&, std::uint32_t head)> damage;
};

// Copies the value byte by byte, since the offset need not be aligned. The caller has to keep at +
// 4 within the image.
void putI32(std::vector<std::uint8_t>& image, std::size_t at, std::int32_t value) {
    std::memcpy(image.data() + at, &value, 4);
}

} // namespace

// The offsets follow from the layout. The container has its block count at 4, three block offsets
// from 12 and three sizes from 24, so the third block, the head, has its offset at 12 + 8 and its
// size at 12 + 12 + 8. Within the head block the entry count is at 4, three entry offsets start at
// 20 and three sizes at 32; head + 20 + 12 + 4 is thus the size of entry 1.
TEST(DataPack, RefusesMalformedContainers) {
    // Container: 3 blocks (two leading); head block at `head`; head entries: document + 2 files.
    const std::vector<MalformedPack> cases = {
        {"empty image", [](auto& image, auto) { image.clear(); }},
        {"cut inside the container head", [](auto& image, auto) { image.resize(10); }},
        {"negative block count", [](auto& image, auto) { putI32(image, 4, -1); }},
        {"block table past the end", [](auto& image, auto) { putI32(image, 4, 0x10000000); }},
        {"head block offset past the end", [](auto& image, auto) { putI32(image, 12 + 8, 0x7FFFFFF0); }},
        {"head block size past the end", [](auto& image, auto) { putI32(image, 12 + 12 + 8, 0x7FFFFFF0); }},
        {"negative head block offset", [](auto& image, auto) { putI32(image, 12 + 8, -16); }},
        {"cut inside the head block", [](auto& image, auto head) { image.resize(head + 10); }},
        {"negative entry count", [](auto& image, auto head) { putI32(image, head + 4, -3); }},
        {"entry table past the end", [](auto& image, auto head) { putI32(image, head + 4, 0x0FFFFFFF); }},
        {"entry offset past the end",
         [](auto& image, auto head) { putI32(image, head + 20 + 4, 0x7FFFFF00); }},
        {"entry size past the end",
         [](auto& image, auto head) { putI32(image, head + 20 + 12 + 8, 0x7FFFFF00); }},
        {"negative entry size", [](auto& image, auto head) { putI32(image, head + 20 + 12 + 4, -1); }},
        {"fewer entries than file elements",
         [](auto& image, auto head) {
             // Drop the last entry: count 2, the size table moves up by one slot.
             putI32(image, head + 4, 2);
             // With two entries the offsets take 8 bytes, so the sizes start at 20 + 8 = 28
             // instead of 32. Moving the first two sizes there keeps the table consistent, and the
             // missing entry is the only thing wrong.
             std::memmove(image.data() + head + 28, image.data() + head + 32, 8);
         }},
        {"head document pointing outside itself",
         [](auto& image, auto head) {
             std::int32_t doc = 0;
             // Entry 0 is the head document, and its offset counts from the start of the head
             // block.
             std::memcpy(&doc, image.data() + head + 20, 4);
             putI32(image, head + doc + 4, 0x00FFFFF0); // root's first child
         }},
    };
    for (const MalformedPack& malformed : cases) {
        SCOPED_TRACE(malformed.name);
        DataPackWriter writer;
        // Both files are sound. Whatever the damage, neither may turn up in its table.
        writer.leadingBlocks(2).add("a", "bin", bytesOf("aaaa")).add("b", "png", bytesOf("bbbb"));
        auto image = writer.build();
        malformed.damage(image, writer.headOffset());
        DataPack::Head head;
        load(head, image);
        EXPECT_TRUE(head.HasFailed());
        EXPECT_TRUE(head.GetBinaries().empty());
        EXPECT_TRUE(head.GetPngEntries().empty());
    }
}

TEST(DataPack, RefusesMalformedContents) {
    TestSupport::ByteWriter shortList;
    // A list that announces 1000 indices and ends right there.
    shortList.u32(1000);
    const std::vector<std::pair<const char*, std::function<void(DataPackWriter&)>>> cases = {
        {"texture pack cut short",
         [](DataPackWriter& w) {
             w.add("t", "qmt2", {1, 2, 3});
         }},
        {"texture offsets past the end",
         [](DataPackWriter& w) {
             auto texture = TestSupport::dataTextureImage(2);
             // Changes a single byte of an otherwise valid image with two textures.
             texture[4] = 200;
             w.add("t", "qmt2", texture);
         }},
        {"texture index list cut short",
         [&](DataPackWriter& w) {
             // This shared texture is intact, but the list that refers to it is not. The whole
             // pack fails, so it must be missing from the table as well.
             w.add("share_texture", "qmt2", TestSupport::dataTextureImage(1));
             w.add("m", "qmd2", TestSupport::Qmd2Writer().build()).add("m", "bin", shortList.bytes());
         }},
    };
    for (const auto& [name, fill] : cases) {
        SCOPED_TRACE(name);
        DataPackWriter writer;
        fill(writer);
        const auto image = writer.build();
        DataPack::Head head;
        load(head, image);
        EXPECT_TRUE(head.HasFailed());
        EXPECT_TRUE(head.GetTextures().empty());
    }
}

TEST(DataPack, EntryCountRefusesBrokenTables) {
    DataPackWriter writer;
    writer.add("a", "bin", bytesOf("a"));
    auto image = writer.build();
    // The same damage as the oversized entry table above. entryCount has no failed state to set,
    // so it reports the problem by throwing, whereas Head::load records it.
    putI32(image, writer.headOffset() + 4, 0x0FFFFFFF);
    EXPECT_THROW(DataPack::entryCount(image.data(), static_cast<std::uint32_t>(image.size())),
                 Xellib::Resource::CorruptImage);
}

namespace {

// Counts the registry's unused records, which are those with a null base. getRecord returns false
// once the index is past the last record, and that ends the loop.
int freeRegistryRecords() {
    int count = 0;
    Xellib::MemoryRecord record;
    for (int i = 0; Xellib::Memory::getInstance()->getRecord(i, record); ++i) {
        count += record.base == nullptr ? 1 : 0;
    }
    return count;
}

} // namespace

// Found by fuzzing: 64 shared textures x 65 models ask for more restructured sets than the registry
// has records.
TEST(DataPack, PackExhaustingTheRegistryFailsAndGivesEverythingBack) {
    const int freeBefore = freeRegistryRecords();
    DataPackWriter writer;
    // The names run without a gap from share_texture to share_texture63_var, so that all 64 count
    // as shared textures.
    for (int k = 0; k < 64; ++k) {
        const std::string name = k == 0 ? "share_texture" : "share_texture" + std::to_string(k) + "_var";
        writer.add(name.c_str(), "qmt2", TestSupport::dataTextureImage(1));
    }
    for (int m = 0; m < 65; ++m) {
        // The letter keeps "model1" + "11_var" apart from "model11" + "1_var".
        const std::string name = "model" + std::to_string(m) + "x";
        writer.add(name.c_str(), "qmd2", TestSupport::Qmd2Writer().build())
            .add(name.c_str(), "bin", indexList({0}));
    }
    const auto greedy = writer.build();
    // Makes sure the pack really asks for too much: 64 * 65 = 4160 sets have to exceed the free
    // records, or the failure below would never happen.
    ASSERT_GT(64 * 65, freeBefore);
    {
        DataPack::Head head;
        load(head, greedy);
        EXPECT_TRUE(head.HasFailed());
        EXPECT_TRUE(head.GetRestructuredSets().empty());
        EXPECT_TRUE(head.GetTextures().empty());
        // Checked while the head still exists, so the failed load itself must have returned the
        // records and not left that to the destructor.
        EXPECT_EQ(freeRegistryRecords(), freeBefore);
    }

    // A small pack loaded straight afterwards shows that the registry can still be used after the
    // failure.
    DataPackWriter normal;
    normal.add("share_texture", "qmt2", TestSupport::dataTextureImage(2));
    // The index list names one record of the two in the shared texture, so the body ends up with a
    // count of 1.
    normal.add("body", "qmd2", TestSupport::Qmd2Writer().build()).add("body", "bin", indexList({1}));
    const auto image = normal.build();
    {
        DataPack::Head head;
        load(head, image);
        ASSERT_FALSE(head.HasFailed()) << head.GetFailure();
        EXPECT_EQ(head.GetTextures().at(CHashWrap("body"))->getCount(), 1);
        // The texture pack's own records, the restructured set's pointers and the model's block.
        EXPECT_EQ(freeRegistryRecords(), freeBefore - 3);
    }
    // With the head destroyed, its three records are free again.
    EXPECT_EQ(freeRegistryRecords(), freeBefore);
}
