#include "Xellib/Source/DevTool/DebugScreenLog.h"

#include "Platform/D3D11/D3D11.h"
#include "SampleGame/Writers/FontBinaryWriter.h"
#include "tests/support/FontSets.h"
#include "tests/support/GraphicsDevice.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::int64_t kMillisecond = 10000;
std::atomic<std::int64_t> gLogNow{0};
std::int64_t logFakeTicks() {
    return gLogNow.load();
}

class DebugScreenLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLogNow = 1000 * kMillisecond;
        TestSupport::registerFontShaders();
        // Base size 54: the log's 27-pixel lines draw it at half size.
        ASSERT_TRUE(_fonts.add(
            "Dummy", TestSupport::FontBinaryWriter().sizes(54, 54, 60).glyphs(kCharacters, 20).build()));
        _log.setFontSetName("Dummy");
    }

    // The texts drawn since the last call, one per draw.
    std::vector<std::string> drawnTexts() {
        std::vector<std::string> texts = TestSupport::drawnTexts(_gpu.context());
        _gpu.context()->clearRecords();
        return texts;
    }

    static constexpr const char* kCharacters = "abcdefghijklmnopqrstuvwxyz0123456789 ";
    TestSupport::TempDir _dir{true};
    TestSupport::GraphicsDevice _gpu;
    TestSupport::FontSets _fonts;
    Xellib::DebugScreenLog _log{logFakeTicks};
};

TEST_F(DebugScreenLogTest, KeepsTheLastFortyLinesInOrder) {
    for (int i = 0; i <= 40; ++i) {
        _log.push(tsd::string(("line " + std::to_string(i)).c_str()));
    }
    _log.draw();
    const auto draws = TestSupport::fontDraws(_gpu.context());
    ASSERT_EQ(draws.size(), 40u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(draws[i].text, "line " + std::to_string(i + 1));
        EXPECT_FLOAT_EQ(draws[i].y[0], 27.0f * static_cast<float>(i));
    }
    // 27 / base size 54: the second glyph starts half an advance of 20 further on.
    EXPECT_FLOAT_EQ(draws[0].x[1] - draws[0].x[0], 10.0f);
}

TEST_F(DebugScreenLogTest, LinesExpireOldestFirstAfterThreeAndAHalfSeconds) {
    const std::int64_t start = gLogNow;
    _log.push("old");
    gLogNow = start + 2000 * kMillisecond;
    _log.push("young");

    gLogNow = start + 3499 * kMillisecond;
    _log.draw();
    EXPECT_EQ(drawnTexts(), (std::vector<std::string>{"old", "young"}));
    // The draw that reaches 3.5 s still shows the line, then drops it.
    gLogNow = start + 3500 * kMillisecond;
    _log.draw();
    EXPECT_EQ(drawnTexts(), (std::vector<std::string>{"old", "young"}));
    gLogNow = start + 3501 * kMillisecond;
    _log.draw();
    EXPECT_EQ(drawnTexts(), (std::vector<std::string>{"young"}));
    EXPECT_FALSE(_log.isEmpty());

    gLogNow = start + 5500 * kMillisecond;
    _log.draw();
    _log.draw();
    EXPECT_EQ(drawnTexts(), (std::vector<std::string>{"young"}));
    EXPECT_TRUE(_log.isEmpty());

    // After emptying, the ring starts again where it stopped.
    _log.push("again");
    _log.draw();
    EXPECT_EQ(drawnTexts(), (std::vector<std::string>{"again"}));
}

TEST_F(DebugScreenLogTest, WithoutItsFontSetNothingIsDrawnOrAged) {
    _log.setFontSetName("Missing");
    _log.push("kept");
    gLogNow += 10000 * kMillisecond;
    _log.draw();
    EXPECT_TRUE(drawnTexts().empty());
    _log.setFontSetName("Dummy");
    _log.draw();
    EXPECT_EQ(drawnTexts(), (std::vector<std::string>{"kept"}));
    EXPECT_TRUE(_log.isEmpty());
}

TEST_F(DebugScreenLogTest, OverlongLinesAreCut) {
    const std::string longText(400, 'x');
    _log.push(tsd::string(longText.c_str()));
    _log.draw();
    // One line, drawn in batches of at most 57 glyphs.
    std::string drawn;
    for (const std::string& batch : drawnTexts()) {
        drawn += batch;
    }
    EXPECT_EQ(drawn, std::string(283, 'x'));
}

TEST_F(DebugScreenLogTest, PushesFromWorkersWhileTheMainThreadDraws) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        workers.emplace_back([this, &stop, t] {
            const tsd::string text(("worker " + std::to_string(t)).c_str());
            while (!stop) {
                _log.push(text);
            }
        });
    }
    for (int frame = 0; frame < 200; ++frame) {
        gLogNow += 20 * kMillisecond;
        _log.draw();
    }
    stop = true;
    for (std::thread& worker : workers) {
        worker.join();
    }
    for (const std::string& text : drawnTexts()) {
        EXPECT_EQ(text.rfind("worker ", 0), 0u) << text;
    }
}

TEST(DebugPrint, ReachesBothLogsOnceTheScreenLogExists) {
    Xellib::DebugLog& text = Xellib::DebugLog::getInstance();
    const std::uint32_t saved = text.channels();
    text.setChannels(Xellib::DebugLog::kChannelDebug);
    ::testing::internal::CaptureStdout();
    const bool existedBefore = Xellib::DebugScreenLog::getInstance() != nullptr;
    Xellib::debugPrint("before");
    Xellib::DebugScreenLog* screen = Xellib::DebugScreenLog::create();
    EXPECT_EQ(Xellib::DebugScreenLog::create(), screen);
    Xellib::debugPrint("after");
    const std::string written = ::testing::internal::GetCapturedStdout();
    text.setChannels(saved);

    if (!existedBefore) {
        EXPECT_EQ(written.find("before"), std::string::npos);
    }
    EXPECT_NE(written.find(" : after\n"), std::string::npos);
    EXPECT_FALSE(screen->isEmpty());
}

} // namespace
