#include "Platform/Sound/MovieKit.h"

#include "Platform/Sound/Testing.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

void writeMovie(const char* path, std::uint32_t width, std::uint32_t height, std::uint32_t frames,
                float fps) {
    std::string bytes = "MOVIEKIT";
    for (const std::uint32_t value : {width, height, frames}) {
        bytes.append(reinterpret_cast<const char*>(&value), 4);
    }
    bytes.append(reinterpret_cast<const char*>(&fps), 4);
    std::ofstream(path, std::ios::binary) << bytes;
}

// A player of the file, started and played one step.
MovieKit::Player* playOneStep(const char* path) {
    MovieKit::Player* player = MovieKit::createPlayer();
    MovieKit::setFile(player, path);
    MovieKit::start(player);
    MovieKit::executeMain();
    MovieKit::executeMain();
    MovieKit::syncMasterTimer();
    return player;
}

class MovieKitFrames : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(MovieKit::initialize({.maxDecoderHandles = 1})); }
    void TearDown() override { MovieKit::finalize(); }
    TestSupport::TempDir dir{true};
};

// A damaged header (a frame count past what an int holds, a rate that puts the due frame there) gives a
// due frame the player can hold, never a negative or cut one.
TEST_F(MovieKitFrames, TheDueFrameOfAHugeHeaderStaysInRange) {
    writeMovie("huge.mov", 2, 2, 0xFFFFFFFFu, 2.0e11f);
    MovieKit::Player* player = playOneStep("huge.mov");
    ASSERT_EQ(MovieKit::getStatus(player), MovieKit::Playing);
    MovieKit::FrameInfo frame;
    ASSERT_TRUE(MovieKit::getFrameOnTime(player, &frame));
    EXPECT_EQ(frame.frameNumber, std::numeric_limits<std::int32_t>::max());
    MovieKit::destroyPlayer(player);
}

// A pitch that is no multiple of 4 writes whole pixels only, and nothing past the buffer's size.
TEST_F(MovieKitFrames, ACopyAtAnOddPitchStaysInsideTheBuffer) {
    writeMovie("small.mov", 3, 2, 10, 30.0f);
    MovieKit::Player* player = playOneStep("small.mov");
    MovieKit::FrameInfo frame;
    ASSERT_TRUE(MovieKit::getFrameOnTime(player, &frame));
    constexpr std::uint32_t kPitch = 10;
    constexpr std::uint32_t kSize = kPitch * 2;
    std::vector<std::uint8_t> buffer(kSize + 4, 0xAB);
    MovieKit::copyFrameToArgb32(player, frame, buffer.data(), kPitch, kSize);
    for (std::uint32_t i = kSize; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], 0xAB) << "byte " << i << " past the buffer";
    }
    std::uint32_t second = 0;
    std::memcpy(&second, buffer.data() + kPitch + 4, 4);
    EXPECT_EQ(second, MovieKit::Testing::pixelOf(frame.frameNumber, 1, 1)) << "the rows are written";
    EXPECT_EQ(buffer[kPitch + 8], 0xAB) << "a pixel cut by the pitch is left alone";
    MovieKit::destroyPlayer(player);
}

} // namespace
