#include "Game/Main/WinMain.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

#include "Game/Boot/InstallGameServices.h"
#include "Game/Boot/TGameApplication.h"
#include "Game/Context/GameCom.h"
#include "Game/Main/CloseRequests.h"
#include "Game/Movie/PlayMovie.h"
#include "Platform/Sound/MovieKit.h"
#include "Platform/Store/SteamApi.h"
#include "Platform/Windows/Kernel.h"
#include "Pomlib/Audio/AppAudio.h"
#include "Pomlib/Audio/MoviePlayer.h"
#include "Xellib/Source/Audio/MoviePlayerPool.h"
#include "Xellib/Source/Resource/SoundData.h"
#include "Xellib/Source/System/Config.h"
#include "Xellib/Source/System/Dx11Window.h"
#include "Xellib/Source/System/FrameworkAsync.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/IEvent.h"
#include "Xellib/Source/System/NetworkSub.h"
#include "Xellib/Source/System/Singleton.h"
#include "Xellib/Source/System/SwapChainVideo.h"

namespace {

struct LanguageName {
    std::string_view name;
    int code;
};

constexpr std::array<LanguageName, 29> kStoreLanguages{{
    {"arabic", 21},   {"bulgarian", -1}, {"schinese", 11},  {"tchinese", 10},   {"czech", 23},
    {"danish", 14},   {"dutch", 6},      {"english", 1},    {"finnish", 12},    {"french", 2},
    {"german", 4},    {"greek", 25},     {"hungarian", 24}, {"italian", 5},     {"japanese", 0},
    {"koreana", 9},   {"norwegian", 15}, {"polish", 16},    {"portuguese", 7},  {"brazilian", 17},
    {"romanian", 26}, {"russian", 8},    {"spanish", 3},    {"latam", 20},      {"swedish", 13},
    {"thai", 27},     {"turkish", 19},   {"ukrainian", -1}, {"vietnamese", 28},
}};

constexpr std::array<LanguageName, 8> kWholeLocaleNames{{
    {"zh-Hant", 10},
    {"zh-HK", 10},
    {"zh-MO", 10},
    {"zh-TW", 10},
    {"pt-BR", 17},
    {"en-GB", 18},
    {"es-419", 20},
    {"fr-CA", 22},
}};

constexpr std::array<LanguageName, 27> kLanguageParts{{
    {"ja", 0},  {"en", 1},  {"fr", 2},  {"es", 3},  {"de", 4},  {"it", 5},  {"nl", 6},
    {"pt", 7},  {"ru", 8},  {"ko", 9},  {"zh", 11}, {"fi", 12}, {"sv", 13}, {"da", 14},
    {"no", 15}, {"nb", 15}, {"nn", 15}, {"pl", 16}, {"tr", 19}, {"ar", 21}, {"cs", 23},
    {"hu", 24}, {"el", 25}, {"ro", 26}, {"th", 27}, {"vi", 28}, {"id", 29},
}};

template <std::size_t N> int lookUp(const std::array<LanguageName, N>& table, std::string_view name) {
    for (const LanguageName& row : table)
        if (row.name == name)
            return row.code;
    return -1;
}

constexpr int kTrackCount = 11;

bool storeStarted = false;
std::mutex settingsPathMutex;
std::string settingsPath;
Xellib::Framework* frameDriver = nullptr; // created on first need, never freed
// Main thread only.
std::function<void()> betweenFrames;

std::atomic<int> systemLanguage{0};
std::atomic<int> textLanguage{0};
std::atomic<int> voiceLanguage{0};

// The languages a case chose are not the next case's.
void resetLanguagesForTesting() {
    systemLanguage.store(0, std::memory_order_relaxed);
    textLanguage.store(0, std::memory_order_relaxed);
    voiceLanguage.store(0, std::memory_order_relaxed);
}
const Xellib::SingletonResetRegistration g_languageReset(&resetLanguagesForTesting);

std::string currentDirectory() {
    // Asked for its length first: a game folder may lie deeper than any fixed buffer.
    std::string directory(GetCurrentDirectoryA(0, nullptr), '\0');
    directory.resize(GetCurrentDirectoryA(static_cast<DWORD>(directory.size()), directory.data()));
    return directory;
}

Xellib::Framework* getFrameDriver() {
    if (!frameDriver)
        frameDriver = new Xellib::FrameworkAsync();
    return frameDriver;
}

bool isActive() {
    return Xellib::Hardware::getInstance()->getSwapChain()->hasFocus() && !Xellib::overlayState();
}

void onActivityChanged(bool active) {
    CMoviePlayer* movie = SoundManager::GetMoviePlayer();
    perid::movie::player* entry = movie != nullptr ? movie->CurrentEntry() : nullptr;
    if (active) {
        SoundManager::ResumeAllTracks();
        if (entry != nullptr) {
            if (MovieKit::isPaused(entry->handle))
                MovieKit::pause(entry->handle, false);
            else
                MovieKit::start(entry->handle);
        }
    } else {
        SoundManager::PauseAllTracks();
        if (entry != nullptr)
            MovieKit::pause(entry->handle, true);
    }
    // Between frames: the Update and Sync threads wait, so the hub has one user.
    CGameCom* game = CGameCom::GetGlobal();
    if (game != nullptr && game->eventObject != nullptr) {
        if (IEvent* hub = game->eventObject->GetParent())
            hub->Send(CHashWrap("ResizeWindowPostEffect"), game);
    }
}

} // namespace

int GetSystemLanguageCode(bool started) {
    if (started) {
        ISteamApps* apps = SteamApps();
        const char* language = apps ? apps->GetCurrentGameLanguage() : nullptr;
        return language ? lookUp(kStoreLanguages, language) : -1;
    }
    wchar_t wide[LOCALE_NAME_MAX_LENGTH] = {};
    GetUserDefaultLocaleName(wide, LOCALE_NAME_MAX_LENGTH);
    char narrow[LOCALE_NAME_MAX_LENGTH] = {};
    std::size_t converted = 0;
    wcstombs_s(&converted, narrow, sizeof narrow, wide, _TRUNCATE);
    const std::string_view name = narrow;
    const std::size_t hyphen = name.find('-');
    if (hyphen == std::string_view::npos)
        return lookUp(kLanguageParts, name);
    const int whole = lookUp(kWholeLocaleNames, name);
    return whole != -1 ? whole : lookUp(kLanguageParts, name.substr(0, hyphen));
}

int KeepSupportedLanguage(int code) {
    switch (code) {
    case 0:
    case 1:
    case 9:
    case 10:
    case 11:
        return code;
    default:
        return 1;
    }
}

int GetSystemLanguage() {
    return systemLanguage.load(std::memory_order_relaxed);
}
int GetTextLanguage() {
    return textLanguage.load(std::memory_order_relaxed);
}
int GetVoiceLanguage() {
    return voiceLanguage.load(std::memory_order_relaxed);
}
void SetTextLanguageCode(int code) {
    textLanguage.store(code, std::memory_order_relaxed);
}
void SetVoiceLanguageCode(int code) {
    voiceLanguage.store(code, std::memory_order_relaxed);
}
void SetSystemLanguageForTesting(int code) {
    systemLanguage.store(code, std::memory_order_relaxed);
}

std::string GetSettingsPath() {
    std::lock_guard lock(settingsPathMutex);
    return settingsPath;
}

std::string CurrentSettingsPath() {
    return currentDirectory() + "\\GameData\\Config.ini";
}

void DeclareSystemSettings() {
    using Xellib::Config::declare;
    declare("System", "WindowMode", 0, {0, 1, 2});
    declare("System", "WindowWidth", 1920, {640, 854, 960, 1024, 1280, 1440, 1600, 1920, 2560, 3840});
    declare("System", "WindowHeight", 1080, {360, 480, 540, 576, 720, 810, 900, 1080, 1440, 2160});
    declare("System", "Shadow", 1, {0, 1});
    declare("System", "Outline", 1, {0, 1});
    declare("System", "AnisotropicFiltering", 1, {0, 1});
    declare("System", "AntiAliasing", 1, {0, 1});
    declare("System", "VSync", 1, {0, 1});
    declare("System", "FPS", 60, {30, 60});
    declare("System", "TextLanguage", -1, {-1, 0, 1, 2, 3, 4});
    declare("System", "VoiceLanguage", -1, {-1, 0, 1, 2, 3});
}

void SetBetweenFrames(std::function<void()> step) {
    betweenFrames = std::move(step);
}

int WinMain(HINSTANCE__*, HINSTANCE__*, char*, int) {
    if (!storeStarted) {
        storeStarted = true;
        SteamAPI_Init();
    }
    const std::string path = CurrentSettingsPath();
    {
        std::lock_guard lock(settingsPathMutex);
        settingsPath = path;
    }
    DeclareSystemSettings();
    Xellib::Config::load(path);

    Xellib::Framework* driver = getFrameDriver();
    driver->start(new TGameApplication());

    std::int32_t width = 1920, height = 1080, mode = 0;
    Xellib::Config::get("System", "WindowWidth", width);
    Xellib::Config::get("System", "WindowHeight", height);
    Xellib::Config::get("System", "WindowMode", mode);
    Xellib::Hardware* hardware = Xellib::Hardware::getInstance();
    hardware->getSwapChain()->setWindowSize(width, height);
    hardware->getSwapChain()->requestResize();
    hardware->setWindowMode(mode);

    const int language = KeepSupportedLanguage(GetSystemLanguageCode(true));
    systemLanguage.store(language, std::memory_order_relaxed);
    textLanguage.store(language, std::memory_order_relaxed);
    voiceLanguage.store(language, std::memory_order_relaxed);
    // The framework's cue-sheet loader picks its folder by voice language, which this layer owns.
    CSoundData::SetVoiceLanguageSource(&GetVoiceLanguage);
    InstallMovieGameHooks();
    InstallGameServices();
    CloseRequests::Install();

    while (!driver->isQuitRequested()) {
        const bool activeBefore = isActive();
        Xellib::setOverlayState(NetworkSub::IsOverlayActive());
        SteamAPI_RunCallbacks();
        driver->frame();
        const bool activeAfter = isActive();
        if (activeAfter != activeBefore)
            onActivityChanged(activeAfter);
        CloseRequests::AfterFrame(Xellib::Dx11Window::getInstance()->getWindowHandle());
        if (betweenFrames)
            betweenFrames();
        else
            Sleep(1);
    }

    for (int track = 0; track < kTrackCount; ++track)
        SoundManager::StopTrack(track);
    SoundManager::SetAudioExitFlag();
    driver->finish();
    if (storeStarted) {
        storeStarted = false;
        SteamAPI_Shutdown();
    }
    return Xellib::Framework::exitStatus();
}
