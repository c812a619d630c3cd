/*
 * Routes failed assertions to one replaceable, process-wide handler, held atomically.
 */
#include "Xellib/Source/System/Assert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace Xellib {

namespace {

void defaultHandler(const char* condition, const char* message, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, condition, message);
    std::abort();
}

std::atomic<AssertHandler> g_handler{&defaultHandler};

} // namespace

AssertHandler setAssertHandler(AssertHandler handler) {
    // Null restores the default, so the stored handler is never null.
    return g_handler.exchange(handler != nullptr ? handler : &defaultHandler);
}

void assertFailed(const char* condition, const char* message, const char* file, int line) {
    // If the handler returns, the caller carries on past the failed assertion.
    g_handler.load()(condition, message, file, line);
}

} // namespace Xellib
