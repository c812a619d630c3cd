#include "Platform/Windows/Profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Platform/Windows/Path.h"
#include "tests/support/TempDir.h"

namespace {

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string get(const char* section, const char* key, const char* def, const char* file, DWORD size = 256) {
    char buffer[256] = "garbage";
    const DWORD n = GetPrivateProfileStringA(section, key, def, buffer, size, file);
    EXPECT_EQ(n, std::string(buffer).size());
    return buffer;
}

TEST(Profile, ReadsWithIniRules) {
    TestSupport::TempDir dir(true);
    writeFile("a.ini", "; top comment\r\n"
                       "[System]\r\n"
                       "  WindowMode = 2  \r\n"
                       ";Shadow=9\r\n"
                       "Quoted=\"a b \"\r\n"
                       "Empty=\r\n"
                       "WindowMode=7\r\n"
                       "[ other ]\n"
                       "WindowMode=5\n"
                       "Last=no newline");
    struct Case {
        const char *section, *key, *def, *expected;
    } cases[] = {
        {"System", "WindowMode", "0", "2"},  // trimmed, first entry wins
        {"SYSTEM", "windowmode", "0", "2"},  // names ignore case
        {"System", "Shadow", "1", "1"},      // commented out
        {"System", "Quoted", "", "a b "},    // quotes removed, inside kept
        {"System", "Empty", "1", ""},        // present but empty is not missing
        {"System", "Missing", "60  ", "60"}, // default loses trailing blanks
        {"System", "Missing", nullptr, ""},
        {"Other", "WindowMode", "0", "5"}, // section name trimmed, mixed line ends
        {"other", "Last", "", "no newline"},
        {"Nowhere", "WindowMode", "0", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(get(c.section, c.key, c.def, "a.ini"), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(get("System", "WindowMode", "x", "missing.ini"), "x");
    EXPECT_EQ(get("System", "Quoted", "", "a.ini", 3), "a "); // cut to the buffer
}

TEST(Profile, WritingCreatesFileAndSectionAndKeepsOtherLines) {
    TestSupport::TempDir dir(true);
    std::filesystem::create_directory("GameData");
    ASSERT_TRUE(WritePrivateProfileStringA("System", "VSync", "0", "\\GameData\\Config.ini"));
    EXPECT_EQ(readFile("GameData/Config.ini"), "[System]\r\nVSync=0\r\n");

    writeFile("b.ini", "; keep me\n[System]\nFPS=60\n\n[Pad]\nInput=1\n");
    ASSERT_TRUE(WritePrivateProfileStringA("system", "fps", "30", "b.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("System", "VSync", "1", "b.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("New", "Key", "v", "b.ini"));
    EXPECT_EQ(readFile("b.ini"), "; keep me\n[System]\nfps=30\nVSync=1\n\n[Pad]\nInput=1\n[New]\nKey=v\n");

    ASSERT_TRUE(WritePrivateProfileStringA("System", "VSync", nullptr, "b.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("Pad", nullptr, nullptr, "b.ini"));
    EXPECT_EQ(readFile("b.ini"), "; keep me\n[System]\nfps=30\n\n[New]\nKey=v\n");
}

TEST(Profile, SeveralWritesReachTheFileTogetherOrNotAtAll) {
    TestSupport::TempDir dir(true);
    writeFile("b.ini", "; keep me\n[System]\nFPS=60\n\n[Pad]\nInput=1\n");
    ASSERT_TRUE(Platform::Windows::writeProfileStrings(
        "b.ini",
        {{"system", "fps", "30"}, {"System", "VSync", "1"}, {"New", "Key", "v"}, {"Pad", nullptr, nullptr}}));
    EXPECT_EQ(readFile("b.ini"), "; keep me\n[System]\nfps=30\nVSync=1\n\n[New]\nKey=v\n");

    // The new file cannot be laid down beside the old one: nothing of the writes reaches it.
    std::filesystem::create_directory("b.ini.tmp");
    EXPECT_FALSE(
        Platform::Windows::writeProfileStrings("b.ini", {{"System", "FPS", "45"}, {"New", "Key", "w"}}));
    EXPECT_EQ(readFile("b.ini"), "; keep me\n[System]\nfps=30\nVSync=1\n\n[New]\nKey=v\n");
}

// A damaged line holding a NUL byte is written back whole when another key changes.
TEST(Profile, AWriteKeepsALineWithANulByteWhole) {
    TestSupport::TempDir dir(true);
    const std::string damaged("[Pad]\nInput=1\0tail\n[System]\nFPS=60\n", 35);
    writeFile("c.ini", damaged);
    ASSERT_TRUE(WritePrivateProfileStringA("System", "FPS", "30", "c.ini"));
    EXPECT_EQ(readFile("c.ini"), std::string("[Pad]\nInput=1\0tail\n[System]\nFPS=30\n", 35));
}

TEST(Profile, WriteFailsWithoutTouchingAnythingOutsideTheGameFolder) {
    TestSupport::TempDir outer(false);
    const std::filesystem::path game = outer / "game";
    std::filesystem::create_directory(game);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(game);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "v", "..\\escape.ini"));
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "v", "NoSuchFolder\\x.ini"));
    std::filesystem::current_path(previous);
    EXPECT_FALSE(std::filesystem::exists(outer / "escape.ini"));
}

TEST(Path, MapsWindowsPathsIntoTheGameFolder) {
    TestSupport::TempDir dir(true);
    const std::string root = std::filesystem::current_path().string();
    struct Case {
        std::string in;
        std::optional<std::string> out;
    } cases[] = {
        {"\\GameData\\Config.ini", "GameData/Config.ini"},
        {"GameData/Sound\\x.acb", "GameData/Sound/x.acb"},
        {root + "\\GameData\\Config.ini", "GameData/Config.ini"},
        {"/etc/passwd", "etc/passwd"},
        {"a/./b//c", "a/b/c"},
        {"GameData/..name", "GameData/..name"},
        {"C:\\GameData\\a", std::nullopt},
        {"a/../b", std::nullopt},
        {"", std::nullopt},
        {root, std::nullopt},
        {"..\\x", std::nullopt},
        {"a/../../x", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::Windows::toNativePath(c.in), c.out) << c.in;
}

} // namespace
