#include "Menu/Quest/TQuest.h"

#include "Menu/PauseUiCtrl.h"
#include "Menu/Quest/QuestUiCtrl.h"
#include "Ui/CommonUiCtrl.h"

#include <cstdio>

std::int32_t TQuest::first() {
    std::printf("Extras: quests.\n");
    std::fflush(stdout);
    PostStep(3);
    return Idle;
}

std::int32_t TQuest::Step(std::int32_t number) {
    CQuestUiCtrl* quest = CQuestUiCtrl::GetInstance();
    switch (number) {
    case 3:
    case 5:
        return Running;
    case 4:
        if (quest != nullptr && quest->IsBuilt()) {
            quest->open = true;
            quest->subState = 0;
            quest->Open();
        }
        if (_fromPause) {
            if (CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance()) {
                pause->OpenSmartphoneQuest();
            }
        }
        PostStep(5);
        return Idle;
    case 7:
        if (_fromPause) {
            if (CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance()) {
                pause->CloseSmartphoneQuest();
            }
        } else if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
            // Covers again from idle or while uncovering.
            common->OpenWipe(false);
        }
        if (quest != nullptr && quest->IsBuilt()) {
            quest->open = false;
            quest->subState = -1;
            quest->HideAll();
        }
        return Report();
    default:
        return state();
    }
}

std::int32_t TQuest::update() {
    OpenWhenInfoWindowSettled();
    CQuestUiCtrl* quest = CQuestUiCtrl::GetInstance();
    WatchScreen(quest, quest != nullptr ? &quest->state : nullptr, 7);
    return Running;
}
