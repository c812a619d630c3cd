#include "Xellib/Source/Audio/Log.h"

#include "Xellib/Source/System/Singleton.h"

#include <cstdio>
#include <mutex>
#include <set>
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

struct SaidTexts {
    std::mutex mutex;
    std::set<std::string, std::less<>> texts;
};

bool firstSaying(std::string_view text) {
    SaidTexts& said = Xellib::Singleton<SaidTexts>::instance();
    std::lock_guard lock(said.mutex);
    return said.texts.emplace(text).second;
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

void warningOnce(std::string_view text) {
    if (firstSaying(text)) {
        warning(text);
    }
}

void errorOnce(std::string_view text) {
    if (firstSaying(text)) {
        error(text);
    }
}

} // namespace perid
