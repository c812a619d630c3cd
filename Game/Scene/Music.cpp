#include "Game/Scene/Music.h"

#include "Menu/ScreenUiCtrls.h"

std::int32_t TMusic::first() {
    PostStep(3);
    return Idle;
}

std::int32_t TMusic::Step(std::int32_t number) {
    CMusicUiCtrl* music = CMusicUiCtrl::GetInstance();
    switch (number) {
    case 3:
    case 5:
        return Running;
    case 4:
        if (music != nullptr && music->IsBuilt()) {
            music->open = true;
            music->subState = 0;
            music->Open();
        }
        PostStep(5);
        return Idle;
    case 7:
        if (music != nullptr) {
            music->HideAll();
        }
        return Report();
    default:
        return state();
    }
}

std::int32_t TMusic::update() {
    if (_state == 3 && IsInfoWindowSettled()) {
        CloseInfoWindowIfShown();
        PostStep(4);
    } else if (_state == 5) {
        CMusicUiCtrl* music = CMusicUiCtrl::GetInstance();
        if (music != nullptr) {
            music->Update(DisplayFrameStep());
        }
        if (music == nullptr || music->state == -1) {
            PostStep(7);
        }
    }
    return Running;
}
