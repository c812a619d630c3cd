#pragma once

#include <cstdint>
#include <string>

class CFileCatalog;
class CGameCom;

// The title screen controller: the boot logos, the warning text and the title, each a mode that
// returns to -1 by itself when it has played out.
// Least form: the modes and the logo timing; the title screen's elements, the logo images of
// "license_logo", the warning pages and the title animations come with the menu screens. The warning
// text runs until a pad button or a click or for kWarningEnd frame steps, the title until a pad button
// or a click. Update thread (Update, the modes); ShowLogos
// on the main thread.
class CTitleUiCtrl {
public:
    enum Mode : std::int32_t { kNone = -1, kTitle = 0, kWarning = 1, kLogos = 2 };

    // The logo's frame steps: fade in until 60, full until 180, fade out until 240.
    static constexpr float kLogoFadeInEnd = 60.0f;
    static constexpr float kLogoFullEnd = 180.0f;
    static constexpr float kLogoEnd = 240.0f;
    static constexpr float kWarningEnd = 180.0f;

    explicit CTitleUiCtrl(CGameCom* game = nullptr) : _game(game) {}
    ~CTitleUiCtrl();
    CTitleUiCtrl(const CTitleUiCtrl&) = delete;
    CTitleUiCtrl& operator=(const CTitleUiCtrl&) = delete;

    // Becomes the global title controller, inactive, mode -1.
    void Init();
    // Stops being the global title controller.
    void Release();
    // Remembers the screen to build ("Title") and its catalogue.
    void Load(CFileCatalog* catalog, const char* screen);
    // Builds the screen after Load; sets the built flag.
    void Setup();
    // The current mode's frame: logo timing, warning and title waiting for a button or a click.
    void Update(float step);

    // Mode 2 with logo n from its start.
    void StartLogo(std::int32_t logo);
    // Mode 1, "in" played, shown.
    void StartWarning();
    // Mode 0.
    void StartTitle();
    // Hides every element of the screen.
    void HideAll();
    // The current boot logo at its alpha; records the draw.
    void ShowLogos();

    static CTitleUiCtrl* GetInstance();

    bool IsBuilt() const { return _built; }
    std::int32_t mode = kNone;
    bool active = false;
    std::int32_t logoIndex = 0;
    float logoTimer = 0.0f;
    // Logo alpha of the last update (0..1).
    float LogoAlpha() const;
    bool shown = false;
    std::string screenName;
    // Logos drawn by ShowLogos, counted for tests of the drawing scene.
    std::int32_t logoDraws = 0;

private:
    static bool AnyButtonOrClick();

    CGameCom* _game;
    CFileCatalog* _catalog = nullptr;
    bool _built = false;
};
