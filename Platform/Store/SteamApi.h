#pragma once
// The store client as the program uses it: start, callback pump, shut-down, the apps, utilities and
// user-statistics interfaces.

#include <cstdint>

using SteamAPICall_t = std::uint64_t;

// Base of the program's callback objects; the client calls them from SteamAPI_RunCallbacks.
class CCallbackBase {
public:
    CCallbackBase() = default;
    virtual void Run(void* param, bool ioFailure, SteamAPICall_t call) = 0;
    virtual void Run(void* param) = 0;
    virtual int GetCallbackSizeBytes() = 0;
    virtual ~CCallbackBase() = default;

    std::uint8_t m_nCallbackFlags = 0;
    std::int32_t m_iCallback = 0;
};

constexpr std::uint8_t k_ECallbackFlagsRegistered = 0x01;

bool SteamAPI_Init();
void SteamAPI_RunCallbacks();
void SteamAPI_Shutdown();
void SteamAPI_RegisterCallback(CCallbackBase* callback, int callbackNumber);
void SteamAPI_UnregisterCallback(CCallbackBase* callback);

inline constexpr const char* STEAMAPPS_INTERFACE_VERSION = "STEAMAPPS_INTERFACE_VERSION008";

class ISteamApps {
public:
    virtual const char* GetCurrentGameLanguage() = 0;

protected:
    ~ISteamApps() = default;
};

// Null until SteamAPI_Init succeeded.
ISteamApps* SteamApps();

using AppId_t = std::uint32_t;

enum EResult : std::int32_t { k_EResultOK = 1, k_EResultFail = 2 };

inline constexpr const char* STEAMUTILS_INTERFACE_VERSION = "SteamUtils009";
inline constexpr const char* STEAMUSERSTATS_INTERFACE_VERSION = "STEAMUSERSTATS_INTERFACE_VERSION011";

class ISteamUtils {
public:
    virtual AppId_t GetAppID() = 0;

protected:
    ~ISteamUtils() = default;
};

// The current user's statistics and achievements. Answers arrive as notifications through the pump.
class ISteamUserStats {
public:
    virtual bool RequestCurrentStats() = 0;
    virtual std::uint32_t GetNumAchievements() = 0;
    // Null for an index outside the list.
    virtual const char* GetAchievementName(std::uint32_t index) = 0;
    // False when the name is unknown.
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool StoreStats() = 0;

protected:
    ~ISteamUserStats() = default;
};

// Null until SteamAPI_Init succeeded.
ISteamUtils* SteamUtils();
ISteamUserStats* SteamUserStats();

// The statistics of the current user arrived (or failed to).
struct UserStatsReceived_t {
    enum { k_iCallback = 1101 };
    std::uint64_t m_nGameID;
    EResult m_eResult;
    std::uint64_t m_steamIDUser;
};
static_assert(sizeof(UserStatsReceived_t) == 24);

// A StoreStats request finished.
struct UserStatsStored_t {
    enum { k_iCallback = 1102 };
    std::uint64_t m_nGameID;
    EResult m_eResult;
};

// Overlay shown or hidden.
struct GameOverlayActivated_t {
    enum { k_iCallback = 331 };
    std::uint8_t m_bActive;
};
