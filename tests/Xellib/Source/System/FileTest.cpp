/*
 * Checks how Xellib::File turns game paths into native ones, reads whole ranges, and answers
 * whether a path can be opened. The tests that touch the disk work in a temporary folder with
 * paths relative to it. A read reports 0 for success and -1 for failure, not a byte count.
 */
#include "Xellib/Source/System/File.h"

#include "SampleGame/Writers/FilesAdfWriter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

TEST(File, NativePathStaysInsideTheGameFolder) {
    struct Case {
        const char* in;
        std::optional<std::string> out;
    };
    // Backslashes become slashes and a leading separator is dropped. Only a whole ".." component
    // counts as climbing, so "..name" passes. A path with nothing left after the separator has no
    // native form.
    const Case cases[] = {
        {"\\GameData\\Config.ini", "GameData/Config.ini"},
        {"GameData/Sound\\x.acb", "GameData/Sound/x.acb"},
        {"/GameData/a", "GameData/a"},
        {"GameData/..name", "GameData/..name"},
        {"", std::nullopt},
        {"\\", std::nullopt},
        {"..", std::nullopt},
        {"../secret", std::nullopt},
        {"GameData/../../secret", std::nullopt},
        {"GameData\\..\\..\\secret", std::nullopt},
        {"C:\\Windows\\x", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Xellib::File::nativePath(c.in), c.out) << c.in;
    }
}

TEST(File, ReadsFromTheStartEveryTime) {
    TestSupport::TempDir dir(true);
    TestSupport::writeBytes("GameData/data.bin", "abcdef");
    Xellib::File file;
    EXPECT_STREQ(file.className(), "File");
    ASSERT_TRUE(file.open("\\GameData\\data.bin"));
    EXPECT_EQ(file.getSize(), 6u);

    // The buffers are zeroed and one byte longer than the read, which ends the strings. The second
    // read gives "abcdef" and not "def", since no position is carried over.
    char first[4] = {};
    ASSERT_EQ(file.read(first, 3), 0);
    char again[7] = {};
    ASSERT_EQ(file.read(again, 6), 0);
    EXPECT_STREQ(first, "abc");
    EXPECT_STREQ(again, "abcdef");

    // A read is all or nothing: asking for 7 of 6 bytes fails instead of returning a short count.
    char tooMuch[8] = {};
    EXPECT_EQ(file.read(tooMuch, 7), -1);
}

TEST(File, WithoutAFileNothingIsRead) {
    TestSupport::TempDir dir(true);
    std::filesystem::create_directories("GameData/folder");
    char buffer[4];
    for (const char* path : {"GameData/missing.bin", "GameData/folder", "../outside.bin"}) {
        Xellib::File file;
        EXPECT_FALSE(file.open(path)) << path;
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(file.getSize(), 0u);
        EXPECT_EQ(file.read(buffer, 1), -1);
    }
}

// canOpen answers from the inode where it can; it must still agree with what open does.
TEST(File, CanOpenAgreesWithOpen) {
    TestSupport::TempDir dir(true);
    namespace fs = std::filesystem;
    TestSupport::writeBytes("GameData/data.bin", "abc");
    TestSupport::writeBytes("GameData/empty.bin", "");
    TestSupport::writeBytes("GameData/private.bin", "abc");
    fs::permissions("GameData/private.bin", fs::perms::owner_read);
    // Root can read this file despite its mode, so the loop compares the two answers instead of
    // expecting a fixed one.
    TestSupport::writeBytes("GameData/noread.bin", "abc");
    fs::permissions("GameData/noread.bin", fs::perms::owner_write);
    fs::create_directories("GameData/folder");
    // A relative link target is resolved from the link's own folder, so this points to
    // GameData/data.bin.
    fs::create_symlink("data.bin", "GameData/link.bin");
    fs::create_symlink("folder", "GameData/folderlink");
    fs::create_symlink("missing.bin", "GameData/dangling.bin");
    TestSupport::writeBytes("outside.bin", "x");
    for (const char* path :
         {"GameData/data.bin", "GameData/empty.bin", "\\GameData\\data.bin", "GameData/private.bin",
          "GameData/noread.bin", "GameData/folder", "GameData/link.bin", "GameData/folderlink",
          "GameData/dangling.bin", "GameData/missing.bin", "../outside.bin", ""}) {
        Xellib::File file;
        EXPECT_EQ(Xellib::File::canOpen(path), file.open(path)) << path;
    }
    // Agreement alone would also hold if both calls refused everything, so two answers are pinned.
    EXPECT_TRUE(Xellib::File::canOpen("GameData/data.bin"));
    EXPECT_FALSE(Xellib::File::canOpen("GameData/folder"));

    // A pipe is no file to load, and asking must not wait for a writer.
    ASSERT_EQ(::mkfifo("GameData/pipe", 0644), 0);
    // Opening a pipe for reading normally blocks until a writer appears, so a plain open here
    // could hang the test.
    EXPECT_FALSE(Xellib::File::canOpen("GameData/pipe"));
}

} // namespace
