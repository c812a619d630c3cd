#include "Ui/Action/ActUiCtrl.h"

namespace {
CActUiCtrl* g_actUiCtrl = nullptr;
}

CActUiCtrl::~CActUiCtrl() {
    if (g_actUiCtrl == this)
        g_actUiCtrl = nullptr;
}

void CActUiCtrl::Init() {
    g_actUiCtrl = this;
}

CActUiCtrl* CActUiCtrl::GetInstance() {
    return g_actUiCtrl;
}

void CInfoUi::Show(const char* main, const char* sub, float frames) {
    mainText = main != nullptr ? main : "";
    subText = sub != nullptr ? sub : "";
    displayFrames = frames;
    ++shownCount;
    _hud->info.shown = true;
    _hud->info.Play("in");
    _hud->infoState = 1;
}
