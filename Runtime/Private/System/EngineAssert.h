#pragma once

namespace XelEngine {

// The runtime's assertion report: names the failed expression, a source path under "Runtime\Private"
// and a line. Unlike XEL_ASSERT it reports and returns, and the engine goes on. Any thread.
using AssertReportHandler = void (*)(const char* expression, const char* path, int line);

void assertReport(const char* expression, const char* path, int line);
// Tests install a recorder; null restores the default, which writes the report to standard error.
// Returns the previous handler.
AssertReportHandler setAssertReportHandler(AssertReportHandler handler);

} // namespace XelEngine
