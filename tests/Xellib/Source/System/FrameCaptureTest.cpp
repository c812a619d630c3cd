#include "Xellib/Source/System/FrameCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace {

using Xellib::FrameRange;

TEST(FrameCapture, FrameListsOfNumbersAndRanges) {
    const auto ranges = Xellib::parseFrameList("1,5,100-110,7-7");
    ASSERT_EQ(ranges.size(), 4u);
    for (const auto& [frame, listed] : std::vector<std::pair<int, bool>>{{1, true},
                                                                         {2, false},
                                                                         {5, true},
                                                                         {99, false},
                                                                         {100, true},
                                                                         {110, true},
                                                                         {111, false},
                                                                         {7, true}}) {
        EXPECT_EQ(Xellib::frameListed(ranges, frame), listed) << frame;
    }
    for (const char* bad : {"", "1,,2", "a", "5-", "-5", "10-2", "1 2", "3-4-5", "9999999999"}) {
        EXPECT_THROW(Xellib::parseFrameList(bad), std::invalid_argument) << bad;
    }
}

TEST(FrameCapture, MappedRowsBecomeAnOpaquePngOfTheScreen) {
    TestSupport::TempDir dir{true};
    // Two texels a row, rows 12 bytes apart (4 bytes of padding), BGRA with a transparent alpha.
    const std::vector<std::uint8_t> mapped = {1, 2, 3, 0,  4,  5,  6,  9,  0xEE, 0xEE, 0xEE, 0xEE,
                                              7, 8, 9, 10, 11, 12, 13, 14, 0xEE, 0xEE, 0xEE, 0xEE};
    const std::vector<std::uint8_t> rgba = Xellib::tightOpaqueRgba(mapped.data(), 2, 2, 12, true);
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 13, 12, 11, 255}));
    EXPECT_EQ(Xellib::tightOpaqueRgba(mapped.data(), 1, 1, 12, false),
              (std::vector<std::uint8_t>{1, 2, 3, 255}));

    const std::filesystem::path path = Xellib::capturePath(42);
    EXPECT_EQ(path, "capture-000042.png");
    ASSERT_TRUE(Xellib::writePng(path, rgba, 2, 2));
    int w = 0, h = 0, n = 0;
    unsigned char* read = stbi_load(path.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(read, read + 16), rgba);
    stbi_image_free(read);
    EXPECT_FALSE(Xellib::writePng(path, rgba, 3, 2)) << "size and pixels disagree";
    EXPECT_FALSE(Xellib::writePng("no-such-folder/x.png", rgba, 2, 2));
}

TEST(FrameCapture, TheLinuxProgramSaysOnceThatItCannotCaptureAndSavesNothing) {
    TestSupport::TempDir dir{true};
    ::setenv("SABRELUNE_CAPTURE", "1-3", 1);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        Xellib::captureBeforePresent(nullptr);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    ::unsetenv("SABRELUNE_CAPTURE");
    EXPECT_EQ(said, "sabrelune: SABRELUNE_CAPTURE is set, but this program cannot capture frames: its device "
                    "keeps no pictures (the Windows program can)\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

} // namespace
