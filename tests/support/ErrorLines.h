#pragma once

#include "Xellib/Source/DevTool/DebugLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace TestSupport {

// What the body wrote on the standard output with the log's error channel on (as the program has it,
// on the standard output in the tests); the channels are as before afterwards.
template <typename Body> std::string errorLinesOf(Body&& body) {
    Xellib::DebugLog& log = Xellib::DebugLog::getInstance();
    const std::uint32_t channels = log.channels();
    log.setChannels(channels | Xellib::DebugLog::kChannelError);
    ::testing::internal::CaptureStdout();
    body();
    std::fflush(stdout);
    std::string lines = ::testing::internal::GetCapturedStdout();
    log.setChannels(channels);
    return lines;
}

// The same in two steps, for a capture over several statements.
inline std::uint32_t& channelsBeforeCapture() {
    static std::uint32_t channels = 0;
    return channels;
}
inline void captureErrorLines() {
    Xellib::DebugLog& log = Xellib::DebugLog::getInstance();
    channelsBeforeCapture() = log.channels();
    log.setChannels(channelsBeforeCapture() | Xellib::DebugLog::kChannelError);
    ::testing::internal::CaptureStdout();
}
inline std::string capturedErrorLines() {
    std::fflush(stdout);
    std::string lines = ::testing::internal::GetCapturedStdout();
    Xellib::DebugLog::getInstance().setChannels(channelsBeforeCapture());
    return lines;
}

} // namespace TestSupport
