#include "Ui/CommonUiCtrl.h"

namespace {
CCommonUiCtrl* g_commonUiCtrl = nullptr;
}

CCommonUiCtrl::CCommonUiCtrl() {
    g_commonUiCtrl = this;
}

CCommonUiCtrl::~CCommonUiCtrl() {
    if (g_commonUiCtrl == this)
        g_commonUiCtrl = nullptr;
}

CCommonUiCtrl* CCommonUiCtrl::GetInstance() {
    return g_commonUiCtrl;
}
