#pragma once

#include "Ui/UiCtrlBase.h"

#include <atomic>
#include <cstdint>

class CFileCatalog;
class CGameCom;
class CScriptUi;

// Everything before the main menu: the four boot logos (drawn by the controller itself), the three-page
// warning notice and the title with its key prompt and the heroine's call. The tasks start a part,
// update the screen every frame and move on once the mode has fallen back to -1.
// Threads: Update thread, except ShowLogos on the main thread (draw pass); the logo's index, state and
// brightness and the mode are the fields both read (relaxed atomics).
class CTitleUiCtrl : public CMenuCtrlBase {
public:
    enum Mode : std::int32_t { kNone = -1, kTitle = 0, kWarning = 1, kLogos = 2 };

    static constexpr std::int32_t kLogoCount = 4;
    static constexpr UI_LAYER kPriority = 600;

    struct TitlePart {
        CScriptUi* base = nullptr;
        CScriptUi* logo = nullptr;
        CScriptUi* prompt = nullptr;
        CGameCom* game = nullptr;
        // -1 idle, 0 intro, 1 voice, 2 waiting, 3 closing.
        std::int32_t state = -1;
    };
    struct WarningPart {
        CScriptUi* page = nullptr;
        CGameCom* game = nullptr;
        // -1 idle, 0 first page coming in, 1..3 page shown, 4 going out.
        std::int32_t state = -1;
        float timer = 0.0f;
    };
    struct LogoPart {
        CFileCatalog* catalog = nullptr;
        CGameCom* game = nullptr;
        std::atomic<std::int32_t> index{-1};
        // -1 idle, 0 fade in, 1 hold, 2 fade out, 3 done.
        std::atomic<std::int32_t> state{-1};
        float time = 0.0f;
        std::atomic<float> brightness{0.0f};
    };

    explicit CTitleUiCtrl(CGameCom* owner = nullptr);
    ~CTitleUiCtrl() override;

    // Empties the screen, becomes the title instance, mode -1.
    void Init() override;
    // Only while this is the title instance: the screen goes and the language's title pack is released
    // once it has arrived or was marked done.
    void Release() override;
    // The screen, then the language's title pack with it.
    void Load(CFileCatalog* catalog, const char* screen) override;
    // Builds at 600 and finds the four elements; a missing one raises "invalid unordered_map<K, T> key"
    // and leaves the screen unbuilt.
    void Setup() override;
    void UpdateScreen(float dt) override;

    void StartTitle();
    void StartWarning();
    // Boot logo i from its start (mode 2); nothing on an unbuilt screen.
    void StartLogo(std::int32_t logo);
    // The current boot logo over the whole screen at its brightness. Main thread.
    void ShowLogos();
    // Every element of the screen hidden (not their subtrees).
    void HideAll();

    void UpdateWarning(float dt);
    void UpdateLogo(float dt);
    void UpdateTitle();
    void PlayTitleVoice();
    void ApplyWarningTextures();
    void ApplyTitleTextures();

    static CTitleUiCtrl* GetInstance();
    // "Title_ja", "Title_en", ... by the text-language index.
    static const char* TitlePackName();
    // The item of "license_logo" that boot logo i shows.
    static const char* LogoItemName(std::int32_t logo);

    TitlePart title;
    WarningPart warning;
    LogoPart logo;
    std::atomic<std::int32_t> mode{kNone};

private:
    void SkipWarningPage();
    void SkipLogo();
    void SkipTitleIntro();
    void WaitTitleDecision();
};
