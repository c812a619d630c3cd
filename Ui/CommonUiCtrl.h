#pragma once

#include "Ui/CommonWindow.h"

#include <cstdint>
#include <string>

class CGameCom;

// The common notice window. Least form: the text it shows with the "YES" button and its state, 1 open
// and 0 once the player has closed it. Update thread.
class CCommonNoticeWindow {
public:
    // At most 2048 characters of the text are shown.
    void Open(const char* text);
    void Close() { state = 0; }

    std::int32_t state = 0;
    std::string text;
    std::int32_t opens = 0;
};

// A subtitle line a cutscene voice hands the overlay: the text (owned by the cutscene text table, valid
// while shown) and two values the overlay keeps without reading them.
struct DemoSubtitle {
    const char* text = nullptr;
    std::int32_t value = 0;
    float time = -1.0f;
};

// Least form: the cutscene overlay keeps the last subtitle line, whether it is open and how many lines
// are shown and not yet finished, and whether the subtitle is fading out; its elements come with the
// common screen. Update thread.
class CDemoOverlay {
public:
    // Opens the overlay when closed and counts the line.
    void ShowSubtitle(const DemoSubtitle& record);
    // One line finished; the last one fades the subtitle out. Nothing while closed.
    void CountDown();

    DemoSubtitle subtitle;
    std::int32_t mode = -1;
    std::uint8_t isOpen = 0;
    std::int32_t pending = 0;
    bool fadingOut = false;
};

// Least form: the common screen controller's global pointer, its game context, its common window, the
// save indicator's shown state and animation, the info window's and notice window's states, the quest
// notice switches, the message panel's and menu title's states, and the screen it loaded and the
// priority it was built at; the screens come with the UI framework. Update thread.
class CCommonUiCtrl {
public:
    // Stores this controller in the global pointer; the destructor clears it.
    CCommonUiCtrl();
    ~CCommonUiCtrl();
    CCommonUiCtrl(const CCommonUiCtrl&) = delete;
    CCommonUiCtrl& operator=(const CCommonUiCtrl&) = delete;

    static CCommonUiCtrl* GetInstance();

    // The save indicator plays "all" while shown.
    void ShowSaveIndicator() {
        saveIndicatorShown = true;
        saveIndicatorAnimation = "all";
    }
    void HideSaveIndicator() { saveIndicatorShown = false; }

    // Remembers the screen to build ("Common").
    void Load(const char* screen) { loadedScreen = screen != nullptr ? screen : ""; }
    // Builds the loaded screen at a priority.
    void Setup(int priority) {
        built = !loadedScreen.empty();
        buildPriority = priority;
    }

    // Info window ("ui_infoWindow"): opens with the variant's animation set (0: "in", "loop", "out";
    // 1: "in1", "loop1", "out1") unless it is opening or open.
    void OpenInfoWindow(std::int32_t variant);
    // Looping or at rest (closed or fully open).
    bool IsInfoWindowSettled() const {
        return infoWindowState == kInfoClosed || infoWindowState == kInfoOpen;
    }
    bool IsInfoWindowShown() const { return infoWindowState != kInfoClosed; }
    // Callers close it by asking for the closing state when it is shown; Update plays "out".
    void CloseInfoWindow() {
        if (infoWindowState != kInfoClosed) {
            infoWindowState = kInfoClosing;
        }
    }
    // Closes the common message panel (state 4, "out"); nothing when hidden or already closing.
    void CloseHicPanel();
    // Hides the menu title ("out", state 2) when one is shown.
    void HideMenuTitle();
    // Shows a menu title by index.
    void ShowMenuTitle(std::int32_t index) {
        menuTitleIndex = index;
        menuTitleState = 1;
    }
    // A cutscene voice ended: counts its subtitle line down.
    void CountDownSubtitle() { demoOverlay.CountDown(); }
    // The screen's frame: an opening info window becomes open, a closing one plays "out" and hides.
    // Least form: every animation ends within the one update.
    void Update(float step);

    enum InfoWindowState : std::int32_t {
        kInfoClosed = 0,
        kInfoOpening = 1,
        kInfoOpen = 2,
        kInfoClosing = 3
    };
    std::int32_t infoWindowState = kInfoClosed;
    std::int32_t infoWindowVariant = 0;
    std::string infoWindowAnimation;
    std::int32_t infoWindowOpens = 0;
    // The quest-clear notice: shown at all, and checking the quest ranks every frame.
    bool questNoticeEnabled = false;
    bool questNoticeChecking = false;
    // Message panel: 0 hidden, 4 closing.
    std::int32_t hicPanelState = 0;
    // Menu title: -1 none; state 2 hidden.
    std::int32_t menuTitleIndex = -1;
    std::int32_t menuTitleState = 2;
    CCommonNoticeWindow noticeWindow;
    CDemoOverlay demoOverlay;

    CGameCom* gameCom = nullptr;
    std::string loadedScreen;
    bool built = false;
    int buildPriority = 0;
    CCommonWindow commonWindow;
    bool saveIndicatorShown = false;
    std::string saveIndicatorAnimation;
};
