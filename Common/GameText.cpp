#include "Common/GameText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

#include "Common/GameServices.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/DevTool/DebugScreenLog.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/Singleton.h"

namespace {

constexpr std::array<const char*, kGameTextCategoryCount> kCategoryNames = {
    "t00_system",  "t01_name",   "t02_info",     "t03_TIPS",  "t04_sound",
    "t05_mission", "t06_ending", "t07_tutorial", "t08_quest", "t09_skill",
};
constexpr std::uint32_t kDefaultKey = Xellib::hashName("default");
constexpr std::uint32_t kEnglishKey = Xellib::hashName("en");
constexpr std::uint32_t kTraditionalChineseKey = Xellib::hashName("zh-TW");
constexpr std::uint32_t kSimplifiedChineseKey = Xellib::hashName("zh-CN");
constexpr std::uint32_t kKoreanKey = Xellib::hashName("ko");

// One category block: count, count x {text offset i32, name hash u32}, then the texts. Checked when
// filed, so look-ups trust every offset.
struct CategoryBlock {
    const std::uint8_t* block = nullptr;
    std::uint32_t count = 0;

    const std::uint8_t* entry(std::uint32_t index) const { return block + 4 + std::uint64_t(index) * 8; }
    std::uint32_t nameHash(std::uint32_t index) const { return Xellib::loadU32(entry(index) + 4); }
    const char* text(std::uint32_t index) const {
        return reinterpret_cast<const char*>(block + Xellib::loadI32(entry(index)));
    }
};

using Categories = std::array<std::optional<CategoryBlock>, kGameTextCategoryCount>;
using DemoTexts = std::unordered_map<std::uint32_t, const char*, HashValueHasher>;

std::unordered_map<std::uint32_t, Categories, HashValueHasher> g_gameTexts;
std::unordered_map<std::uint32_t, DemoTexts, HashValueHasher> g_demoTexts;

const Xellib::SingletonResetRegistration g_resetGameText(&ReleaseAllTextsForTesting);

// A NUL-terminated text starts at offset inside the span.
bool holdsText(const DataPack::Span& span, std::int64_t offset) {
    return offset >= 0 && offset < span.size &&
           std::memchr(span.address + offset, 0, span.size - static_cast<std::uint64_t>(offset)) != nullptr;
}

std::optional<CategoryBlock> checkedBlock(const DataPack::Span& span) {
    if (span.size < 4)
        return std::nullopt;
    const std::uint32_t count = Xellib::loadU32(span.address);
    if (4 + std::uint64_t(count) * 8 > span.size)
        return std::nullopt;
    CategoryBlock block{span.address, count};
    for (std::uint32_t i = 0; i < count; ++i)
        if (!holdsText(span, Xellib::loadI32(block.entry(i))))
            return std::nullopt;
    return block;
}

void report(const char* message) {
    if (Xellib::DebugScreenLog* screen = Xellib::DebugScreenLog::getInstance()) {
        screen->push(tsd::string(message));
        Xellib::DebugLog::getInstance().print(tsd::string(message));
    }
}

// The loaded head of the pack, or null when the catalogue does not have it ready.
const DataPack::Head* readyPack(const CFileCatalog& catalog, const std::string& packName) {
    const CFileCatalog::Entry* entry = catalog.Find(CHashWrap(packName.c_str()));
    if (!entry || !(entry->done || entry->HasArrived()))
        return nullptr;
    // Marked done without a pack (failed or raw): nothing to read.
    if (!entry->dataPackHandle.isLoaded())
        return nullptr;
    return entry->dataPackHandle.getDataPack();
}

std::uint32_t languageKey(const char* language) {
    return (language && *language) ? Xellib::hashName(language) : kDefaultKey;
}

std::string packName(const char* prefix, const char* language) {
    return std::string(prefix) + ((language && *language) ? language : "ja");
}

// Key of a text language index; other indices take the fallback.
std::uint32_t languageKeyOf(int index, std::uint32_t fallback) {
    constexpr std::array<std::uint32_t, 5> kKeys = {kDefaultKey, kEnglishKey, kTraditionalChineseKey,
                                                    kSimplifiedChineseKey, kKoreanKey};
    return (index >= 0 && index < 5) ? kKeys[static_cast<std::size_t>(index)] : fallback;
}

const Categories* currentGameTexts() {
    const std::uint32_t key = languageKeyOf(GameService::TextLanguageIndex(), kEnglishKey);
    const auto it = g_gameTexts.find(key);
    return it == g_gameTexts.end() ? nullptr : &it->second;
}

const CategoryBlock* currentBlock(int category) {
    if (category < 0 || category >= kGameTextCategoryCount)
        return nullptr;
    const Categories* texts = currentGameTexts();
    if (!texts || !(*texts)[category])
        return nullptr;
    return &*(*texts)[category];
}

} // namespace

void LoadGameText(const char* language, const CFileCatalog& catalog) {
    const DataPack::Head* pack = readyPack(catalog, packName("game_text_", language));
    if (!pack)
        return;
    const HashTable<DataPack::Span>& files = pack->GetBinaries();
    const int n = static_cast<int>(std::min<std::size_t>(files.size(), kGameTextCategoryCount));
    Categories categories;
    for (int c = 0; c < n; ++c) {
        const auto it = files.find(CHashWrap(kCategoryNames[c]));
        if (it == files.end() || !it->second.address) {
            report("Error!! pTextDataTop == nullptr");
            continue;
        }
        categories[c] = checkedBlock(it->second);
        if (!categories[c])
            report((std::string("Error!! corrupt game text ") + kCategoryNames[c]).c_str());
    }
    g_gameTexts.insert_or_assign(languageKey(language), categories);
}

void LoadDemoText(const char* language, const CFileCatalog& catalog) {
    const DataPack::Head* pack = readyPack(catalog, packName("demo_text_", language));
    if (!pack)
        return;
    const HashTable<DataPack::Span>& files = pack->GetBinaries();
    const auto text = files.find(CHashWrap("text"));
    const auto offset = files.find(CHashWrap("offset"));
    DemoTexts texts;
    if (text != files.end() && offset != files.end() && text->second.address && offset->second.address) {
        const DataPack::Span& records = offset->second;
        for (std::uint64_t at = 0; at + 8 <= records.size; at += 8) {
            const std::uint32_t id = Xellib::loadU32(records.address + at);
            if (id == 0)
                break;
            const std::int32_t where = Xellib::loadI32(records.address + at + 4);
            if (holdsText(text->second, where))
                texts.emplace(id, reinterpret_cast<const char*>(text->second.address + where));
        }
    } else {
        report("Error!! demo text without text or offset");
    }
    g_demoTexts.insert_or_assign(languageKey(language), std::move(texts));
}

void ReleaseGameText() {
    g_gameTexts.clear();
}

const char* GetGameText(int category, const char* name, int subIndex) {
    const int index = FindGameTextEntry(category, Xellib::hashName(name), subIndex);
    return index < 0 ? nullptr : GetGameTextEntry(category, index);
}

const char* GetSystemText(const char* name, int subIndex) {
    const char* text = GetGameText(0, name, subIndex);
    return text ? text : "";
}

int FindGameTextEntry(int category, std::uint32_t nameHash, int subIndex) {
    const CategoryBlock* block = currentBlock(category);
    if (!block || block->count == 0)
        return -1;
    int seen = 0;
    for (std::uint32_t i = 0; i < block->count; ++i) {
        if (block->nameHash(i) != nameHash)
            continue;
        if (seen == subIndex)
            return static_cast<int>(i);
        ++seen;
    }
    return -1;
}

const char* GetGameTextEntry(int category, int entryIndex) {
    const CategoryBlock* block = currentBlock(category);
    if (!block || entryIndex < 0 || static_cast<std::uint32_t>(entryIndex) >= block->count)
        return nullptr;
    return block->text(static_cast<std::uint32_t>(entryIndex));
}

int GetGameTextCount(int category) {
    const CategoryBlock* block = currentBlock(category);
    return block ? static_cast<int>(std::min<std::uint32_t>(block->count, INT32_MAX)) : 0;
}

const char* GetDemoText(CHashWrap identifier) {
    const std::uint32_t key = languageKeyOf(GameService::TextLanguageIndex(), kDefaultKey);
    const auto language = g_demoTexts.find(key);
    if (language == g_demoTexts.end())
        return nullptr;
    const auto text = language->second.find(identifier.GetHash());
    return text == language->second.end() ? nullptr : text->second;
}

void ReleaseAllTextsForTesting() {
    g_gameTexts.clear();
    g_demoTexts.clear();
}
