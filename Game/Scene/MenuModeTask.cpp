#include "Game/Scene/MenuModeTask.h"

#include "Ui/CommonUiCtrl.h"
#include "Xellib/Source/System/TimerDeltaTime.h"

bool IsInfoWindowSettled() {
    const CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    return common == nullptr || common->IsInfoWindowSettled();
}

void CloseInfoWindowIfShown() {
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
        common != nullptr && common->IsInfoWindowShown()) {
        common->CloseInfoWindow();
    }
}

void OpenInfoWindow(std::int32_t variant) {
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        common->OpenInfoWindow(variant);
    }
}

void CloseHicPanel() {
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        common->CloseHicPanel();
    }
}

void HideMenuTitle() {
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        common->HideMenuTitle();
    }
}

float DisplayFrameStep() {
    return GetTimerDeltaTime();
}
