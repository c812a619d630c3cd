#include "Platform/Store/SteamApi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ReplaceFile.h"
#include "Platform/Store/Testing.h"
#include "Platform/Windows/Path.h"

namespace {

struct Notification {
    int number;
    std::vector<std::uint8_t> record;
};

constexpr AppId_t kDefaultAppId = 1000;
constexpr std::uint64_t kUserId = 0x0110000100000001ull;

struct Achievement {
    std::string name;
    bool achieved = false;
};

struct StoreState {
    std::mutex mutex;
    AppId_t appId = kDefaultAppId;
    EResult statsResult = k_EResultOK;
    bool refuseSets = false;
    std::vector<Achievement> achievements;
    std::vector<std::string> setLog;
    int storeCalls = 0;
    bool initResult = true;
    bool running = false;
    int inits = 0;
    int shutdowns = 0;
    std::string language = "english";
    std::vector<CCallbackBase*> callbacks;
    std::deque<Notification> queue;
};

// Never destroyed: callback objects of other modules unregister in their exit-time destructors.
StoreState& state() {
    static StoreState* s = new StoreState;
    return *s;
}

class Apps final : public ISteamApps {
public:
    const char* GetCurrentGameLanguage() override {
        StoreState& s = state();
        std::lock_guard lock(s.mutex);
        _current = s.language;
        return _current.c_str();
    }

private:
    std::string _current;
};

Apps apps;

template <class F> auto withState(F&& f) {
    StoreState& s = state();
    std::lock_guard lock(s.mutex);
    return f(s);
}

template <class Record> void queueLocked(StoreState& s, const Record& record) {
    Notification n{Record::k_iCallback, std::vector<std::uint8_t>(sizeof record)};
    std::memcpy(n.record.data(), &record, sizeof record);
    s.queue.push_back(std::move(n));
}

// One line per achievement: "<0|1> <API name>". Kept beside the save data so unlocks survive a restart.
std::optional<std::string> statsFile() {
    return Platform::Windows::toNativePath(Platform::Store::Testing::kStatsFile);
}

void loadStatsLocked(StoreState& s) {
    const std::optional<std::string> path = statsFile();
    if (!path)
        return;
    std::ifstream in(*path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 3 || line[1] != ' ')
            continue;
        const std::string name = line.substr(2);
        for (Achievement& a : s.achievements)
            if (a.name == name)
                a.achieved = a.achieved || line[0] == '1';
    }
}

bool saveStatsLocked(const StoreState& s) {
    const std::optional<std::string> path = statsFile();
    if (!path)
        return false;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), ignored);
    return Platform::replaceFile(*path, [&](std::FILE* out) {
        for (const Achievement& a : s.achievements) {
            if (std::fprintf(out, "%c %s\n", a.achieved ? '1' : '0', a.name.c_str()) < 0)
                return false;
        }
        return true;
    });
}

class Utils final : public ISteamUtils {
public:
    AppId_t GetAppID() override {
        StoreState& s = state();
        std::lock_guard lock(s.mutex);
        return s.appId;
    }
};

class UserStats final : public ISteamUserStats {
public:
    bool RequestCurrentStats() override {
        StoreState& s = state();
        std::lock_guard lock(s.mutex);
        if (!s.running)
            return false;
        loadStatsLocked(s);
        queueLocked(s, UserStatsReceived_t{s.appId, s.statsResult, kUserId});
        return true;
    }
    std::uint32_t GetNumAchievements() override {
        StoreState& s = state();
        std::lock_guard lock(s.mutex);
        return static_cast<std::uint32_t>(s.achievements.size());
    }
    const char* GetAchievementName(std::uint32_t index) override {
        StoreState& s = state();
        std::lock_guard lock(s.mutex);
        return index < s.achievements.size() ? s.achievements[index].name.c_str() : nullptr;
    }
    bool GetAchievement(const char* name, bool* achieved) override {
        StoreState& s = state();
        std::lock_guard lock(s.mutex);
        const Achievement* a = find(s, name);
        if (!a)
            return false;
        if (achieved)
            *achieved = a->achieved;
        return true;
    }
    bool SetAchievement(const char* name) override {
        StoreState& s = state();
        std::lock_guard lock(s.mutex);
        Achievement* a = find(s, name);
        if (!a || s.refuseSets)
            return false;
        a->achieved = true;
        s.setLog.emplace_back(name);
        return true;
    }
    bool StoreStats() override {
        StoreState& s = state();
        std::lock_guard lock(s.mutex);
        ++s.storeCalls;
        const bool saved = saveStatsLocked(s);
        queueLocked(s, UserStatsStored_t{s.appId, saved ? k_EResultOK : k_EResultFail});
        return saved;
    }

private:
    static Achievement* find(StoreState& s, const char* name) {
        if (!name)
            return nullptr;
        for (Achievement& a : s.achievements)
            if (a.name == name)
                return &a;
        return nullptr;
    }
};

Utils utils;
UserStats userStats;

} // namespace

bool SteamAPI_Init() {
    StoreState& s = state();
    std::lock_guard lock(s.mutex);
    ++s.inits;
    s.running = s.initResult;
    return s.running;
}

void SteamAPI_RunCallbacks() {
    StoreState& s = state();
    {
        // Called every frame: with nothing queued nothing is made (an empty deque allocates).
        std::lock_guard lock(s.mutex);
        if (!s.running || s.queue.empty())
            return;
    }
    std::deque<Notification> pending;
    std::vector<CCallbackBase*> callbacks;
    {
        std::lock_guard lock(s.mutex);
        if (!s.running)
            return;
        pending.swap(s.queue);
        callbacks = s.callbacks;
    }
    for (Notification& n : pending)
        for (CCallbackBase* callback : callbacks)
            if (callback->m_iCallback == n.number)
                callback->Run(n.record.data());
}

void SteamAPI_Shutdown() {
    StoreState& s = state();
    std::lock_guard lock(s.mutex);
    ++s.shutdowns;
    s.running = false;
    s.queue.clear();
}

void SteamAPI_RegisterCallback(CCallbackBase* callback, int callbackNumber) {
    if (!callback)
        return;
    StoreState& s = state();
    std::lock_guard lock(s.mutex);
    callback->m_nCallbackFlags |= k_ECallbackFlagsRegistered;
    callback->m_iCallback = callbackNumber;
    if (std::find(s.callbacks.begin(), s.callbacks.end(), callback) == s.callbacks.end())
        s.callbacks.push_back(callback);
}

void SteamAPI_UnregisterCallback(CCallbackBase* callback) {
    StoreState& s = state();
    std::lock_guard lock(s.mutex);
    std::erase(s.callbacks, callback);
    if (callback)
        callback->m_nCallbackFlags &= ~k_ECallbackFlagsRegistered;
}

ISteamApps* SteamApps() {
    StoreState& s = state();
    std::lock_guard lock(s.mutex);
    return s.running ? &apps : nullptr;
}

ISteamUtils* SteamUtils() {
    StoreState& s = state();
    std::lock_guard lock(s.mutex);
    return s.running ? &utils : nullptr;
}

ISteamUserStats* SteamUserStats() {
    StoreState& s = state();
    std::lock_guard lock(s.mutex);
    return s.running ? &userStats : nullptr;
}

namespace Platform::Store::Testing {

void setAppId(AppId_t id) {
    withState([&](StoreState& s) { s.appId = id; });
}

void setStatsResult(EResult result) {
    withState([&](StoreState& s) { s.statsResult = result; });
}

void setAchievements(const std::vector<std::string>& names) {
    StoreState& s = state();
    std::lock_guard lock(s.mutex);
    s.achievements.clear();
    for (const std::string& name : names)
        s.achievements.push_back({name, false});
}

void setRefuseSets(bool refuse) {
    withState([&](StoreState& s) { s.refuseSets = refuse; });
}

std::vector<std::string> setAchievementCalls() {
    return withState([&](StoreState& s) { return s.setLog; });
}

int storeStatsCount() {
    return withState([&](StoreState& s) { return s.storeCalls; });
}

bool isAchieved(const std::string& name) {
    StoreState& s = state();
    std::lock_guard lock(s.mutex);
    for (const Achievement& a : s.achievements)
        if (a.name == name)
            return a.achieved;
    return false;
}

void setInitResult(bool ok) {
    withState([&](StoreState& s) { s.initResult = ok; });
}

void setGameLanguage(std::string language) {
    withState([&](StoreState& s) { s.language = std::move(language); });
}

void queueNotification(int callbackNumber, const void* record, std::size_t size) {
    Notification n{callbackNumber, std::vector<std::uint8_t>(size)};
    if (size)
        std::memcpy(n.record.data(), record, size);
    StoreState& s = state();
    std::lock_guard lock(s.mutex);
    s.queue.push_back(std::move(n));
}

void setOverlay(bool active) {
    const GameOverlayActivated_t record{static_cast<std::uint8_t>(active ? 1 : 0)};
    queueNotification(GameOverlayActivated_t::k_iCallback, &record, sizeof record);
}

bool isRunning() {
    return withState([&](StoreState& s) { return s.running; });
}

int initCount() {
    return withState([&](StoreState& s) { return s.inits; });
}

int shutdownCount() {
    return withState([&](StoreState& s) { return s.shutdowns; });
}

std::size_t pendingNotifications() {
    return withState([&](StoreState& s) { return s.queue.size(); });
}

void reset() {
    StoreState& s = state();
    std::lock_guard lock(s.mutex);
    s.initResult = true;
    s.running = false;
    s.inits = 0;
    s.shutdowns = 0;
    s.language = "english";
    s.queue.clear();
    s.appId = kDefaultAppId;
    s.statsResult = k_EResultOK;
    s.refuseSets = false;
    s.achievements.clear();
    s.setLog.clear();
    s.storeCalls = 0;
}

} // namespace Platform::Store::Testing
