/*
 * Pins the name hash to fixed values and checks the types built on it. The same function has to
 * give equal results at compile time and at run time, for text, null and empty input. CHashWrap
 * carries only the hash, CStringHash keeps the text beside it, and HashTable looks entries up by
 * the hash alone.
 */
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/HashWrap.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <unordered_map>

namespace {

struct WorkedValue {
    const char* text;
    std::uint32_t hash;
};

TEST(HashName, ReproducesWorkedValues) {
    const WorkedValue cases[] = {
        {"", 0x00000000u},     {"a", 0x4DB26158u},       {"abc", 0xC8232689u},
        {"None", 0x7184E7BAu}, {"Default", 0x7428D8B3u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Xellib::hashName(c.text), c.hash) << c.text;
    }
    // The cast picks the pointer overload; null hashes like the empty string.
    EXPECT_EQ(Xellib::hashName(static_cast<const char*>(nullptr)), 0u);
}

TEST(HashName, IsComputedAtCompileTimeAndIsNotPlainCrc32) {
    static_assert(Xellib::hashName("abc") == 0xC8232689u);
    // The right-hand value is the standard CRC-32 of the same text.
    EXPECT_NE(Xellib::hashName("abc"), 0x352441C2u);
}

TEST(HashName, HashesRawBytesWithoutFolding) {
    EXPECT_NE(Xellib::hashName("none"), Xellib::hashName("None"));
    // Bytes of 0x80 and above are negative where char is signed, so a sign extension slip would
    // show here.
    const char high[] = {'\xE3', '\x81', '\x82', '\0'};
    // The first argument is the byte count, 3, so hashing the name equals continuing from its
    // length.
    EXPECT_EQ(Xellib::hashName(high), Xellib::hashContinue(3, std::string_view(high, 3)));
    EXPECT_NE(Xellib::hashName(high), 0u);
}

TEST(HashName, RunTimeMatchesCompileTimeAtEveryLength) {
    // The run-time path takes eight bytes a step; every tail length must agree with the byte loop.
    static constexpr char text[] = "GameData/xel_sys/Shader/vshader.cat\x80\xFF";
    // Leaves out the terminating zero.
    constexpr std::size_t length = sizeof(text) - 1;
    // A constexpr result forces the table through the compile-time path.
    constexpr auto expected = [] {
        std::array<std::uint32_t, length + 1> values{};
        for (std::size_t n = 0; n <= length; ++n) {
            values[n] = Xellib::hashName(std::string_view(text, n));
        }
        return values;
    }();
    for (std::size_t n = 0; n <= length; ++n) {
        // The copy puts a terminator after n bytes, so the run-time call stops there.
        const std::string copy(text, n);
        EXPECT_EQ(Xellib::hashName(copy.c_str()), expected[n]) << n;
    }
}

TEST(CHashWrap, NullAndEmptyAreNone) {
    EXPECT_TRUE(CHashWrap().IsNone());
    EXPECT_TRUE(CHashWrap(static_cast<const char*>(nullptr)).IsNone());
    EXPECT_TRUE(CHashWrap("").IsNone());
    EXPECT_EQ(CHashWrap("None").GetHash(), 0x7184E7BAu);
    EXPECT_EQ(CHashWrap(std::uint32_t{0x1234u}).GetHash(), 0x1234u);
}

TEST(CStringHash, KeepsTextBesideHash) {
    const CStringHash longText("a text far longer than any inline buffer could hold");
    EXPECT_STREQ(longText.GetString(), "a text far longer than any inline buffer could hold");
    EXPECT_EQ(longText.GetHash(), Xellib::hashName("a text far longer than any inline buffer could hold"));
    // Null text is stored as an empty string, so GetString can be used without a null check.
    const CStringHash none(nullptr);
    EXPECT_STREQ(none.GetString(), "");
    EXPECT_TRUE(none.IsNone());
}

TEST(HashTable, KeysByHashValueOnly) {
    HashTable<int> table;
    table[CHashWrap("Default")] = 1;
    // A key built from the stored value is the same key as one built from the text.
    EXPECT_EQ(table.at(CHashWrap(std::uint32_t{0x7428D8B3u})), 1);
    EXPECT_EQ(std::hash<CHashWrap>{}(CHashWrap("Default")), 0x7428D8B3u);
    try {
        // Unlike operator[], this lookup throws on a missing key instead of inserting one.
        hashTableAt(table, CHashWrap("Missing"));
        FAIL() << "expected a throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
    }
}

} // namespace
