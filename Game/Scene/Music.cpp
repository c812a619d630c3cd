#include "Game/Scene/Music.h"

#include "Menu/Music/MusicUiCtrl.h"

#include <cstdio>

std::int32_t TMusic::first() {
    std::printf("Extras: music.\n");
    std::fflush(stdout);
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
            music->screenState = 0;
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
    OpenWhenInfoWindowSettled();
    CMusicUiCtrl* music = CMusicUiCtrl::GetInstance();
    WatchScreen(music, music != nullptr ? &music->state : nullptr, 7);
    return Running;
}
