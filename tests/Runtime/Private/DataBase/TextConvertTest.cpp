#include "Runtime/Private/DataBase/TextConvert.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

using namespace XelEngine;

TEST(TextConvert, StringToVector) {
    struct Case {
        const char* text;
        SyntaxVector want;
    };
    for (const Case& c : {Case{"1;2;3", {1, 2, 3, 1}}, Case{"1,2,3", {1, 2, 3, 1}}, Case{"1;2", {1, 2, 2, 1}},
                          Case{"", {0, 0, 0, 1}}, Case{"5", {5, 5, 5, 1}}, Case{"1;2;3;4", {1, 2, 3, 1}}}) {
        EXPECT_EQ(stringToVector(c.text), c.want) << c.text;
    }
}

TEST(TextConvert, ScalarsBothWays) {
    EXPECT_TRUE(stringToBool("True"));
    EXPECT_TRUE(stringToBool("true"));
    EXPECT_FALSE(stringToBool("TRUE"));
    EXPECT_FALSE(stringToBool("False"));
    EXPECT_TRUE(stringToBool("2"));
    EXPECT_EQ(stringToInt("  -12abc"), -12);
    EXPECT_EQ(stringToInt("abc"), 0);
    EXPECT_EQ(stringToInt("99999999999999999999"), INT_MAX);
    EXPECT_EQ(stringToInt("-99999999999999999999"), INT_MIN);
    EXPECT_EQ(stringToInt("-2147483648"), INT_MIN);
    EXPECT_FLOAT_EQ(stringToFloat("1.5x"), 1.5f);
    EXPECT_EQ(stringToFloat("x"), 0.0f);
    EXPECT_EQ(intToString(-7), "-7");
    EXPECT_EQ(boolToString(true), "1");
    EXPECT_EQ(floatToString(1.5f), "1.500000");
    EXPECT_EQ(vectorToString({1, 2, 3, 9}), "1.000000,2.000000,3.000000");
    const std::string big = floatToString(3e38f); // longer than any fixed buffer would hold
    EXPECT_EQ(big.size(), 39u + 7u);
    EXPECT_EQ(big.substr(big.size() - 7), ".000000");
}

TEST(TextConvert, StripFolderAndExtension) {
    EXPECT_EQ(stripFolderAndExtension("folder\\sub\\name.ext"), "name");
    EXPECT_EQ(stripFolderAndExtension("a.b.c"), "a.b");
    EXPECT_EQ(stripFolderAndExtension("dir/file.ext"), "dir/file");
    EXPECT_EQ(stripFolderAndExtension("plain"), "plain");
}

} // namespace

namespace {

TEST(TextConvert, StringToFloatReadsLikeAtof) {
    for (const char* text : {"1.5",
                             "  -2.25x",
                             "+3",
                             "+-3",
                             "-",
                             "",
                             "abc",
                             "1e3",
                             ".5",
                             "0x1p3",
                             "1e999",
                             "-1e999",
                             "inf",
                             "nan",
                             "\t7",
                             "12abc",
                             "1,2",
                             "++5",
                             "5.",
                             "-0",
                             "0.400000",
                             "-.5",
                             "0.1",
                             "1.2345678901234567",
                             "123456789012345678.5",
                             "9007199254740993",
                             "0.00000000000000000000001",
                             "3.4028236e38",
                             "1.5.2"}) {
        const float want = static_cast<float>(std::atof(text));
        const float got = XelEngine::stringToFloat(text);
        if (want != want) {
            EXPECT_NE(got, got) << text;
        } else {
            EXPECT_EQ(got, want) << text;
        }
    }
}

} // namespace
