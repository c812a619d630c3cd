#include "Platform/Windows/Profile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ReplaceFile.h"
#include "Platform/Windows/Path.h"

namespace {

std::mutex profileMutex;

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

struct IniFile {
    std::vector<std::string> lines; // without line ends
    std::string lineEnd = "\r\n";
    bool lastLineEnded = true;
};

bool readIni(const std::string& path, IniFile& ini) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::size_t start = 0;
    bool sawEnd = false;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            ini.lines.push_back(text.substr(start));
            ini.lastLineEnded = false;
            break;
        }
        std::string line = text.substr(start, end - start);
        const bool crlf = !line.empty() && line.back() == '\r';
        if (crlf)
            line.pop_back();
        if (!sawEnd)
            ini.lineEnd = crlf ? "\r\n" : "\n";
        sawEnd = true;
        ini.lines.push_back(std::move(line));
        start = end + 1;
    }
    if (!ini.lastLineEnded && !ini.lines.empty() && !ini.lines.back().empty() &&
        ini.lines.back().back() == '\r')
        ini.lines.back().pop_back();
    return true;
}

// Section name of a "[name]" line, or nullopt for other lines.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const std::size_t close = line.find(']');
    return trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

// Key of a "key=value" line (comments and other lines have none).
std::optional<std::string_view> keyName(std::string_view line) {
    const std::string_view t = trim(line);
    if (t.empty() || t.front() == ';')
        return std::nullopt;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return trim(line.substr(0, eq));
}

struct Range {
    std::size_t header; // index of the section line
    std::size_t end;    // one past its last line
};

std::optional<Range> findSection(const IniFile& ini, std::string_view name) {
    for (std::size_t i = 0; i < ini.lines.size(); ++i) {
        const auto found = sectionName(ini.lines[i]);
        if (!found || !equalsIgnoreCase(*found, name))
            continue;
        std::size_t end = i + 1;
        while (end < ini.lines.size() && !sectionName(ini.lines[end]))
            ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> findKey(const IniFile& ini, const Range& section, std::string_view key) {
    for (std::size_t i = section.header + 1; i < section.end; ++i) {
        const auto found = keyName(ini.lines[i]);
        if (found && equalsIgnoreCase(*found, key))
            return i;
    }
    return std::nullopt;
}

std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The whole file in one replacement, so a failed write or a kill loses nothing.
bool writeIni(const std::string& path, const IniFile& ini) {
    return Platform::replaceFile(path, [&](std::FILE* out) {
        for (const std::string& line : ini.lines) {
            // Written by length: a value holding a NUL byte keeps the rest of its line.
            if (std::fwrite(line.data(), 1, line.size(), out) != line.size() ||
                std::fwrite(ini.lineEnd.data(), 1, ini.lineEnd.size(), out) != ini.lineEnd.size())
                return false;
        }
        return true;
    });
}

// One write of WritePrivateProfileStringA applied to the lines (a null key removes the section, a null
// value the key); false when it changes nothing.
bool applyWrite(IniFile& ini, const char* appName, const char* keyName, const char* value) {
    const auto section = findSection(ini, appName);
    auto& lines = ini.lines;

    if (!keyName) {
        if (!section)
            return false;
        lines.erase(lines.begin() + section->header, lines.begin() + section->end);
        return true;
    }

    const std::string entry = std::string(keyName) + "=" + (value ? value : "");
    if (!section) {
        if (!value)
            return false;
        lines.push_back("[" + std::string(appName) + "]");
        lines.push_back(entry);
        return true;
    }

    if (const auto line = findKey(ini, *section, keyName)) {
        if (value)
            lines[*line] = entry;
        else
            lines.erase(lines.begin() + *line);
        return true;
    }
    if (!value)
        return false;
    // After the section's last entry, before any blank lines that separate it from the next one.
    std::size_t at = section->end;
    while (at > section->header + 1 && trim(lines[at - 1]).empty())
        --at;
    lines.insert(lines.begin() + at, entry);
    return true;
}

} // namespace

DWORD GetPrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR defaultText, LPSTR returned, DWORD size,
                               LPCSTR fileName) {
    if (!returned || size == 0)
        return 0;
    returned[0] = '\0';
    if (!appName || !keyName || !fileName)
        return 0;

    std::string value;
    bool found = false;
    if (const auto path = Platform::Windows::toNativePath(fileName)) {
        std::lock_guard lock(profileMutex);
        IniFile ini;
        if (readIni(*path, ini)) {
            if (const auto section = findSection(ini, appName)) {
                if (const auto line = findKey(ini, *section, keyName)) {
                    const std::string& text = ini.lines[*line];
                    value = unquote(trim(std::string_view(text).substr(text.find('=') + 1)));
                    found = true;
                }
            }
        }
    }
    if (!found) {
        std::string_view fallback = defaultText ? defaultText : "";
        while (!fallback.empty() && (fallback.back() == ' ' || fallback.back() == '\t'))
            fallback.remove_suffix(1);
        value = fallback;
    }
    const std::size_t copied = std::min<std::size_t>(value.size(), size - 1);
    std::memcpy(returned, value.data(), copied);
    returned[copied] = '\0';
    return static_cast<DWORD>(copied);
}

BOOL WritePrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR value, LPCSTR fileName) {
    if (!appName)
        return FALSE;
    return Platform::Windows::writeProfileStrings(fileName, {{appName, keyName, value}}) ? TRUE : FALSE;
}

namespace Platform::Windows {

bool writeProfileStrings(const char* fileName, const std::vector<ProfileWrite>& writes) {
    if (!fileName)
        return false;
    const auto path = toNativePath(fileName);
    if (!path)
        return false;
    std::lock_guard lock(profileMutex);
    IniFile ini;
    readIni(*path, ini);
    bool changed = false;
    for (const ProfileWrite& write : writes) {
        if (write.section == nullptr)
            return false;
        changed = applyWrite(ini, write.section, write.key, write.value) || changed;
    }
    return !changed || writeIni(*path, ini);
}

} // namespace Platform::Windows
