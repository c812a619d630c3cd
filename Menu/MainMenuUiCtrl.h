#pragma once

#include "Menu/EquipPanel.h"
#include "Menu/Gallery/GalleryMenu.h"
#include "Menu/MainMenuBackground.h"
#include "Menu/MenuCtrlBase.h"
#include "Menu/PracticePage.h"
#include "Menu/SaveDataPanel.h"

#include <array>
#include <cstdint>

class CGameCom;
class CScriptUi;

// The main menu: eight entries (seven modes and quit) over the backdrop, with the save-data panel; it
// also hosts the pages the mode tasks drive while the list is hidden (practice, gallery, the equipment
// mode's top panel). The menu task reads busy, the list's state and the decided entry every frame.
// Threads: Update thread (the item hooks run in the engine's update of the elements).
class CMainMenuUiCtrl : public CMenuScreen<CMainMenuUiCtrl> {
public:
    static constexpr std::int32_t kEntryCount = 8;
    static constexpr std::int32_t kQuitEntry = 7;
    static constexpr UI_LAYER kPriority = 1099;

    // The mode: what the controller runs.
    enum SubScreen : std::int32_t {
        kNoScreen = -1,
        kMenuList = 0,
        kAfterChoice = 1,
        kPractice = 2,
        kGallery = 3,
        kPreparation = 4
    };

    struct MenuList {
        CScriptUi* window = nullptr;
        std::array<CScriptUi*, kEntryCount> items{};
        std::array<CScriptUi*, 4> sakura{};
        CGameCom* game = nullptr;
        std::array<std::uint8_t, kEntryCount> selected{};
        std::array<std::uint8_t, kEntryCount> enabled{};
        std::int32_t cursor = 0;
        CSaveDataPanel savePanel;
        // 0 none, else the chosen entry + 1.
        std::int32_t decided = 0;
        // -1 idle, 0 taking input, 1 closing.
        std::int32_t state = -1;
    };

    explicit CMainMenuUiCtrl(CGameCom* owner = nullptr);

    void Init() override;
    void Release() override;
    void Load(CFileCatalog* catalog, const char* screen) override;
    // Builds at 1099 and binds the list, the pages and the backdrop; a missing element or image raises
    // "invalid unordered_map<K, T> key" and leaves the screen unbuilt.
    void Setup() override;
    void UpdateScreen(float dt) override;

    // The first opening after set-up; nothing on an unbuilt screen.
    void StartMainMenu();
    // Reopening after a mode (the cursor stays); the menu task sets busy and the mode first.
    void OpenMainMenu();
    void HideAll();
    void OpenPractice();

    void HandleMenuInput();
    void QuitGame();
    void UpdateMenuItem(CScriptUi& item);

    // The mode tasks' names of the hosted pages.
    void OpenPracticePanel() { OpenPractice(); }
    void OpenGallery() { galleryPage.Open(); }
    void PlaySidePanel(bool fromRight) { background.StartScroll(fromRight); }
    void ResetSidePanel() { background.ShowStill(); }

    MenuList menuList;
    CPracticePage practicePage;
    CGalleryMenu galleryPage;
    CMainMenuBackground background;
    CPreparationPanel preparationPanel;
    // 1 while one of the controller's pages runs.
    std::int32_t busy = 0;
    std::int32_t mode = kNoScreen;

    // What the menu and mode tasks read and write under their names.
    std::int32_t& subScreen = mode;
    std::int32_t& selection = menuList.decided;
    std::int32_t& listState = menuList.state;
    std::int32_t& practiceState = practicePage.state;
    std::int32_t& practiceResult = practicePage.result;
    std::int32_t& galleryState = galleryPage.state;

private:
    void InitMenuList();
    void BindMenuList();
    void ResetMainMenu();
    void SaveOnOpening();
    void SetItemTexts();
    void CloseMenuList();
    void UpdateMenuList();
    void ShowMenuHelp();
    bool IsEntryOpen(std::int32_t entry) const;
};
