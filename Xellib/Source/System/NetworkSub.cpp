#include "Xellib/Source/System/NetworkSub.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/Singleton.h"

namespace NetworkSub {

const std::array<AchievementRow, kAchievementCount> kAchievements = {{
    {"10ParrySuccessSameBoss", 0},
    {"5ParrySuccessSameBoss", 1},
    {"EkoAndVennLevel99", 2},
    {"EkoLevel99", 3},
    {"Berserk100Times", 4},
    {"BerserkFirstTime", 5},
    {"ChangeVennInStory", 6},
    {"ClearAllStory", 7},
    {"ClearBerserk", 8},
    {"ClearChapter1", 9},
    {"ClearHard", 10},
    {"ClearSurvival23NoDamage", 11},
    {"ClearSurvival31NoDamage", 12},
    {"ClearSurvival51", 13},
    {"ClearSurvival8NoDamage", 14},
    {"ClearViolent", 15},
    {"CompleteQuest5", 16},
    {"CoolFinish100Times", 17},
    {"FirstParrySuccess", 18},
    {"GetAllItems", 19},
    {"GetAllRings", 20},
    {"KillAllRedBlack", 21},
    {"KillPellInStory", 22},
    {"KillBearInStory", 23},
    {"KillBerserkOruInStory", 24},
    {"KillIxaInStory", 25},
    {"KilllVorkaInStory", 26},
    {"KillOruInStory", 27},
    {"KilllMireloInStory", 28},
    {"KillHazekInStory", 29},
    {"KillVennInStory", 30},
    {"KillZibboInStory", 31},
    {"MeetAllGoddess", 32},
    {"Money1000000Z", 33},
    {"OverBerserk100Times", 34},
    {"OverBerserkFirstTime", 35},
    {"PairRing", 36},
    {"platinum", 37},
    {"VennLevel99", 38},
}};

namespace {

// Written by callbacks on the main or the Update thread, read by the main loop.
std::atomic<bool> g_overlayActive{false};

// The cache is touched from the callback pump (main or Update thread) and from unlocks (Update).
std::mutex g_cacheMutex;
std::unique_ptr<std::vector<AchievementEntry>> g_cache;

struct RuntimeCallbacks {
    CCallback<UserStatsReceived_t, &OnStatsReceived> logStats;
    CCallback<UserStatsReceived_t, &RefreshAchievementCache> refreshCache;
    CCallback<UserStatsStored_t, &OnStatsStored> stored;
};
// Registered by Initialize and kept until exit.
std::unique_ptr<RuntimeCallbacks> g_runtimeCallbacks;

void ignoreOverlay(GameOverlayActivated_t*) {}

const Xellib::SingletonResetRegistration g_resetNetworkSub(&ResetForTesting);

// The overlay notification's callback objects, registered before the entry point runs.
struct StaticOverlayCallbacks {
    StaticOverlayCallbacks() {
        first.Register();
        second.Register();
    }
    CCallback<GameOverlayActivated_t, &ignoreOverlay> first;
    CCallback<GameOverlayActivated_t, &OnOverlayActivate> second;
};
StaticOverlayCallbacks g_overlayCallbacks;

// The store's own statistics for this game, or null.
ISteamUserStats* statsFor(const UserStatsReceived_t* record) {
    ISteamUtils* utils = SteamUtils();
    ISteamUserStats* stats = SteamUserStats();
    if (!record || !utils || !stats || record->m_nGameID != utils->GetAppID())
        return nullptr;
    return stats;
}

AchievementEntry* findLocked(std::string_view name) {
    if (!g_cache || name.empty() || name.size() > sizeof(AchievementEntry::name))
        return nullptr;
    for (AchievementEntry& entry : *g_cache)
        if (std::string_view(entry.name, strnlen(entry.name, sizeof entry.name)) == name)
            return &entry;
    return nullptr;
}

// Marks the entry achieved only when the store takes the unlock.
void setAchievedLocked(AchievementEntry& entry, ISteamUserStats* stats) {
    const std::string name(entry.name, strnlen(entry.name, sizeof entry.name));
    if (!stats || !stats->SetAchievement(name.c_str()))
        return;
    entry.achieved = 1;
    stats->StoreStats();
}

void info(const std::string& text) {
    Xellib::DebugLog::getInstance().printInfo(tsd::string(text.c_str()));
}

} // namespace

void Initialize() {
    if (!SteamAPI_Init())
        Xellib::DebugLog::getInstance().printError(tsd::string("SteamAPI_Init error."));
    if (!g_runtimeCallbacks) {
        g_runtimeCallbacks = std::make_unique<RuntimeCallbacks>();
        g_runtimeCallbacks->logStats.Register();
        g_runtimeCallbacks->refreshCache.Register();
        g_runtimeCallbacks->stored.Register();
    }
    if (ISteamUserStats* stats = SteamUserStats())
        stats->RequestCurrentStats();
}

void OnStatsReceived(UserStatsReceived_t* record) {
    ISteamUserStats* stats = statsFor(record);
    if (!stats)
        return;
    if (record->m_eResult != k_EResultOK) {
        Xellib::DebugLog::getInstance().printError(tsd::string(
            ("[Achievement] OnStatsReceived: error " + std::to_string(record->m_eResult)).c_str()));
        return;
    }
    const std::uint32_t count = stats->GetNumAchievements();
    info("[Achievement] OnStatsReceived: count " + std::to_string(count));
    for (std::uint32_t i = 0; i < count; ++i) {
        const char* name = stats->GetAchievementName(i);
        if (!name)
            continue;
        bool achieved = false;
        stats->GetAchievement(name, &achieved);
        info("[Achievement] OnStatsReceived: achivement " + std::to_string(i));
        info(std::string("[Achievement] OnStatsReceived: name ") + name);
        info("[Achievement] OnStatsReceived: stat " + std::to_string(achieved ? 1 : 0));
    }
}

void RefreshAchievementCache(UserStatsReceived_t* record) {
    ISteamUserStats* stats = statsFor(record);
    if (!stats)
        return;
    const std::uint32_t count = stats->GetNumAchievements();
    std::lock_guard lock(g_cacheMutex);
    // Sized to what the store reports now; a changed count must not leave entries unreachable.
    if (!g_cache)
        g_cache = std::make_unique<std::vector<AchievementEntry>>();
    g_cache->assign(count, AchievementEntry{});
    for (std::uint32_t i = 0; i < count; ++i) {
        AchievementEntry& entry = (*g_cache)[i];
        const char* name = stats->GetAchievementName(i);
        if (!name)
            continue;
        bool achieved = false;
        stats->GetAchievement(name, &achieved);
        std::strncpy(entry.name, name, sizeof entry.name);
        entry.achieved = achieved ? 1 : 0;
    }
}

void OnStatsStored(UserStatsStored_t*) {
    if (ISteamUtils* utils = SteamUtils())
        utils->GetAppID();
}

void UnlockAchievement(const char* name) {
    const std::string_view wanted = name ? std::string_view(name) : std::string_view();
    ISteamUserStats* stats = SteamUserStats();
    std::lock_guard lock(g_cacheMutex);
    bool allOthersAchieved = true;
    for (const AchievementRow& row : kAchievements) {
        if (std::string_view(row.apiName) == kFinalAchievement)
            continue;
        AchievementEntry* entry = findLocked(row.apiName);
        if (entry && !entry->achieved && wanted == row.apiName)
            setAchievedLocked(*entry, stats);
        if (!entry || !entry->achieved)
            allOthersAchieved = false;
    }
    if (!allOthersAchieved)
        return;
    if (AchievementEntry* final = findLocked(kFinalAchievement); final && !final->achieved)
        setAchievedLocked(*final, stats);
}

void OnOverlayActivate(GameOverlayActivated_t* record) {
    g_overlayActive.store(record && record->m_bActive != 0, std::memory_order_relaxed);
}

bool IsOverlayActive() {
    return g_overlayActive.load(std::memory_order_relaxed);
}

std::optional<AchievementEntry> FindAchievement(std::string_view name) {
    std::lock_guard lock(g_cacheMutex);
    if (const AchievementEntry* entry = findLocked(name))
        return *entry;
    return std::nullopt;
}

std::size_t AchievementCacheSize() {
    std::lock_guard lock(g_cacheMutex);
    return g_cache ? g_cache->size() : 0;
}

void ResetForTesting() {
    std::lock_guard lock(g_cacheMutex);
    g_cache.reset();
    g_runtimeCallbacks.reset();
    g_overlayActive.store(false, std::memory_order_relaxed);
}

} // namespace NetworkSub
