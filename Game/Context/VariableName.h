#pragma once

#include <cstdarg>
#include <cstdio>

// A variable name built from a pattern ("OpenChapter%02d", "ResultChapterRank%02d_%d") on the stack, for
// the accessors that name variables by number. Any thread.
struct VariableName {
    char text[64];
};

inline VariableName FormatVariableName(const char* pattern, ...) {
    VariableName name;
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(name.text, sizeof name.text, pattern, args);
    va_end(args);
    return name;
}
