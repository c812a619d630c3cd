#pragma once

#include "Menu/MenuCtrlBase.h"

#include <cstdint>
#include <string>

class CGameCom;

// The main menu screen with its practice panel, gallery and equipment preparation panel.
// Least form: the fields the menu tasks read and write and the operations they call, each recording
// what it would show; its animations end within one update; the list, panels and their input come with
// the menu screens. Update thread.
class CMainMenuUiCtrl : public CMenuScreen<CMainMenuUiCtrl> {
public:
    // Sub-screens.
    enum SubScreen : std::int32_t {
        kMenuList = 0,
        kAfterChoice = 1,
        kPractice = 2,
        kGallery = 3,
        kPreparation = 4
    };
    // The preparation panel's cancel marker.
    static constexpr std::int32_t kPreparationCancel = -2;

    // Stores the save checksum and requests a save write, plays "in", fills the menu texts.
    void OpenMainMenu(CGameCom* game);
    // The screen's frame; the opening animation (busy) ends within it.
    void Update(float step) override {
        CMenuCtrlBase::Update(step);
        busy = false;
    }
    void HideAll() {
        CMenuScreen::HideAll();
        selection = 0;
    }
    void OpenPracticePanel() {
        subScreen = kPractice;
        practiceState = 0;
        practiceResult = -1;
    }
    void OpenGallery() {
        subScreen = kGallery;
        galleryState = 0;
    }
    // "moveRight" with true, "moveLeft" with false.
    void PlaySidePanel(bool right) { sidePanelAnimation = right ? "moveRight" : "moveLeft"; }
    void ResetSidePanel() { sidePanelAnimation.clear(); }
    // 0 character list, 1 shop, 2 player status; -2 cancelled.
    std::int32_t GetPreparationChoice() const { return preparationPage + preparationCursor; }

    bool busy = false;
    std::int32_t subScreen = kMenuList;
    // 0 none; 1 story, 2 survival, 3 equipment, 4 practice, 5 quest, 6 gallery, 7 options.
    std::int32_t selection = 0;
    // -1 once the list has closed.
    std::int32_t listState = 0;
    // 0 start practice, any other value cancel; -1 state once closed.
    std::int32_t practiceResult = -1;
    std::int32_t practiceState = -1;
    std::int32_t galleryState = -1;
    bool preparationBusy = false;
    std::int32_t preparationPage = 0;
    std::int32_t preparationCursor = 0;
    std::string sidePanelAnimation;
    std::int32_t menuOpens = 0;
};
