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
