#include "Xellib/Source/System/FixedString.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using Fixed64 = tsd::fixed_string<64>;

TEST(FixedString, ConstructedFromNullIsEmptyWithItsFullCapacity) {
    Fixed64 s(nullptr);
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(s.capacity(), 64u);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_GE(s.data(), reinterpret_cast<const char*>(&s));
    EXPECT_LT(s.data(), reinterpret_cast<const char*>(&s) + sizeof(s));
}

TEST(FixedString, HoldsCapacityMinusOneCharacters) {
    const std::string text(63, 'k');
    Fixed64 s;
    s = text.c_str();
    EXPECT_EQ(s.size(), 63u);
    EXPECT_EQ(std::string(s.c_str()), text);
}

TEST(FixedString, LongerTextIsCutToCapacityNotWrittenPastIt) {
    struct Guarded {
        Fixed64 s;
        char after[16] = "untouched";
    } g;
    const std::string text(200, 'x');
    g.s = text.c_str();
    EXPECT_EQ(g.s.size(), 63u);
    EXPECT_EQ(std::string(g.s.c_str()), std::string(63, 'x'));
    EXPECT_STREQ(g.after, "untouched");

    Fixed64 constructed(text.c_str());
    EXPECT_EQ(constructed.size(), 63u);
}

TEST(FixedString, CopyOwnsItsStorage) {
    const std::string text(63, 'c');
    Fixed64 a(text.c_str());
    Fixed64 b(a);
    EXPECT_EQ(b.size(), 63u);
    EXPECT_NE(b.data(), a.data());
    EXPECT_EQ(std::string(b.c_str()), text);

    tsd::fixed_string<260> path("a/b");
    tsd::fixed_string<260> other;
    other = path;
    EXPECT_STREQ(other.c_str(), "a/b");
    EXPECT_NE(other.data(), path.data());
}

TEST(FixedString, NeverAllocates) {
    static_assert(sizeof(Fixed64) == 64 + 3 * 8);
    Fixed64 s("abc");
    s = "a much longer text than before, still inside the storage";
    EXPECT_EQ(s.capacity(), 64u);
    EXPECT_GE(s.data(), reinterpret_cast<const char*>(&s));
    EXPECT_LT(s.data(), reinterpret_cast<const char*>(&s) + sizeof(s));
}

} // namespace
