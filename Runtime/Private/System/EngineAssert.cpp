#include "Runtime/Private/System/EngineAssert.h"

#include <atomic>
#include <cstdio>

namespace XelEngine {

namespace {

void defaultReport(const char* expression, const char* path, int line) {
    std::fprintf(stderr, "%s(%d): assertion failed: %s\n", path, line, expression);
}

std::atomic<AssertReportHandler> g_reportHandler{&defaultReport};

} // namespace

void assertReport(const char* expression, const char* path, int line) {
    g_reportHandler.load()(expression, path, line);
}

AssertReportHandler setAssertReportHandler(AssertReportHandler handler) {
    return g_reportHandler.exchange(handler != nullptr ? handler : &defaultReport);
}

} // namespace XelEngine
