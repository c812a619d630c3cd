#include "Xellib/Source/DevTool/DebugScreenLog.h"

#include "Xellib/Source/Font/DrawContext.h"
#include "Xellib/Source/Font/FontSet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::int64_t kMillisecond = 10000;
std::atomic<std::int64_t> gNow{0};
std::int64_t fakeTicks() {
    return gNow.load();
}

std::vector<std::string> drawnTexts() {
    std::vector<std::string> texts;
    for (const auto& draw : Xellib::Font::DrawContext::takeDrawnTexts()) {
        texts.push_back(draw.text);
    }
    return texts;
}

class DebugScreenLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        gNow = 1000 * kMillisecond;
        Xellib::Font::addLoadedFontSet("Dummy", 54.0f);
        _log.setFontSetName("Dummy");
        Xellib::Font::DrawContext::takeDrawnTexts();
    }
    void TearDown() override {
        Xellib::Font::removeLoadedFontSet("Dummy");
        Xellib::Font::DrawContext::takeDrawnTexts();
    }

    Xellib::DebugScreenLog _log{fakeTicks};
};

TEST_F(DebugScreenLogTest, KeepsTheLastFortyLinesInOrder) {
    for (int i = 0; i <= 40; ++i) {
        _log.push(tsd::string(("line " + std::to_string(i)).c_str()));
    }
    _log.draw();
    const auto draws = Xellib::Font::DrawContext::takeDrawnTexts();
    ASSERT_EQ(draws.size(), 40u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(draws[i].text, "line " + std::to_string(i + 1));
        EXPECT_FLOAT_EQ(draws[i].param.position[1], 27.0f * static_cast<float>(i));
    }
    // 27 / pixel size 54, opaque white in both colours.
    EXPECT_FLOAT_EQ(draws[0].param.scale[0], 0.5f);
    EXPECT_FLOAT_EQ(draws[0].param.scale[1], 0.5f);
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(draws[0].param.color[c], 1.0f);
        EXPECT_FLOAT_EQ(draws[0].param.secondColor[c], 1.0f);
    }
}

TEST_F(DebugScreenLogTest, LinesExpireOldestFirstAfterThreeAndAHalfSeconds) {
    const std::int64_t start = gNow;
    _log.push("old");
    gNow = start + 2000 * kMillisecond;
    _log.push("young");

    gNow = start + 3499 * kMillisecond;
    _log.draw();
    EXPECT_EQ(drawnTexts(), (std::vector<std::string>{"old", "young"}));
    // The draw that reaches 3.5 s still shows the line, then drops it.
    gNow = start + 3500 * kMillisecond;
    _log.draw();
    EXPECT_EQ(drawnTexts(), (std::vector<std::string>{"old", "young"}));
    gNow = start + 3501 * kMillisecond;
    _log.draw();
    EXPECT_EQ(drawnTexts(), (std::vector<std::string>{"young"}));
    EXPECT_FALSE(_log.isEmpty());

    gNow = start + 5500 * kMillisecond;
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
    gNow += 10000 * kMillisecond;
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
    EXPECT_EQ(drawnTexts(), (std::vector<std::string>{std::string(283, 'x')}));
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
        gNow += 20 * kMillisecond;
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
