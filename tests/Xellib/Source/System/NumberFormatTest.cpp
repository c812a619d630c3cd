/*
 * Checks how a short text is parsed into base, fill, width and precision, and how the result then
 * shapes stream output.
 */
#include "Xellib/Source/System/NumberFormat.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(NumberFormat, ParsesBaseFillWidthAndPrecision) {
    struct Case {
        const char* text;
        int base;
        char fill;
        int width;
        int precision;
    };
    // A width or precision of -1 means none was given. In "1a" the letter is taken as a digit: 1 *
    // 10 + 49 = 59. Long numbers wrap at 32 bits: 99999999999 leaves 1215752191 and 4294967297
    // leaves 1.
    const Case cases[] = {
        {"0x08", 16, '0', 8, -1},
        {"8.3", 10, ' ', 8, 3},
        {".2", 10, ' ', -1, 2},
        {"", 10, ' ', -1, -1},
        {"0o17.0", 8, ' ', 17, 0},
        {"05", 10, '0', 5, -1},
        {"1a", 10, ' ', 10 + ('a' - '0'), -1},
        {"99999999999.4294967297", 10, ' ', 1215752191, 1},
    };
    for (const Case& c : cases) {
        const FormatSpec spec = parseFormatSpec(c.text);
        EXPECT_EQ(spec.base, c.base) << c.text;
        EXPECT_EQ(spec.fill, c.fill) << c.text;
        EXPECT_EQ(spec.width, c.width) << c.text;
        EXPECT_EQ(spec.precision, c.precision) << c.text;
    }
}

TEST(NumberFormat, AppliesToAStream) {
    std::ostringstream a;
    a << parseFormatSpec("0x08") << 0xBEEFu;
    EXPECT_EQ(a.str(), "0000beef");
    std::ostringstream b;
    b << parseFormatSpec("8.3") << 3.14159;
    EXPECT_EQ(b.str(), "   3.142");
    std::ostringstream c;
    // Precision 0 rounds 2.6 to 3, padded to 17 places; the base stays set, so 8 prints as octal
    // 10.
    c << parseFormatSpec("0o17.0") << 2.6 << ' ' << 8u;
    EXPECT_EQ(c.str(), "                3 10");
    // The width holds for the next output only.
    std::ostringstream d;
    d << parseFormatSpec("04") << 7 << 7;
    EXPECT_EQ(d.str(), "00077");
}

} // namespace
