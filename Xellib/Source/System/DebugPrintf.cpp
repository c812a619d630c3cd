#include "Xellib/Source/System/DebugPrintf.h"

#include <cstdarg>
#include <cstdio>

int DebugPrintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int result = std::vprintf(format, arguments);
    va_end(arguments);
    return result;
}
