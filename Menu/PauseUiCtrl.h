#pragma once

#include "Menu/MenuPieces.h"
#include "Menu/Status/StatusScreen.h"
#include "Ui/Pause/ItemPage.h"
#include "Ui/Pause/PauseMenuList.h"
#include "Ui/Pause/SkillListPage.h"
#include "Ui/UiCtrlBase.h"

#include <cstdint>
#include <vector>

class CFileCatalog;
class CGameCom;

// The pause screen "Pause": the phone-shaped frame with the grid of twelve entries, the pages it opens
// (status and shop, skill list, items, tutorial list), the restart and retire questions, the free camera
// and the phone zoom that borrows the options, quest and music windows. Built once at the end of the
// first load and kept for the run; the pause task opens, drives and closes it, the equipment mode lends
// its status and skill list pages.
// Threads: Update thread, except the grid's panel hook (see CPauseMenuList).
class CPauseUiCtrl : public CMenuCtrlBase {
public:
    static constexpr UI_LAYER kPriority = 600;

    // Pause states: the grid, the pages and questions it opens, the free camera, the zoomed screens and
    // their zoom outs.
    enum PauseState : std::int32_t {
        kClosed = -1,
        kMenu = 0,
        kShop = 1,
        kStatus = 2,
        kTutorialList = 3,
        kRestart = 4,
        kFreeCamera = 5,
        kOption = 6,
        kOptionClosing = 7,
        kQuest = 8,
        kQuestClosing = 9,
        kMusic = 10,
        kMusicClosing = 11,
        kItem = 12,
        kRetire = 13,
        kSkillList = 14,
    };

    explicit CPauseUiCtrl(CGameCom* owner = nullptr);
    ~CPauseUiCtrl() override;
    CPauseUiCtrl(const CPauseUiCtrl&) = delete;
    CPauseUiCtrl& operator=(const CPauseUiCtrl&) = delete;

    // The global pause screen: set by Init, cleared by Release.
    static CPauseUiCtrl* GetInstance();

    void Init() override;
    void Release() override;
    // Also requests the per-language packs "Pause_ja" to "Pause_ko" (the free-camera picture).
    void Load(CFileCatalog* catalog, const char* screen) override;
    // Builds at 600 and sets the grid and the pages up; a missing element or image raises
    // "invalid unordered_map<K, T> key" and leaves the screen unbuilt.
    void Setup() override;
    void UpdateScreen(float dt) override;
    void UpdateMenu(float dt);
    void UpdateEquipMode(float dt);

    // Only on a built screen.
    void OpenPause();
    // Only on a built, open screen.
    void Close();
    void HideAll();
    void SetAllActive(bool active);

    // The phone zoom: another screen's window borrowed into the zoom layout and given back. On an unbuilt
    // pause screen they do nothing; a window its screen does not have is not borrowed.
    void OpenSmartphoneOption();
    void CloseSmartphoneOption();
    void OpenSmartphoneQuest();
    void CloseSmartphoneQuest();
    // Instant: the frame and the layout jump to their poses; no state changes, nothing is borrowed.
    void OpenSmartphoneMusic(bool instant);
    void CloseSmartphoneMusic(bool instant);
    // The pause task's names.
    void OpenSmartphoneMenu() { OpenSmartphoneOption(); }
    void CloseSmartphoneMenu() { CloseSmartphoneOption(); }
    void OpenSmartphone(bool instant) { OpenSmartphoneMusic(instant); }
    void CloseSmartphone(bool instant) { CloseSmartphoneMusic(instant); }

    bool IsOpen() const { return open; }
    // The last SetAllActive.
    bool IsActive() const { return _active; }

    CPauseMenuList menuList;
    CStatusScreen status;
    CFreeCameraLogo freeCameraLogo;
    CTutorialList tutorialList;
    CItemPage itemPage;
    CMenuBackground background;
    CSkillListPage skillListPage;
    bool open = false;
    // The render flags of the screen's elements in element-map order while the free camera runs.
    std::vector<std::uint8_t> savedVisibility;
    std::int32_t state = kClosed;
    bool restartRequested = false;
    bool retireRequested = false;
    bool equipMode = false;

private:
    void actOnEntry();
    void startFreeCamera();
    void borrow(CUiBase* element);
    // The phone zooms onto another screen's window (and the common menu title), or back.
    void zoomIn(std::int32_t zoomed, CUiBase* window);
    void zoomOut(std::int32_t closing, CUiBase* window);
    void backToMenu();

    bool _active = true;
};
