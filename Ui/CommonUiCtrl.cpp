#include "Ui/CommonUiCtrl.h"

#include "Ui/LoadingScreen.h"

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

void CDemoOverlay::ShowSubtitle(const DemoSubtitle& record) {
    subtitle = record;
    if (isOpen == 0) {
        pending = 0;
        isOpen = 1;
    }
    ++pending;
    mode = 0;
    fadingOut = false;
}

void CDemoOverlay::CountDown() {
    if (isOpen == 0) {
        return;
    }
    pending = pending > 0 ? pending - 1 : 0;
    if (pending == 0) {
        fadingOut = true;
    }
}

CCommonUiCtrl* CCommonUiCtrl::GetInstance() {
    return g_commonUiCtrl;
}

void CCommonUiCtrl::OpenInfoWindow(std::int32_t variant) {
    if (infoWindowState == kInfoOpening || infoWindowState == kInfoOpen) {
        return;
    }
    infoWindowVariant = variant;
    infoWindowState = kInfoOpening;
    infoWindowAnimation = variant == 1 ? "in1" : "in";
    ++infoWindowOpens;
}

void CCommonUiCtrl::CloseHicPanel() {
    if (hicPanelState != 0 && hicPanelState != 4) {
        hicPanelState = 4;
    }
}

void CCommonUiCtrl::HideMenuTitle() {
    if (menuTitleState != 2 && menuTitleIndex != -1) {
        menuTitleState = 2;
    }
}

void CCommonNoticeWindow::Open(const char* shown) {
    text = shown != nullptr ? shown : "";
    if (text.size() > 2048) {
        text.resize(2048);
    }
    state = 1;
    ++opens;
}

void CCommonUiCtrl::Update(float step) {
    CLoadingScreen::GetInstance()->Update(step);
    if (infoWindowState == kInfoOpening) {
        infoWindowState = kInfoOpen;
        infoWindowAnimation = infoWindowVariant == 1 ? "loop1" : "loop";
    } else if (infoWindowState == kInfoClosing) {
        infoWindowAnimation = infoWindowVariant == 1 ? "out1" : "out";
        infoWindowState = kInfoClosed;
    }
    if (hicPanelState == 4) {
        hicPanelState = 0;
    }
}
