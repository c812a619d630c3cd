#include "Xellib/Source/System/DebugPrintf.h"

#include "Xellib/Source/DevTool/DebugLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

int DebugPrintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int result = std::vprintf(format, arguments);
    va_end(arguments);
    return result;
}

void ErrorPrintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string line(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) {
        std::vsnprintf(line.data(), line.size() + 1, format, arguments);
    }
    va_end(arguments);
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    Xellib::DebugLog::getInstance().printError(tsd::string(line.c_str()));
}
