#include "Xellib/Source/System/Config.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ReplaceFile.h"
#include "Platform/Windows/Profile.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib::Config {
namespace {

struct NamedText {
    std::string text;
    std::uint32_t hash = 0;

    NamedText() = default;
    explicit NamedText(std::string_view t) : text(t), hash(hashName(t)) {}
};

struct Key {
    std::int32_t type = 0; // 0 = integer, the only kind declared
    NamedText name;
    NamedText defaultText;
    std::vector<NamedText> allowed;
    NamedText loaded;
    NamedText current;
};

struct Section {
    NamedText name;
    std::vector<Key> keys;
};

// Texts are set on the Update thread and read on the main thread.
std::mutex storeMutex;
std::vector<Section> sections;

const SingletonResetRegistration g_resetConfig(&resetForTesting);

#ifdef _WIN32
// The profile calls look for a bare or relative name in the Windows folder: they are given full paths.
std::string profilePath(const char* path) {
    char full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    return length > 0 && length < sizeof full ? std::string(full, length) : std::string(path);
}

struct ProfileWrite {
    const char* section = nullptr;
    const char* key = nullptr;
    const char* value = nullptr;
};

// Every write goes to a copy beside the file, whose bytes then replace the file in one step.
bool writeProfileStrings(const char* fileName, const std::vector<ProfileWrite>& writes) {
    const std::string file = profilePath(fileName);
    const std::string edit = file + ".edit";
    if (!CopyFileA(file.c_str(), edit.c_str(), FALSE) && GetLastError() != ERROR_FILE_NOT_FOUND)
        return false;
    bool ok = true;
    for (const ProfileWrite& write : writes)
        ok = ok && WritePrivateProfileStringA(write.section, write.key, write.value, edit.c_str());
    ok = ok && Platform::replaceFile(file, [&](std::FILE* stream) {
             std::FILE* edited = std::fopen(edit.c_str(), "rb");
             if (edited == nullptr)
                 return false;
             char buffer[4096];
             bool copied = true;
             std::size_t got = 0;
             while (copied && (got = std::fread(buffer, 1, sizeof buffer, edited)) > 0)
                 copied = std::fwrite(buffer, 1, got, stream) == got;
             copied = copied && !std::ferror(edited);
             std::fclose(edited);
             return copied;
         });
    DeleteFileA(edit.c_str());
    return ok;
}
#else
using Platform::Windows::ProfileWrite;
using Platform::Windows::writeProfileStrings;

std::string profilePath(const char* path) {
    return path;
}
#endif

// Decimal text as the settings store reads it; nullopt when it is not a 32-bit number.
std::optional<std::int32_t> parseInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    text.remove_prefix(i);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{})
        return std::nullopt;
    return value;
}

Key* findKey(std::uint32_t sectionHash, std::uint32_t keyHash) {
    for (Section& section : sections) {
        if (section.name.hash != sectionHash)
            continue;
        for (Key& key : section.keys)
            if (key.name.hash == keyHash)
                return &key;
        return nullptr;
    }
    return nullptr;
}

// The text is one of the key's allowed values, as get reads it.
bool isAllowed(const Key& key, const std::string& text) {
    const std::optional<std::int32_t> value = parseInt(text);
    if (!value)
        return false;
    for (const NamedText& allowed : key.allowed)
        if (parseInt(allowed.text) == value)
            return true;
    return false;
}

} // namespace

void declare(std::string_view sectionName, std::string_view keyName, std::int32_t defaultValue,
             std::initializer_list<std::int32_t> allowedValues) {
    Key key;
    key.name = NamedText(keyName);
    key.defaultText = NamedText(std::to_string(defaultValue));
    for (std::int32_t v : allowedValues)
        key.allowed.emplace_back(std::to_string(v));
    key.loaded = key.defaultText;
    key.current = key.defaultText;

    std::lock_guard lock(storeMutex);
    for (Section& section : sections) {
        if (section.name.text != sectionName)
            continue;
        for (const Key& existing : section.keys)
            if (existing.name.hash == key.name.hash)
                return;
        section.keys.push_back(std::move(key));
        return;
    }
    Section section;
    section.name = NamedText(sectionName);
    section.keys.push_back(std::move(key));
    sections.push_back(std::move(section));
}

void load(std::string_view path) {
    const std::string file = profilePath(std::string(path).c_str());
    std::lock_guard lock(storeMutex);
    for (Section& section : sections) {
        for (Key& key : section.keys) {
            char buffer[256] = {};
            GetPrivateProfileStringA(section.name.text.c_str(), key.name.text.c_str(),
                                     key.defaultText.text.c_str(), buffer, sizeof buffer, file.c_str());
            key.loaded = NamedText(buffer);
            key.current = key.loaded;
        }
    }
}

bool save(std::string_view path) {
    const std::string file(path);
    std::lock_guard lock(storeMutex);
    struct Change {
        const Section* section;
        Key* key;
        NamedText text;
    };
    std::vector<Change> changes;
    for (Section& section : sections) {
        for (Key& key : section.keys) {
            // A damaged text that reads as the default would otherwise stay in the file for good.
            const NamedText& text = isAllowed(key, key.current.text) ? key.current : key.defaultText;
            if (text.text != key.loaded.text || !isAllowed(key, key.loaded.text))
                changes.push_back({&section, &key, text});
        }
    }
    if (changes.empty())
        return true;
    // Every change in one replacement of the file: a kill mid-save leaves the old settings or the new
    // ones, never some of each.
    std::vector<ProfileWrite> writes;
    for (const Change& change : changes)
        writes.push_back(
            {change.section->name.text.c_str(), change.key->name.text.c_str(), change.text.text.c_str()});
    if (!writeProfileStrings(file.c_str(), writes))
        return false;
    for (Change& change : changes) {
        change.key->loaded = change.text;
        change.key->current = change.text;
    }
    return true;
}

bool get(std::string_view section, std::string_view key, std::int32_t& value) {
    return getByHash(hashName(section), hashName(key), value);
}

bool getByHash(std::uint32_t sectionHash, std::uint32_t keyHash, std::int32_t& value) {
    std::lock_guard lock(storeMutex);
    const Key* key = findKey(sectionHash, keyHash);
    if (!key)
        return false;
    const NamedText& text = isAllowed(*key, key->current.text) ? key->current : key->defaultText;
    value = parseInt(text.text).value_or(0);
    return true;
}

void set(std::string_view section, std::string_view key, std::int32_t value) {
    setByHash(hashName(section), hashName(key), std::to_string(value));
}

void setByHash(std::uint32_t sectionHash, std::uint32_t keyHash, std::string_view valueText) {
    std::lock_guard lock(storeMutex);
    if (Key* key = findKey(sectionHash, keyHash))
        key->current = NamedText(valueText);
}

void resetForTesting() {
    std::lock_guard lock(storeMutex);
    sections.clear();
}

} // namespace Xellib::Config

namespace Xellib {

void readIniInt(const char* section, const char* key, const char* defaultText, std::int32_t& value,
                const char* path) {
    char buffer[256] = {};
    GetPrivateProfileStringA(section, key, defaultText, buffer, sizeof buffer,
                             Config::profilePath(path).c_str());
    if (const auto parsed = Config::parseInt(buffer))
        value = *parsed;
    else if (const auto fallback = Config::parseInt(defaultText ? defaultText : ""))
        value = *fallback;
}

} // namespace Xellib
