/*
 * Checks how a cutscene's info record is parsed: the head with its package name and three words,
 * then fixed-size cast entries up to "END" or the end of the data. Records come from
 * DemoInfoWriter and are then lengthened or cut, so the reader's limits are tested at exact byte
 * counts.
 */
#include "Game/Demo/DemoInfo.h"

#include <gtest/gtest.h>

#include "SampleGame/Writers/DemoInfoWriter.h"

#include <string>
#include <vector>

namespace {

using TestSupport::DemoInfoWriter;

std::vector<std::string> castNames(const DemoInfo& info) {
    std::vector<std::string> names;
    for (const DemoInfoCast& cast : info.casts) {
        names.push_back(cast.castName + "/" + cast.scriptName);
    }
    return names;
}

TEST(DemoInfo, ReadsTheWordsAndTheCastsUpToEnd) {
    // The three words get different values, so a mix-up between them would show.
    std::vector<std::uint8_t> record =
        DemoInfoWriter("pkg_gate").faceMotion(1).fadeOnSkip(2).noSkip(3).cast("Eko", "pl00_demo").build();
    // An entry after "END" is not a cast.
    record.resize(record.size() + DemoInfo::kCastBytes, 'x');
    const std::optional<DemoInfo> info =
        DemoInfo::read(record.data(), static_cast<std::uint32_t>(record.size()));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->packageName, "pkg_gate");
    EXPECT_EQ(info->faceMotionWord, 1);
    EXPECT_EQ(info->fadeOnSkipWord, 2);
    EXPECT_EQ(info->noSkipWord, 3);
    EXPECT_EQ(castNames(*info), (std::vector<std::string>{"Eko/pl00_demo"}));
}

TEST(DemoInfo, StaysWithinTheRecordAndItsFields) {
    const std::string longPackage(200, 'p');
    const std::string longCast(30, 'c');
    const std::string longScript(60, 's');
    struct Case {
        const char* what;
        std::vector<std::uint8_t> record;
        std::size_t cut; // bytes taken off the end
        bool read;
        std::string package;
        std::vector<std::string> casts;
    };
    // One byte off the end spoils only the last cast, so "A/a" stays and "B/b" goes. With no casts
    // and no "END" the record is just its head, and one byte less gives no result at all. Overlong
    // texts come back cut to their fields: 200 characters to 136, 30 to 16 and 60 to 40.
    const Case cases[] = {
        {"no END: the casts end with the record",
         DemoInfoWriter("pkg").cast("A", "a").cast("B", "b").withoutEnd().build(),
         0,
         true,
         "pkg",
         {"A/a", "B/b"}},
        {"a cast cut short is not read",
         DemoInfoWriter("pkg").cast("A", "a").cast("B", "b").withoutEnd().build(),
         1,
         true,
         "pkg",
         {"A/a"}},
        {"texts filling their fields",
         DemoInfoWriter(longPackage).cast(longCast, longScript).build(),
         0,
         true,
         longPackage.substr(0, 136),
         {longCast.substr(0, 16) + "/" + longScript.substr(0, 40)}},
        {"shorter than the head", DemoInfoWriter("pkg").withoutEnd().build(), 1, false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto size = static_cast<std::uint32_t>(c.record.size() - c.cut);
        // A copy of exactly that size, so the sanitizer sees any read past it.
        const std::vector<std::uint8_t> bytes(c.record.begin(), c.record.begin() + size);
        const std::optional<DemoInfo> info = DemoInfo::read(bytes.data(), size);
        ASSERT_EQ(info.has_value(), c.read);
        // A rejected record has no fields to compare.
        if (info) {
            EXPECT_EQ(info->packageName, c.package);
            EXPECT_EQ(castNames(*info), c.casts);
        }
    }
}

} // namespace
