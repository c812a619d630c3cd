#include "Platform/Store/SteamApi.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Store/Testing.h"

namespace {

struct Notification {
    int number;
    std::vector<std::uint8_t> record;
};

struct StoreState {
    std::mutex mutex;
    bool initResult = true;
    bool running = false;
    int inits = 0;
    int shutdowns = 0;
    std::string language = "english";
    std::vector<CCallbackBase*> callbacks;
    std::deque<Notification> queue;
};

StoreState& state() {
    static StoreState s;
    return s;
}

class Apps final : public ISteamApps {
public:
    const char* GetCurrentGameLanguage() override {
        StoreState& s = state();
        std::lock_guard lock(s.mutex);
        current_ = s.language;
        return current_.c_str();
    }

private:
    std::string current_;
};

Apps apps;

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

namespace Platform::Store::Testing {

void setInitResult(bool ok) {
    StoreState& s = state();
    std::lock_guard lock(s.mutex);
    s.initResult = ok;
}

void setGameLanguage(std::string language) {
    StoreState& s = state();
    std::lock_guard lock(s.mutex);
    s.language = std::move(language);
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
    StoreState& s = state();
    std::lock_guard lock(s.mutex);
    return s.running;
}

int initCount() {
    StoreState& s = state();
    std::lock_guard lock(s.mutex);
    return s.inits;
}

int shutdownCount() {
    StoreState& s = state();
    std::lock_guard lock(s.mutex);
    return s.shutdowns;
}

std::size_t pendingNotifications() {
    StoreState& s = state();
    std::lock_guard lock(s.mutex);
    return s.queue.size();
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
}

} // namespace Platform::Store::Testing
