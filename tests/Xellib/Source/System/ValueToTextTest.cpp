#include "Xellib/Source/System/ValueToText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A guard byte after the 32-byte buffer shows nothing is written past it.
struct Buffer {
    char text[kValueTextSize];
    char guard = 'G';
    Buffer() { std::memset(text, 'x', sizeof(text)); }
};

TEST(ValueToText, WritesPlainValues) {
    Buffer b;
    const std::uint32_t big = 4294967295u;
    UIntToText(b.text, nullptr, &big);
    EXPECT_STREQ(b.text, "4294967295");
    const bool yes = true;
    const bool no = false;
    BoolToText(b.text, nullptr, &yes);
    EXPECT_STREQ(b.text, "1");
    BoolToText(b.text, nullptr, &no);
    EXPECT_STREQ(b.text, "0");
}

TEST(ValueToText, AppliesTheFormatSpec) {
    struct Case {
        const char* spec;
        float value;
        const char* expected;
    };
    const Case floats[] = {{"8.3", 3.14159f, "   3.142"}, {".1", 2.25f, "2.2"}, {"", 0.5f, "0.5"}};
    for (const Case& c : floats) {
        Buffer b;
        const FloatFormatted record{&c.value, parseFormatSpec(c.spec)};
        FloatToTextFormatted(b.text, nullptr, &record);
        EXPECT_STREQ(b.text, c.expected) << c.spec;
    }
    Buffer b;
    const std::uint32_t address = 0xABCu;
    const UIntFormatted hex{&address, parseFormatSpec("0x08")};
    UIntToTextFormatted(b.text, nullptr, &hex);
    EXPECT_STREQ(b.text, "00000abc");
}

TEST(ValueToText, AlwaysTerminatesWithinTheBuffer) {
    Buffer b;
    const float huge = 3.0e38f;
    const FloatFormatted record{&huge, parseFormatSpec(".2")};
    FloatToTextFormatted(b.text, nullptr, &record);
    EXPECT_EQ(std::strlen(b.text), kValueTextSize - 1);
    EXPECT_EQ(b.guard, 'G');
    const std::uint32_t one = 1;
    const UIntFormatted wide{&one, parseFormatSpec("040")};
    UIntToTextFormatted(b.text, nullptr, &wide);
    EXPECT_EQ(std::string(b.text), std::string(31, '0'));
    EXPECT_EQ(b.guard, 'G');
}

// Found by fuzzing: a width of millions overflowed the stack while padding, a precision of a billion asked
// for gigabytes.
TEST(ValueToText, HugeWidthsAndPrecisionsStayInTheBuffer) {
    const struct {
        const char* spec;
        std::string expected;
    } uints[] = {
        {"9999999", std::string(31, ' ')},
        {"02147483647", std::string(31, '0')},
        {"0x030", std::string(28, '0') + "ff"},
        {"0o30", std::string(27, ' ') + "377"},
        {".999999999", "255"},
    };
    for (const auto& c : uints) {
        Buffer b;
        const std::uint32_t value = 255;
        const UIntFormatted record{&value, parseFormatSpec(c.spec)};
        UIntToTextFormatted(b.text, nullptr, &record);
        EXPECT_EQ(std::string(b.text), c.expected) << c.spec;
        EXPECT_EQ(b.guard, 'G');
    }
    const struct {
        const char* spec;
        std::string expected;
    } floats[] = {
        {".999999999", "0.5" + std::string(28, '0')},
        {"9999999.2", std::string(31, ' ')},
        {"034.1", std::string(31, '0')},
        {"4294967295.4294967295", "0.5"},
    };
    for (const auto& c : floats) {
        Buffer b;
        const float value = 0.5f;
        const FloatFormatted record{&value, parseFormatSpec(c.spec)};
        FloatToTextFormatted(b.text, nullptr, &record);
        EXPECT_EQ(std::string(b.text), c.expected) << c.spec;
        EXPECT_EQ(b.guard, 'G');
    }
}

} // namespace
