#include "Game/Stage/GameOver.h"

#include "Common/GameText.h"
#include "Common/SystemSound.h"
#include "Game/Context/GameCom.h"
#include "Ui/Action/ActUiBase.h"
#include "Ui/Action/ActUiCtrl.h"
#include "Ui/Action/InfoUi.h"
#include "Ui/Action/TalkWinUi.h"
#include "Ui/CommonUiCtrl.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include <cstdio>

namespace {

// Both banner elements of the HUD play the animation; a missing one is skipped.
void playBanner(CActUiCtrl& hud, const char* animation, bool show) {
    for (std::int32_t i : {CActUiCtrl::kGameOverFirst, CActUiCtrl::kGameOverSecond}) {
        if (CActUiBase* element = hud.GetWidget(i)) {
            element->PlayAnim(animation);
            if (show) {
                element->setRender(true, true);
            }
        }
    }
}

bool bannerInEnded(const CActUiCtrl& hud) {
    const CActUiBase* first = hud.GetWidget(CActUiCtrl::kGameOverFirst);
    return first == nullptr || (first->IsCurrentAnim("in") && first->IsEndAnim());
}

void closeTalkWindow(CActUiCtrl* hud) {
    if (CTalkWinUi* talk = hud != nullptr ? hud->GetTalkWinUi() : nullptr) {
        talk->Close();
    }
}

CCommonWindow* commonWindow() {
    CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    return common != nullptr ? &common->commonWindow : nullptr;
}

} // namespace

std::int32_t TGameOver::first() {
    std::printf("Game over.\n");
    std::fflush(stdout);
    PostEventAfter(this, 0.0f, 1);
    return Idle;
}

std::int32_t TGameOver::update() {
    CActUiCtrl* hud = CActUiCtrl::GetInstance();
    if (hud != nullptr && hud->gameOverState == 1 && bannerInEnded(*hud)) {
        playBanner(*hud, "loop", false);
        hud->gameOverState = 2;
    }
    switch (_state) {
    case 1:
        ApplyFixedKeyBindings();
        if (CInfoUi* info = hud != nullptr ? hud->GetInfoUi() : nullptr) {
            info->Close();
        }
        _state = 0;
        PostEventAfter(this, 0.0f, 2);
        break;
    case 2:
        if (CSystemSound* sound = CSystemSound::GetGlobal()) {
            sound->PlayBgm("jin_01");
        }
        if (hud != nullptr) {
            playBanner(*hud, "in", true);
            hud->gameOverState = 1;
        }
        _state = 0;
        PostEventAfter(this, 0.0f, 3);
        break;
    case 3:
        // Without a HUD there is no display to wait for.
        if (hud == nullptr || hud->gameOverState == 2) {
            _state = 0;
            PostEventAfter(this, 0.0f, 5);
            if (CCommonWindow* window = commonWindow()) {
                window->OpenYesNo(GetSystemText("GAMEOVER_DIALOG", 0), true);
            }
        }
        break;
    case 5: {
        CCommonWindow* window = commonWindow();
        const std::int32_t result = window != nullptr ? window->result : 0;
        if (result == 1) {
            closeTalkWindow(hud);
            _state = 0;
            PostEventAfter(this, 0.0f, 7);
        } else if (result == 2) {
            if (_game != nullptr) {
                _game->ApplyKeyConfig();
            }
            closeTalkWindow(hud);
            _state = 0;
            PostEventAfter(this, 0.0f, 6);
        }
        break;
    }
    default:
        break;
    }
    return state();
}

std::int32_t TGameOver::report(std::int32_t event) {
    if (parent() != nullptr) {
        parent()->postEvent(event);
    }
    return Finished;
}

std::int32_t TGameOver::event(std::int32_t argument) {
    switch (argument) {
    case 0:
        return Finished;
    case 1:
    case 2:
    case 3:
    case 5:
        _state = argument;
        return Running;
    case 6:
        std::printf("Continue: the stage starts again.\n");
        std::fflush(stdout);
        return report(_retryEvent);
    case 7:
        std::printf("Game over: back to the menu.\n");
        std::fflush(stdout);
        return report(_leaveEvent);
    default:
        return state();
    }
}
