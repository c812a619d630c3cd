#pragma once

#include "Xellib/Source/DevTool/DebugLog.h"

#include <gtest/gtest.h>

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

} // namespace TestSupport
