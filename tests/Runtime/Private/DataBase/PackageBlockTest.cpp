#include "Runtime/Private/DataBase/PackageBlock.h"

#include "SampleGame/Writers/ByteWriter.h"
#include "SampleGame/Writers/PackageWriter.h"

#include <gtest/gtest.h>

namespace {

using TestSupport::PackageWriter;
using XelEngine::PackageBlock;
using XelEngine::packageDamage;
using XelEngine::readPackageEntries;

TEST(PackageBlock, ReadsHeaderAndEntriesInDirectoryOrder) {
    const std::vector<std::uint8_t> image = PackageWriter("AdjDataBase", 0x12345678)
                                                .add("first", "abc")
                                                .add("second", "")
                                                .add("third", "xyzw")
                                                .build();
    // Layout: type 28 bytes, stamp at 28, count at 32, records from 36 with offset at +64, size at +68.
    TestSupport::ByteWriter view;
    view.raw(image);
    EXPECT_EQ(view.readU32(28), 0x12345678u);
    EXPECT_EQ(view.readU32(32), 3u);
    EXPECT_EQ(view.readU32(36 + 68), 3u);

    const auto block = PackageBlock::fromImage(image.data(), image.size());
    ASSERT_TRUE(block.has_value());
    EXPECT_STREQ(block->type, "AdjDataBase");
    EXPECT_TRUE(block->isType("AdjDataBase"));
    EXPECT_EQ(block->stamp, 0x12345678u);
    const auto entries = readPackageEntries(*block);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "first");
    EXPECT_EQ(entries[1].name, "second");
    EXPECT_EQ(entries[2].name, "third");
    EXPECT_EQ(entries[0].size, 3u);
    EXPECT_EQ(entries[0].data, image.data() + view.readU32(36 + 64));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entries[2].data), entries[2].size), "xyzw");
    EXPECT_EQ(XelEngine::findPackageEntry(entries, "third"), &entries[2]);
    EXPECT_EQ(XelEngine::findPackageEntry(entries, "fourth"), nullptr);
}

TEST(PackageBlock, NestedPackages) {
    const auto image =
        PackageWriter("outer").add("inner", PackageWriter("actadj_pkg").add("csv", "_csv,a")).build();
    const auto outer = PackageBlock::fromImage(image.data(), image.size());
    const auto entries = readPackageEntries(*outer);
    ASSERT_EQ(entries.size(), 1u);
    const auto inner = PackageBlock::fromEntry(entries[0]);
    ASSERT_TRUE(inner.has_value());
    EXPECT_STREQ(inner->type, "actadj_pkg");
    const auto innerEntries = readPackageEntries(*inner);
    ASSERT_EQ(innerEntries.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(innerEntries[0].data), innerEntries[0].size),
              "_csv,a");
}

TEST(PackageBlock, CountsOfZeroOrLessHaveNoEntries) {
    for (std::int32_t count : {0, -1, -100}) {
        auto image = PackageWriter("t").add("a", "x").build();
        TestSupport::ByteWriter w;
        w.raw(image);
        w.patchI32(32, count);
        const auto block = PackageBlock::fromImage(w.bytes().data(), w.size());
        EXPECT_TRUE(readPackageEntries(*block).empty()) << count;
    }
}

TEST(PackageBlock, CorruptImagesAreCheckedAgainstTheirSize) {
    const auto image = PackageWriter("t").add("a", "abcd").add("b", "efgh").build();
    EXPECT_FALSE(PackageBlock::fromImage(image.data(), 35).has_value());
    // A directory cut short by the image end reads only the records that fit.
    const auto cut = PackageBlock::fromImage(image.data(), 36 + 72);
    EXPECT_TRUE(readPackageEntries(*cut).empty()); // the first entry's data lies past the cut
    struct Case {
        const char* what;
        std::int32_t offset;
        std::uint32_t size;
    };
    for (const Case& c : {Case{"negative offset", -4, 4}, Case{"past the end", 1 << 30, 4},
                          Case{"size past the end", 36, 0xFFFFFFF0u}}) {
        TestSupport::ByteWriter w;
        w.raw(image);
        w.patchI32(36 + 64, c.offset);
        w.patchU32(36 + 68, c.size);
        const auto block = PackageBlock::fromImage(w.bytes().data(), w.size());
        const auto entries = readPackageEntries(*block);
        ASSERT_EQ(entries.size(), 1u) << c.what;
        EXPECT_EQ(entries[0].name, "b") << c.what;
    }
    TestSupport::ByteWriter huge;
    huge.raw(image);
    huge.patchI32(32, 0x7FFFFFFF);
    const auto block = PackageBlock::fromImage(huge.bytes().data(), huge.size());
    EXPECT_EQ(readPackageEntries(*block).size(), 2u);
}

// Whatever readPackageEntries would pass over is named, so a reader can refuse its package with a line
// instead of going on with part of it.
TEST(PackageBlock, TheDamageOfADirectoryIsNamed) {
    const auto image = PackageWriter("t").add("a", "abcd").add("b", "efgh").build();
    struct Case {
        const char* what;
        std::size_t at;
        std::int32_t value;
        std::size_t size;
        const char* said;
    };
    const Case cases[] = {
        {"whole", 0, 0, 0, ""},
        {"count -1", 32, -1, 0, "a count of -1"},
        {"huge count", 32, 0x7FFFFFFF, 0, "a count of 2147483647 where the file holds 2 records"},
        {"negative offset", 36 + 64, -4, 0, "entry 0 (\"a\") lies past the end of the file"},
        {"size past the end", 36 + 72 + 68, 0x7FFFFFF0, 0, "entry 1 (\"b\") lies past the end of the file"},
        {"cut inside the data", 0, 0, image.size() - 2, "entry 1 (\"b\") lies past the end of the file"},
        {"cut inside the directory", 0, 0, 36 + 72, "a count of 2 where the file holds 1 records"},
    };
    for (const Case& c : cases) {
        TestSupport::ByteWriter w;
        w.raw(image);
        if (c.at != 0) {
            w.patchI32(c.at, c.value);
        }
        const auto block = PackageBlock::fromImage(w.bytes().data(), c.size != 0 ? c.size : w.size());
        ASSERT_TRUE(block.has_value()) << c.what;
        EXPECT_EQ(packageDamage(*block), c.said) << c.what;
    }
}

} // namespace
