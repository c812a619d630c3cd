#include "Game/Scene/Gallery.h"

#include "Menu/MainMenuUiCtrl.h"

#include <cstdio>

std::int32_t TGallery::first() {
    std::printf("Extras: gallery.\n");
    std::fflush(stdout);
    PostStep(3);
    return Idle;
}

std::int32_t TGallery::Step(std::int32_t number) {
    switch (number) {
    case 3:
        if (IsInfoWindowSettled()) {
            CloseInfoWindowIfShown();
            PostStep(4);
        } else {
            PostStep(3);
        }
        return Idle;
    case 4:
        if (CMainMenuUiCtrl* menu = CMainMenuUiCtrl::GetInstance()) {
            menu->subScreen = CMainMenuUiCtrl::kGallery;
            menu->OpenGallery();
            menu->ResetSidePanel();
        }
        PostStep(5);
        return Idle;
    case 5:
        return Running;
    case 6:
        PostStep(7);
        return Idle;
    case 7:
        return Report();
    default:
        return state();
    }
}

std::int32_t TGallery::update() {
    CMainMenuUiCtrl* menu = CMainMenuUiCtrl::GetInstance();
    if (menu == nullptr) {
        return Running;
    }
    Shows(menu);
    menu->Update(DisplayFrameStep());
    if (_state == 5 && menu->galleryState == -1) {
        PostStep(6);
    }
    return Running;
}
