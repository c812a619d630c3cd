/*
 * Builds texture containers from images in memory and checks the records, views and bindings that
 * result. Each test needs a graphics device alive first; construct then parses an image into
 * records, and bind passes a record's view to the device context, whose logged calls and pipeline
 * state the tests read back. Other tests check who owns the record block, how damaged images are
 * refused, and that several threads can build containers at once.
 */
#include "Xellib/Source/Graphic/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "Platform/D3D11/D3D11.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Graphic/ProceduralTexture.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/RestructTexture.h"
#include "Xellib/Source/Graphic/XelTexture.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/System/Memory.h"
#include "tests/support/GraphicsDevice.h"

namespace {

// Walks the registry by index until getRecord reports that there are no more records. Records with
// a null base are skipped, so the result is the number in use rather than the size of the table.
int usedRegistryRecords() {
    int count = 0;
    Xellib::MemoryRecord record;
    for (int i = 0; Xellib::Memory::getInstance()->getRecord(i, record); ++i) {
        count += record.base != nullptr ? 1 : 0;
    }
    return count;
}

// Counts over the whole call log of the context, so callers compare the number before and after a
// step.
int samplerCalls(ID3D11DeviceContext* context) {
    return static_cast<int>(
        std::count_if(context->calls().begin(), context->calls().end(),
                      [](const D3D11Call& c) { return c.kind == D3D11Call::Kind::PSSetSamplers; }));
}

struct TextureContainers : ::testing::Test {
    // As a fixture member, the device exists before the test body runs and outlives the containers
    // that are local to it.
    TestSupport::GraphicsDevice gpu;
};

TEST_F(TextureContainers, PacksAndQtexContainersHoldOneRecordPerImage) {
    TestSupport::DdsSpec wide;
    wide.width = 8;
    wide.height = 2;
    const auto pack = TestSupport::dataTexturePack({TestSupport::ddsImage({}), TestSupport::ddsImage(wide)});
    Xellib::DataTexture data;
    data.construct(pack.data(), static_cast<std::uint32_t>(pack.size()), nullptr);
    EXPECT_STREQ(data.getClassName(), "DataTexture");
    ASSERT_EQ(data.getCount(), 2);
    EXPECT_EQ(data.getWidth(1), 8u);
    EXPECT_EQ(data.getHeight(1), 2u);
    EXPECT_NE(data.getRecord(0)->view, nullptr);
    // With two records the valid indices are 0 and 1, so an index equal to the count must give
    // null.
    EXPECT_EQ(data.getRecord(2), nullptr);

    const auto qtex = TestSupport::qtexImage(3);
    Xellib::XelTexture xel;
    xel.construct(qtex.data(), static_cast<std::uint32_t>(qtex.size()), nullptr);
    ASSERT_EQ(xel.getCount(), 3);
    ASSERT_NE(xel.getRecord(2)->resource, nullptr);
    // Each block's texels hold its index: the base offset was honoured.
    EXPECT_EQ(xel.getRecord(2)->resource->subresources()[0].bytes()[0], 2);

    const auto empty = TestSupport::dataTexturePack({});
    Xellib::DataTexture none;
    none.construct(empty.data(), static_cast<std::uint32_t>(empty.size()), nullptr);
    EXPECT_EQ(none.getCount(), 0);
    EXPECT_EQ(none.getWidth(0), 0u);
    EXPECT_EQ(none.getRecord(0), nullptr);
    // Binding from a container without records must leave the slot empty.
    none.bind(0, 0);
    EXPECT_EQ(gpu.context()->pipeline().ps.resources[0], nullptr);
}

TEST_F(TextureContainers, OnlyTheirOwnRecordBlockIsTheirs) {
    const auto pack = TestSupport::dataTextureImage(2);
    // Other allocations may already be registered, so only the change from this number matters.
    const int before = usedRegistryRecords();
    {
        Xellib::DataTexture owning;
        owning.construct(pack.data(), static_cast<std::uint32_t>(pack.size()), nullptr);
        EXPECT_EQ(usedRegistryRecords(), before + 1);
    }
    EXPECT_EQ(usedRegistryRecords(), before);
    // Room for exactly the two records of the pack. The block is declared outside the inner scope
    // so that it can still be inspected after the container that borrowed it is gone.
    alignas(16) std::uint8_t block[2 * sizeof(Xellib::TextureRecord)] = {};
    {
        Xellib::DataTexture borrowing;
        borrowing.construct(pack.data(), static_cast<std::uint32_t>(pack.size()), block);
        // With a block supplied by the caller, construct must not register any memory of its own.
        EXPECT_EQ(usedRegistryRecords(), before);
        EXPECT_EQ(static_cast<const void*>(borrowing.getRecord(0)), static_cast<const void*>(block));
    }
    EXPECT_EQ(reinterpret_cast<Xellib::TextureRecord*>(block)->view, nullptr) << "released on destruction";
}

TEST_F(TextureContainers, BindSetsBothStagesAndAppliesTheSlotsSampler) {
    const auto pack = TestSupport::dataTextureImage(2);
    Xellib::DataTexture data;
    data.construct(pack.data(), static_cast<std::uint32_t>(pack.size()), nullptr);
    Xellib::RenderState* state = Xellib::RenderState::getInstance();
    state->initialize();
    state->resetFrame();
    // Taken after initialize and resetFrame, so sampler calls made by those two are not counted
    // against bind.
    const int samplersBefore = samplerCalls(gpu.context());
    state->pending().samplers[3].filter = 0;
    data.bind(1, 3);
    const D3D11PipelineState& bound = gpu.context()->pipeline();
    EXPECT_EQ(bound.vs.resources[3], data.getRecord(1)->view);
    EXPECT_EQ(bound.ps.resources[3], data.getRecord(1)->view);
    EXPECT_EQ(samplerCalls(gpu.context()), samplersBefore + 1);

    // An alternate view chosen by the selector.
    Xellib::TextureRecord& record = const_cast<Xellib::TextureRecord&>(*data.getRecord(0));
    record.alternateViews[2] = data.getRecord(1)->view;
    // Records 0 and 1 now both hold this view, so the second holder needs a reference of its own.
    record.alternateViews[2]->AddRef();
    // A count of 3 makes index 2 a valid choice. Binding record 0 must then yield the view
    // borrowed from record 1, not its own.
    record.viewCount = 3;
    record.viewIndex = 2;
    record.viewSelector = 2;
    data.bind(0, 4);
    EXPECT_EQ(bound.ps.resources[4], data.getRecord(1)->view);
    data.bind(7, 5);
    EXPECT_EQ(bound.ps.resources[5], nullptr) << "no such record";
}

TEST_F(TextureContainers, RestructuredSetsPointAtOtherContainersRecords) {
    const auto pack = TestSupport::dataTextureImage(2);
    Xellib::DataTexture source;
    source.construct(pack.data(), static_cast<std::uint32_t>(pack.size()), nullptr);
    Xellib::RestructTexture set;
    // The set refers to records that stay in the source, which is why the checks compare pointers.
    // The source is declared first and so is destroyed after the set.
    set.construct(&source);
    ASSERT_EQ(set.getCount(), 2);
    EXPECT_EQ(set.getRecord(1), source.getRecord(1));
    // Redirects entry 0 of the set to record 1 of the source, so both entries now lead to the same
    // record and binding 0 binds that record's view.
    EXPECT_EQ(set.setRecord(0, &source, 1), source.getRecord(1));
    set.bind(0, 2);
    EXPECT_EQ(gpu.context()->pipeline().ps.resources[2], source.getRecord(1)->view);

    Xellib::DataTexture none;
    const auto empty = TestSupport::dataTexturePack({});
    none.construct(empty.data(), static_cast<std::uint32_t>(empty.size()), nullptr);
    Xellib::RestructTexture emptySet;
    emptySet.construct(&none);
    EXPECT_EQ(emptySet.getCount(), 0);
    EXPECT_EQ(emptySet.getRecord(0), nullptr);
    EXPECT_EQ(emptySet.getWidth(0), 0u);
}

TEST_F(TextureContainers, ProceduralTextureIsWrittenThroughItsLock) {
    Xellib::ProceduralTexture texture;
    texture.construct(8, 4);
    EXPECT_EQ(texture.getCount(), 1);
    std::uint32_t pitch = 0;
    std::uint8_t* rows = texture.lock(&pitch);
    ASSERT_NE(rows, nullptr);
    // Eight texels in 32 bytes means four bytes per texel. The write below lands at byte 32 * 3 +
    // 4 = 100, the second texel of the last row.
    EXPECT_EQ(pitch, 32u);
    EXPECT_EQ(texture.getRowPitch(), 32u);
    rows[pitch * 3 + 4] = 0x5A;
    // The texture was mapped by lock, so it is unmapped on the context before its contents are
    // checked.
    gpu.context()->Unmap(texture.getRecord(0)->resource, 0);
    EXPECT_EQ(texture.getRecord(0)->resource->subresources()[0].bytes()[32 * 3 + 4], 0x5A);
}

TEST(TextureContainerImages, CorruptContainersAreRefusedWithoutReadingOutside) {
    TestSupport::GraphicsDevice gpu;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> image;
        bool qtex;
    };
    // Overwrites four bytes in little-endian order: 0x10000000 is stored as 00 00 00 10. The image
    // is taken by value, so the original stays intact for the next case.
    auto patched = [](std::vector<std::uint8_t> image, std::size_t at, std::uint32_t value) {
        for (int b = 0; b < 4; ++b) {
            image[at + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(value >> (8 * b));
        }
        return image;
    };
    auto cut = [](std::vector<std::uint8_t> image, std::size_t size) {
        image.resize(size);
        return image;
    };
    const auto pack = TestSupport::dataTextureImage(2);
    const auto qtex = TestSupport::qtexImage(2);
    // Each case damages one field or cuts the header. Offsets such as 0xFFFFFF00 sit near the top
    // of the 32-bit range, where adding 0x100 already wraps to 0, so a bounds check done with a
    // 32-bit sum could accept them.
    const Case cases[] = {
        {"pack header cut short", cut(pack, 11), false},
        {"pack count past the image", patched(pack, 4, 0x10000000), false},
        {"pack image offset past the image", patched(pack, 16, 0xFFFFFF00), false},
        {"pack base past the image", patched(pack, 0, 0x7FFFFFFF), false},
        {"QTEX header cut short", cut(qtex, 15), true},
        {"QTEX count past the image", patched(qtex, 8, 0x10000000), true},
        {"QTEX base past the image", patched(qtex, 12, 0xFFFFFFF0), true},
    };
    for (const Case& c : cases) {
        if (c.qtex) {
            // A new container for each case, so its destructor also runs after a construct that
            // threw.
            Xellib::XelTexture t;
            EXPECT_THROW(t.construct(c.image.data(), static_cast<std::uint32_t>(c.image.size()), nullptr),
                         Xellib::Resource::CorruptImage)
                << c.what;
        } else {
            Xellib::DataTexture t;
            EXPECT_THROW(t.construct(c.image.data(), static_cast<std::uint32_t>(c.image.size()), nullptr),
                         Xellib::Resource::CorruptImage)
                << c.what;
        }
    }
    // A pack whose image is cut short keeps its record, without a view.
    auto shortImage = cut(pack, pack.size() - 1);
    // Dropping the last byte damages only the second image. That is not treated as a corrupt
    // container: construct succeeds, the count stays 2 and the first image still gets its view.
    Xellib::DataTexture t;
    t.construct(shortImage.data(), static_cast<std::uint32_t>(shortImage.size()), nullptr);
    ASSERT_EQ(t.getCount(), 2);
    EXPECT_NE(t.getRecord(0)->view, nullptr);
    EXPECT_EQ(t.getRecord(1)->view, nullptr);
}

// Containers are built in the loader's create callbacks while the drawing thread works.
TEST(TextureContainerThreads, ContainersBuildOnSeveralThreadsAtOnce) {
    TestSupport::GraphicsDevice gpu;
    const auto pack = TestSupport::dataTextureImage(8);
    std::vector<std::thread> loaders;
    // One counter per thread, allocated before any thread starts, so the threads never write to
    // the same element and need no lock. The pack is only read.
    std::vector<int> counts(4, 0);
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value because the loop variable moves on while the thread runs.
        // The rest is captured by reference and stays alive until the joins below.
        loaders.emplace_back([&, i] {
            for (int round = 0; round < 10; ++round) {
                Xellib::DataTexture t;
                t.construct(pack.data(), static_cast<std::uint32_t>(pack.size()), nullptr);
                // Index 7 is the last of the eight images, so a view there shows that the
                // container was filled to its end. Ten rounds should bring each counter to 10.
                counts[static_cast<std::size_t>(i)] += t.getRecord(7)->view != nullptr ? 1 : 0;
            }
        });
    }
    for (auto& l : loaders) {
        l.join();
    }
    EXPECT_EQ(counts, std::vector<int>(4, 10));
}

} // namespace
