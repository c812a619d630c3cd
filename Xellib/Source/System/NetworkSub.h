#pragma once
// The program's side of the store: starts the client and its statistics, keeps a copy of the store's
// achievement list, unlocks achievements by API name (and "platinum" after the other 38), and keeps
// the overlay flag the frame driver reads.
// Threads: the handlers run inside SteamAPI_RunCallbacks (main thread or Update thread); unlocks come
// from the Update thread; IsOverlayActive from any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "Platform/Store/SteamApi.h"

namespace NetworkSub {

// A store notification bound to a handler taking the callback object as context. The object is its
// own context; Run with call-result arguments ignores them.
template <class Record> class steam_callback : public CCallbackBase {
public:
    using Handler = void (*)(void* context, Record* record);

    explicit steam_callback(Handler handler) : _context(this), _handler(handler) {}
    steam_callback(const steam_callback&) = delete;
    steam_callback& operator=(const steam_callback&) = delete;

    void Run(void* record, bool, SteamAPICall_t) override { Run(record); }
    void Run(void* record) override { _handler(_context, static_cast<Record*>(record)); }
    int GetCallbackSizeBytes() override { return static_cast<int>(sizeof(Record)); }

    // Unregisters only when the client holds it.
    ~steam_callback() override {
        if (m_nCallbackFlags & k_ECallbackFlagsRegistered)
            SteamAPI_UnregisterCallback(this);
    }

private:
    void* _context;
    Handler _handler;
};

// A client notification callback for one record type and one handler function.
template <class Record, void (*Function)(Record*)> class CCallback final : public steam_callback<Record> {
public:
    CCallback() : steam_callback<Record>(&call) {}
    // Registers under the record's notification number.
    void Register() { SteamAPI_RegisterCallback(this, Record::k_iCallback); }

private:
    static void call(void*, Record* record) { Function(record); }
};

// One row of the program's achievement table: the API name and its position in the store's list.
struct AchievementRow {
    const char* apiName;
    std::int32_t index;
};
inline constexpr std::size_t kAchievementCount = 39;
extern const std::array<AchievementRow, kAchievementCount> kAchievements;
inline constexpr const char* kFinalAchievement = "platinum";

// One 32-byte cache entry in the store's order.
struct AchievementEntry {
    char name[31];
    std::uint8_t achieved;
};
static_assert(sizeof(AchievementEntry) == 32);

// From the application task's first step.
void Initialize();
// Sets the achievement once per run when the store accepts it; unlocks "platinum" in the same call
// once every other one is achieved. Update thread.
void UnlockAchievement(const char* name);

// Notification handlers (inside SteamAPI_RunCallbacks).
void OnStatsReceived(UserStatsReceived_t* record);
void RefreshAchievementCache(UserStatsReceived_t* record);
void OnStatsStored(UserStatsStored_t* record);
// Overlay flag = the record's active byte is non-zero.
void OnOverlayActivate(GameOverlayActivated_t* record);

// True while the store's overlay is shown. Any thread.
bool IsOverlayActive();

// The cache's entry under an API name; nullopt without a cache or without that name.
std::optional<AchievementEntry> FindAchievement(std::string_view name);
// Entries in the cache; 0 before the first statistics arrived.
std::size_t AchievementCacheSize();

// Test-only: forgets the cache, the overlay flag and the run-time callbacks.
void ResetForTesting();

} // namespace NetworkSub
