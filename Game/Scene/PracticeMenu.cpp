#include "Game/Scene/PracticeMenu.h"

#include "Game/Scene/CharacterSelect.h"
#include "Menu/MainMenuUiCtrl.h"

std::int32_t TPracticeMenu::first() {
    PostStep(1);
    return Idle;
}

std::int32_t TPracticeMenu::Step(std::int32_t number) {
    CMainMenuUiCtrl* menu = CMainMenuUiCtrl::GetInstance();
    switch (number) {
    case 1:
    case 2:
        PostStep(number + 1);
        return Idle;
    case 3:
    case 5:
        return Running;
    case 4:
        if (menu != nullptr) {
            menu->OpenPracticePanel();
        }
        PostStep(5);
        return Running;
    case 7:
        CloseInfoWindowIfShown();
        if (menu != nullptr) {
            menu->OpenPracticePanel();
        }
        PostStep(5);
        return Running;
    case 9:
        if (menu != nullptr && menu->practiceResult == 0) {
            OpenInfoWindow(1);
            return Report();
        }
        OpenInfoWindow(0);
        return ReportEvent(13);
    default:
        return state();
    }
}

std::int32_t TPracticeMenu::update() {
    if (_state == 3) {
        if (IsInfoWindowSettled()) {
            CloseInfoWindowIfShown();
            PostStep(4);
        }
        return Running;
    }
    if (_state < 4 || _state > 8 || IsStepPending()) {
        return Running;
    }
    CMainMenuUiCtrl* menu = CMainMenuUiCtrl::GetInstance();
    if (menu == nullptr) {
        PostStep(9);
        return Running;
    }
    Shows(menu);
    menu->Update(DisplayFrameStep());
    if (_state != 5 || menu->practiceState != -1) {
        return Running;
    }
    if (menu->practiceResult == 0) {
        menu->HideAll();
        CreateCharacterSelect(this, Game(), {.confirmEvent = 9, .cancelEvent = 7, .missionFlag = 0});
        PostStep(6);
        return Idle;
    }
    PostStep(9);
    return Running;
}
