#include "Xellib/Source/DevTool/DebugLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::int64_t kSecond = 10000000;
std::atomic<std::int64_t> gNow{0};
std::int64_t fakeTicks() {
    return gNow.load();
}

// The text after a "hhh:mm:ss : " prefix, or nothing when the line lacks one.
std::string afterPrefix(const std::string& line) {
    const std::size_t mark = line.find(" : ");
    if (mark == std::string::npos || mark < 9) {
        return {};
    }
    for (std::size_t i = 0; i < mark; ++i) {
        const bool colon = i == mark - 3 || i == mark - 6;
        if (colon ? line[i] != ':' : !std::isdigit(static_cast<unsigned char>(line[i]))) {
            return {};
        }
    }
    return line.substr(mark + 3);
}

TEST(DebugLog, LinesStartWithTheElapsedTime) {
    struct Case {
        std::int64_t elapsed;
        const char* prefix;
    };
    const Case cases[] = {
        {0, "000:00:00 : "},
        {65 * kSecond + kSecond / 2, "000:01:05 : "},
        {(3 * 3600 + 2 * 60 + 1) * kSecond, "003:02:01 : "},
        {100 * 3600 * kSecond, "100:00:00 : "},
        {(1000 * 3600 + 59 * 60 + 59) * kSecond, "1000:59:59 : "},
    };
    for (const Case& c : cases) {
        gNow = 5 * kSecond;
        std::ostringstream out;
        Xellib::DebugLog log(out, fakeTicks);
        log.setChannels(Xellib::DebugLog::kChannelDebug);
        gNow = 5 * kSecond + c.elapsed;
        log.print("text");
        EXPECT_EQ(out.str(), std::string(c.prefix) + "text\n");
    }
}

TEST(DebugLog, EachCallWritesOnlyOnItsOwnChannel) {
    using Print = void (Xellib::DebugLog::*)(const tsd::string&);
    struct Case {
        Print print;
        std::uint32_t channel;
    };
    const Case cases[] = {
        {&Xellib::DebugLog::printPerformance, 0x1},
        {&Xellib::DebugLog::printInfo, 0x2},
        {&Xellib::DebugLog::printError, 0x4},
        {&Xellib::DebugLog::print, 0x8},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        Xellib::DebugLog log(out, fakeTicks);
        EXPECT_EQ(log.channels(), 0u);
        (log.*c.print)("off");
        log.setChannels(0xF & ~c.channel);
        (log.*c.print)("still off");
        EXPECT_EQ(out.str(), "") << c.channel;
        log.setChannels(c.channel);
        (log.*c.print)("on");
        EXPECT_NE(out.str().find("on\n"), std::string::npos) << c.channel;
    }
}

TEST(DebugLog, LinesFromTwoThreadsDoNotInterleave) {
    std::ostringstream out;
    Xellib::DebugLog log(out, fakeTicks);
    log.setChannels(0xF);
    constexpr int kLines = 300;
    auto writer = [&log](const char* text) {
        const tsd::string line(text);
        for (int i = 0; i < kLines; ++i) {
            log.printInfo(line);
        }
    };
    std::thread first(writer, "first thread writes this whole line");
    std::thread second(writer, "second thread writes another whole line");
    first.join();
    second.join();

    std::istringstream lines(out.str());
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        const std::string text = afterPrefix(line);
        EXPECT_TRUE(text == "first thread writes this whole line" ||
                    text == "second thread writes another whole line")
            << line;
    }
    EXPECT_EQ(count, 2 * kLines);
}

TEST(DebugLog, ProcessLogWritesToStandardOutput) {
    Xellib::DebugLog& log = Xellib::DebugLog::getInstance();
    const std::uint32_t saved = log.channels();
    log.setChannels(0);
    ::testing::internal::CaptureStdout();
    Xellib::logMissingParentModel();
    log.setChannels(Xellib::DebugLog::kChannelDebug);
    Xellib::logMissingParentModel();
    const std::string written = ::testing::internal::GetCapturedStdout();
    log.setChannels(saved);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), '\n');
    EXPECT_EQ(written.find('\n'), written.size() - 1) << "one line only";
    EXPECT_EQ(afterPrefix(written.substr(0, written.size() - 1)),
              "In function ParticlePhysics::UpdateCharacter. Missing parent model.");
}

// The program's error output: errors on their own stream, the rest where they were, and a line met
// again within a second left out (another line is not).
TEST(DebugLog, ErrorsSentToTheirStreamComeOutOnceASecondEach) {
    gNow = 0;
    std::ostringstream out;
    std::ostringstream errors;
    Xellib::DebugLog log(out, fakeTicks);
    log.setChannels(Xellib::DebugLog::kChannelInfo);
    log.sendErrorsTo(errors);
    log.printInfo("info");
    log.printError("refused");
    gNow = kSecond / 2;
    log.printError("refused");
    log.printError("taken out");
    gNow = kSecond + kSecond / 4;
    log.printError("refused");
    gNow = kSecond + kSecond / 2;
    log.printError("taken out");
    EXPECT_EQ(out.str(), "000:00:00 : info\n");
    EXPECT_EQ(errors.str(), "000:00:00 : refused\n000:00:00 : taken out\n000:00:01 : refused\n"
                            "000:00:01 : taken out\n");
}

} // namespace
