#pragma once

namespace Xellib {

// Called when a programmer error is detected; the default prints the message and aborts.
using AssertHandler = void (*)(const char* condition, const char* message, const char* file, int line);

// Replaces the handler (tests install one that throws or records); returns the previous one.
AssertHandler setAssertHandler(AssertHandler handler);
void assertFailed(const char* condition, const char* message, const char* file, int line);

} // namespace Xellib

// For conditions that are bugs in the calling code, never for bad data (that throws CorruptImage or logs).
#define XEL_ASSERT(condition, message)                                                                       \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            ::Xellib::assertFailed(#condition, (message), __FILE__, __LINE__);                               \
        }                                                                                                    \
    } while (false)
