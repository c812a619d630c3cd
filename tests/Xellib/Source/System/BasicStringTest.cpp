/*
 * Pins down the behaviour and the 24-byte memory layout of tsd::string. Up to 22 characters live
 * inside the object; longer texts move to a heap buffer whose capacity counts the terminator. The
 * tests cover construction, growth, editing, copying and moving, and several read the object's raw
 * bytes, so a change of layout breaks them even when the text stays right.
 */
#include "Xellib/Source/System/BasicString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// The long form seen as three 64-bit words; the first holds the length with bit 0 set.
struct Words {
    std::uint64_t first;
    std::uint64_t capacity;
    std::uint64_t pointer;
};

Words wordsOf(const tsd::string& s) {
    Words w{};
    // Copies the bytes out, because reading the string through a Words pointer would break the
    // aliasing rules.
    std::memcpy(&w, &s, sizeof(w));
    return w;
}

TEST(BasicString, TwentyTwoCharactersStayInlineAndTwentyThreeGoToA47ByteBuffer) {
    const std::string text22(22, 'a');
    tsd::string shortOne(text22.c_str());
    EXPECT_FALSE(shortOne.isLong());
    // Byte 0 holds twice the length, 2 * 22 = 44, so its lowest bit stays clear for inline text.
    // The characters start at byte 1, and 22 of them plus the terminator fill the remaining 23
    // bytes.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&shortOne)[0], 44);
    EXPECT_EQ(shortOne.data(), reinterpret_cast<const char*>(&shortOne) + 1);
    EXPECT_EQ(shortOne.size(), 22u);

    const std::string text23(23, 'b');
    tsd::string longOne(text23.c_str());
    EXPECT_TRUE(longOne.isLong());
    EXPECT_EQ(longOne.capacity(), 47u);
    EXPECT_EQ(longOne.size(), 23u);
    EXPECT_STREQ(longOne.c_str(), text23.c_str());
}

TEST(BasicString, LongFormLengthReadsBackForEvenAndOddLengths) {
    for (std::size_t length : {23u, 24u, 46u, 47u, 100u}) {
        const std::string text(length, 'x');
        tsd::string s(text.c_str());
        // Lengths 46 and 47 both store 47 here, so this word alone cannot tell them apart, yet
        // size() must.
        EXPECT_EQ(wordsOf(s).first, length | 1u) << length;
        EXPECT_EQ(s.size(), length);
        EXPECT_EQ(s.c_str()[length], '\0');
    }
}

TEST(BasicString, EmptyIsAllZeroAndNullGivesEmpty) {
    tsd::string empty;
    const unsigned char zero[24] = {};
    EXPECT_EQ(std::memcmp(&empty, zero, 24), 0);
    tsd::string fromNull(nullptr);
    EXPECT_EQ(fromNull.size(), 0u);
    EXPECT_STREQ(fromNull.c_str(), "");
    tsd::string counted("abcdef", 3);
    EXPECT_TRUE(counted == "abc");
}

TEST(BasicString, GrowthDoublesOrTakesExactlyWhatIsNeeded) {
    tsd::string s(std::string(30, 'a').c_str());
    ASSERT_EQ(s.capacity(), 47u);
    s = std::string(100, 'c').c_str();
    // 100 characters need 101 bytes with the terminator. That is more than double the old 47, so
    // exactly 101 are taken.
    EXPECT_EQ(s.capacity(), 101u);
    EXPECT_EQ(s.size(), 100u);
    // Once long, always long, also when the text shrinks.
    s = "hi";
    EXPECT_TRUE(s.isLong());
    EXPECT_EQ(s.capacity(), 101u);
    EXPECT_TRUE(s == "hi");
}

TEST(BasicString, ReserveTruncatesShrinksAndRefusesHugeSizes) {
    tsd::string s("abcdefgh");
    s.reserve(10);
    // Ten characters fit inline, so the capacity stays at the inline 23.
    EXPECT_EQ(s.capacity(), 23u);
    s.reserve(30);
    EXPECT_EQ(s.capacity(), 31u);
    // Reserving less than the current length cuts the text to 3 characters, and the capacity
    // becomes 3 + 1.
    s.reserve(3);
    EXPECT_EQ(s.capacity(), 4u);
    EXPECT_TRUE(s == "abc");
    try {
        s.reserve(0xFFFFFFFFu);
        FAIL() << "no length error";
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "reserve size is over than max_size().");
    }
    EXPECT_TRUE(s == "abc");
}

TEST(BasicString, FindMatchesFromPositionAndRefusesEmptyNeedle) {
    tsd::string s("one two one");
    EXPECT_EQ(s.find("one", 0, 3), 0u);
    EXPECT_EQ(s.find("one", 1, 3), 8u);
    EXPECT_EQ(s.find("two", 5, 3), tsd::string::npos);
    // std::string would return the start position for an empty needle; this class reports no
    // match.
    EXPECT_EQ(s.find("", 0, 0), tsd::string::npos);
    EXPECT_EQ(s.find("o", 50, 1), tsd::string::npos);
}

TEST(BasicString, ReplaceGrowsShrinksAndCopesWithItsOwnText) {
    struct Case {
        const char* start;
        std::size_t pos, count;
        const char* with;
        const char* expected;
    };
    const Case cases[] = {
        {"hello world", 6, 5, "there", "hello there"},
        {"hello world", 0, 5, "hi", "hi world"},
        {"abc", 1, 1, "0123456789012345678901234", "a0123456789012345678901234c"},
        {"abc", 1, 0, "XY", "aXYbc"},
    };
    for (const Case& c : cases) {
        tsd::string s(c.start);
        s.replace(c.pos, c.count, c.with, std::strlen(c.with));
        EXPECT_TRUE(s == c.expected) << s.c_str();
        EXPECT_EQ(s.size(), std::strlen(c.expected));
    }
    tsd::string self(std::string(22, 'q').c_str());
    // The source is the string's own text. The result has 22 - 1 + 21 = 42 characters and outgrows
    // the inline space, so the source must survive the move to the heap.
    self.replace(0, 1, self.c_str() + 1, 21);
    EXPECT_EQ(self.size(), 42u);
    EXPECT_TRUE(self == std::string(42, 'q').c_str());
}

TEST(BasicString, AppendingToAFullInlineStringMovesToA47ByteBlock) {
    tsd::string s(std::string(22, 'a').c_str());
    s.append("b");
    EXPECT_TRUE(s.isLong());
    EXPECT_EQ(s.capacity(), 47u);
    EXPECT_TRUE(s == (std::string(22, 'a') + "b").c_str());
    s.append(nullptr);
    EXPECT_EQ(s.size(), 23u);
    // Appends the string to itself: 46 characters and the terminator exactly fill the 47 bytes.
    s.append(s.c_str(), s.size());
    EXPECT_EQ(s.size(), 46u);
    EXPECT_TRUE(s == (std::string(22, 'a') + "b" + std::string(22, 'a') + "b").c_str());
}

TEST(BasicString, CopyAssignAndMoveKeepTextsApart) {
    tsd::string a(std::string(40, 'z').c_str());
    tsd::string b(a);
    EXPECT_NE(b.data(), a.data());
    EXPECT_TRUE(b == a.c_str());

    tsd::string c("short");
    c = a;
    EXPECT_EQ(c.capacity(), 47u);
    EXPECT_TRUE(c == a.c_str());
    c = c;
    EXPECT_TRUE(c == a.c_str());

    const char* heap = a.data();
    tsd::string moved(std::move(a));
    // Moving a long string hands over its heap buffer, and the source becomes an empty inline
    // string.
    EXPECT_EQ(moved.data(), heap);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_FALSE(a.isLong());

    tsd::string inlineSource("inline");
    tsd::string movedInline(std::move(inlineSource));
    EXPECT_TRUE(movedInline == "inline");
    EXPECT_EQ(inlineSource.size(), 0u);
}

TEST(BasicString, AssignedStringsStayLongAndGrowByTheRule) {
    tsd::string target(std::string(30, 'a').c_str());
    ASSERT_EQ(target.capacity(), 47u);
    const tsd::string tiny("tiny");
    target = tiny;
    EXPECT_TRUE(target.isLong());
    EXPECT_EQ(target.capacity(), 47u);
    EXPECT_TRUE(target == "tiny");

    const tsd::string hundred(std::string(100, 'h').c_str());
    target = hundred;
    EXPECT_EQ(target.capacity(), 101u);
    EXPECT_TRUE(target == hundred.c_str());

    // An inline source has no buffer to hand over, so its text is copied into the target's
    // existing one and the capacity stays 101.
    target = tsd::string("moved");
    EXPECT_TRUE(target.isLong());
    EXPECT_EQ(target.capacity(), 101u);
    EXPECT_TRUE(target == "moved");

    tsd::string source(std::string(60, 's').c_str());
    const char* heap = source.data();
    target = std::move(source);
    // A long source does hand over its buffer, which replaces the target's own.
    EXPECT_EQ(target.data(), heap);
    EXPECT_TRUE(target == std::string(60, 's').c_str());
    EXPECT_EQ(source.size(), 0u);
    EXPECT_FALSE(source.isLong());

    tsd::string shortTarget("x");
    shortTarget = tsd::string("y");
    EXPECT_FALSE(shortTarget.isLong());
    EXPECT_TRUE(shortTarget == "y");
}

TEST(BasicString, EqualityComparesLengthAndBytes) {
    tsd::string s("abc");
    EXPECT_TRUE(s == "abc");
    EXPECT_FALSE(s == "abcd");
    EXPECT_FALSE(s == "abd");
    EXPECT_TRUE(tsd::string() == "");
}

} // namespace
