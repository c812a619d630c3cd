#pragma once
// The store client as the program uses it: start, callback pump, shut-down, apps interface.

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

// Overlay shown or hidden.
struct GameOverlayActivated_t {
    enum { k_iCallback = 331 };
    std::uint8_t m_bActive;
};
