#pragma once

#include "Ui/CommonWindow.h"
#include "Ui/DemoOverlay.h"
#include "Ui/HicPanel.h"
#include "Ui/LoadingScreen.h"
#include "Ui/TutorialViewer.h"
#include "Ui/UiCtrlBase.h"

#include <array>
#include <cstdint>
#include <string>

class CFileCatalog;
class CGameCom;
class CScriptUi;

// The quest-clear notice ("pnl_questClear"): announces a quest that reached its next rank, one per frame
// and the next only after the previous announcement has finished. Update thread.
struct CQuestClearNotice {
    static constexpr std::size_t kTextSize = 128;

    // The loading screen's state decides whether the notice may show.
    void Update(std::int32_t loadingState);

    CScriptUi* element = nullptr;
    CGameCom* game = nullptr;
    char text[kTextSize] = {};
    // The notice may be visible.
    std::int32_t shown = 0;
    // Newly reached quest ranks are looked for.
    std::uint8_t checking = 0;
};

// The menu title ("mainMenu_menutitle"): the picture of a title number in the text language. Update
// thread.
struct CMenuTitle {
    // Nothing for the title already shown; -1 shows the element again with its last picture. A picture
    // the catalogue does not hold raises "invalid unordered_map<K, T> key".
    void SetTitle(std::int32_t number);
    // Plays "out" when a title is shown and not closing already.
    void Close();
    void Update();
    // The pack of the title pictures of a text language ("menu_title" outside 0 to 4).
    static const char* ModelName(std::int32_t language);

    CScriptUi* element = nullptr;
    // -1 hidden, 0 shown, 2 closing.
    std::int32_t state = -1;
    CGameCom* game = nullptr;
    CFileCatalog* catalog = nullptr;
    std::int32_t title = -1;
};

// The screen wipe ("wipe"): covers the screen while a screen switches what lies under it. Update thread.
struct CCommonWipe {
    void Update();

    CScriptUi* element = nullptr;
    CGameCom* game = nullptr;
    // 0 idle, 1 covering, 2 covered, 3 uncovering.
    std::int32_t state = 0;
    // 0 "in", "loop", "out"; 1 "in1", "loop1", "out1".
    std::int32_t variant = 0;
};

// The saving icon ("saving"), shown while a save runs. Update thread.
struct CSavingIcon {
    void Show();
    void Hide();

    CScriptUi* element = nullptr;
    CGameCom* game = nullptr;
};

// The common screen: built once from the "Common" scene script and kept for the whole run; owns the
// widgets every screen borrows (dialog and list window, message panel, notice window, cutscene overlay,
// loading screen, tutorial viewer, menu title, wipe, quest-clear notice, filters, saving icon). The UI
// task owns the one instance; everyone else reaches it through GetInstance and tests it for null.
// Threads: Update thread.
class CCommonUiCtrl : public CMenuCtrlBase {
public:
    static constexpr UI_LAYER kPriority = 300;

    explicit CCommonUiCtrl(CGameCom* owner = nullptr);
    ~CCommonUiCtrl() override;

    // Null while no common screen is initialised.
    static CCommonUiCtrl* GetInstance();

    // Empties the screen and publishes this one.
    void Init() override;
    // Removes the elements and withdraws this one.
    void Release() override;
    // Builds the elements and sets every widget up; an element the scene script does not provide raises
    // "invalid unordered_map<K, T> key" (the widgets set up before it stay set up).
    void Build(UI_LAYER base) override;
    // Each widget's frame on its own: a widget whose data is missing (an undeclared switch, a picture)
    // is logged, with each new message, and the widgets after it still run.
    void UpdateScreen(float dt) override;

    void SetMenuTitle(std::int32_t number, std::int32_t priority);
    // Only from idle or uncovering.
    void OpenWipe(bool firstVariant);
    // Covered, idle or uncovering.
    bool IsWipeSettled() const;
    void CloseWipe();
    // One subtitle line's voice has ended.
    void CountDownSubtitle() { demoOverlay.CountDown(); }
    void CloseHicPanel() { hicPanel.Close(); }

    // The wipe's names elsewhere ("info window").
    void OpenInfoWindow(std::int32_t variant) { OpenWipe(variant == 0); }
    bool IsInfoWindowSettled() const { return IsWipeSettled(); }
    void CloseInfoWindow() { CloseWipe(); }
    bool IsInfoWindowShown() const { return wipe.state != 0; }

    CLoadingScreen& GetLoadingScreen() { return loadingScreen; }
    CTutorialViewer& GetTutorialViewer() { return tutorialViewer; }
    CCommonWipe& GetWipe() { return wipe; }

    CQuestClearNotice questClear;
    CCommonWindow commonWindow;
    CDemoOverlay demoOverlay;
    CLoadingScreen loadingScreen;
    CTutorialViewer tutorialViewer;
    CHicPanel hicPanel;
    CMenuTitle menuTitle;
    CCommonWipe wipe;
    CCommonNoticeWindow noticeWindow;
    UiWindowPair filters;
    CSavingIcon savingIcon;
    // The game context, as the value tags read it.
    CGameCom* gameCom = nullptr;
    // Set by the UI task between the start and the end of action play.
    std::array<std::uint8_t, 2> inGame{};

private:
    static constexpr std::size_t kWidgetCount = 10;
    template <typename Frame> void runWidget(std::size_t widget, Frame&& frame);

    // The last message each widget's frame threw, so a widget that fails every frame is logged once.
    std::array<std::string, kWidgetCount> _widgetFailures;
};
