/*
 * Runs the settings store in Config, and the separate ini reader readIniInt, against real files.
 * The fixture empties the store and declares four System keys, each with a default and a list of
 * allowed values. The tests then load a file, set values, read them back and save, and most
 * compare the saved text byte for byte. The store is shared by the whole process, so it is reset
 * both before and after each fixture test.
 */
#include "Xellib/Source/System/Config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "Xellib/Source/System/HashName.h"
#include "tests/support/TempDir.h"

namespace {

namespace Config = Xellib::Config;

// Binary mode keeps \r\n as it stands on disk, so the tests can tell the two line endings apart. A
// missing file gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ConfigStore : public ::testing::Test {
protected:
    void SetUp() override {
        Config::resetForTesting();
        Config::declare("System", "WindowMode", 0, {0, 1, 2});
        Config::declare("System", "WindowWidth", 1920,
                        {640, 854, 960, 1024, 1280, 1440, 1600, 1920, 2560, 3840});
        Config::declare("System", "VSync", 1, {0, 1});
        Config::declare("System", "FPS", 60, {30, 60});
    }
    void TearDown() override { Config::resetForTesting(); }

    static std::int32_t read(const char* key) {
        // No declared list holds -12345, so a get that leaves the value untouched also fails the
        // caller's comparison.
        std::int32_t value = -12345;
        EXPECT_TRUE(Config::get("System", key, value)) << key;
        return value;
    }

    // Must stay above path: members are initialised in order, and path takes the working directory
    // at that moment.
    TestSupport::TempDir dir{true};
    const std::string path = (std::filesystem::current_path() / "Config.ini").string();
};

TEST_F(ConfigStore, DeclareLoadSetSaveRoundTrip) {
    Config::load(path); // no file yet: defaults
    EXPECT_EQ(read("WindowWidth"), 1920);
    Config::save(path); // nothing changed, nothing written
    EXPECT_FALSE(std::filesystem::exists(path));

    Config::set("System", "WindowWidth", 1280);
    Config::set("System", "FPS", 30);
    EXPECT_EQ(read("WindowWidth"), 1280);
    Config::save(path);
    // VSync and WindowMode were never set, so they stay out of the new file.
    EXPECT_EQ(readFile(path), "[System]\r\nWindowWidth=1280\r\nFPS=30\r\n");

    SetUp(); // a fresh start reads what was saved
    Config::load(path);
    EXPECT_EQ(read("WindowWidth"), 1280);
    EXPECT_EQ(read("FPS"), 30);
    EXPECT_EQ(read("VSync"), 1);
}

TEST_F(ConfigStore, ValuesOutsideTheListOrNotNumbersReadAsDefault) {
    std::ofstream(path) << "[System]\nWindowWidth=1000\nFPS=45\nVSync=\nWindowMode=two\n";
    Config::load(path);
    EXPECT_EQ(read("WindowWidth"), 1920);
    EXPECT_EQ(read("FPS"), 60);
    EXPECT_EQ(read("VSync"), 1);      // empty text
    EXPECT_EQ(read("WindowMode"), 0); // not a number

    // Leading blanks, a plus sign and trailing text are accepted, so "2x" reads as 2. 99999999999
    // does not fit 32 bits, and "x2" and "+-1" do not start with a number, so these fall back to
    // the default 0.
    struct Case {
        const char* text;
        std::int32_t expected;
    } cases[] = {{"2", 2},  {" 2", 2},          {"+2", 2}, {"2x", 2},
                 {"-0", 0}, {"99999999999", 0}, {"x2", 0}, {"+-1", 0}};
    for (const Case& c : cases) {
        Config::setByHash(Xellib::hashName("System"), Xellib::hashName("WindowMode"), c.text);
        EXPECT_EQ(read("WindowMode"), c.expected) << c.text;
    }

    // This is the text the file already holds, yet the save still replaces it with 0. The file
    // also keeps its \n endings and key order.
    Config::setByHash(Xellib::hashName("System"), Xellib::hashName("WindowMode"), "two");
    Config::set("System", "VSync", 0);
    EXPECT_TRUE(Config::save(path));
    // Damaged texts are replaced by the values they read as; a set value is written as set.
    EXPECT_EQ(readFile(path), "[System]\nWindowWidth=1920\nFPS=60\nVSync=0\nWindowMode=0\n");
}

TEST_F(ConfigStore, ASaveIsTheNewReferenceAndAFailedOneIsTriedAgain) {
    Config::load(path);
    Config::set("System", "FPS", 30);
    EXPECT_TRUE(Config::save(path));
    Config::set("System", "FPS", 60); // back to what was first loaded: still a change of the file
    EXPECT_TRUE(Config::save(path));
    // If changes were still measured against the first load, 60 would look unchanged and the file
    // would keep FPS=30.
    EXPECT_EQ(readFile(path), "[System]\r\nFPS=60\r\n");

    // A folder that is not there cannot take the file: false, and the next save writes the key.
    const std::string lost = (std::filesystem::current_path() / "missing" / "Config.ini").string();
    Config::set("System", "VSync", 0);
    EXPECT_FALSE(Config::save(lost));
    EXPECT_FALSE(std::filesystem::exists(lost));
    EXPECT_TRUE(Config::save(path));
    EXPECT_EQ(readFile(path), "[System]\r\nFPS=60\r\nVSync=0\r\n");
}

TEST_F(ConfigStore, UndeclaredKeysAnswerFalseAndNeverReachTheFile) {
    std::int32_t value = 77;
    // Section and key must both match a declaration, and a failed get leaves the caller's value
    // alone.
    EXPECT_FALSE(Config::get("System", "SndVolMaster", value));
    EXPECT_FALSE(Config::get("Sound", "VSync", value));
    EXPECT_EQ(value, 77);
    Config::set("System", "SndVolMaster", 5);
    // A real change makes the save write a file; without one the search below would pass on empty
    // text.
    Config::set("System", "VSync", 0);
    Config::save(path);
    EXPECT_EQ(readFile(path).find("SndVolMaster"), std::string::npos);

    Config::declare("System", "WindowMode", 2, {5}); // the first declaration stays
    EXPECT_EQ(read("WindowMode"), 0);
}

TEST_F(ConfigStore, ReadsAndSetsFromTwoThreads) {
    std::thread writer([] {
        for (int i = 0; i < 2000; ++i)
            Config::set("System", "WindowWidth", i % 2 ? 1280 : 1920);
    });
    for (int i = 0; i < 2000; ++i) {
        // The default is 1920 too, so a read before the writer's first set still passes.
        const std::int32_t width = read("WindowWidth");
        ASSERT_TRUE(width == 1280 || width == 1920);
    }
    writer.join();
}

TEST(ReadIniInt, ReadsOneIntegerOrTheDefault) {
    TestSupport::TempDir dir(true);
    std::ofstream("Default.ini") << "[System]\nInput=1\nBroken=abc\n";
    // In the last case neither the text nor the default is a number, so the value keeps its
    // earlier -7.
    struct Case {
        const char* key;
        const char* def;
        std::int32_t expected;
    } cases[] = {{"Input", "0", 1}, {"Missing", "0", 0}, {"Broken", "0", 0}, {"Broken", "x", -7}};
    for (const Case& c : cases) {
        std::int32_t value = -7;
        Xellib::readIniInt("System", c.key, c.def, value, "\\Default.ini");
        EXPECT_EQ(value, c.expected) << c.key;
    }
}

} // namespace
