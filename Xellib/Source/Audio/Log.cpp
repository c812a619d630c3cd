#include "Xellib/Source/Audio/Log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace perid {
namespace {

log_console g_console;
std::mutex g_writeMutex;

void writeLine(std::string_view text) {
    std::lock_guard lock(g_writeMutex);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string prefixed(const char* prefix, std::string_view text) {
    std::string line(prefix);
    line.append(text);
    return line;
}

} // namespace

void log_console::message(std::string_view text) {
    writeLine(text);
}
void log_console::warning(std::string_view text) {
    writeLine(text);
}
void log_console::error(std::string_view text) {
    writeLine(text);
}

void message(std::string_view text) {
    if (g_console.enabled(text)) {
        g_console.message(prefixed("[perid message] : ", text));
    }
}

void warning(std::string_view text) {
    if (g_console.enabled(text)) {
        g_console.warning(prefixed("[perid warning] : ", text));
    }
}

void error(std::string_view text) {
    if (g_console.enabled(text)) {
        g_console.error(prefixed("[perid error] : ", text));
    }
}

} // namespace perid
