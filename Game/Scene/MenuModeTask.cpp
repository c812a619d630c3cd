#include "Game/Scene/MenuModeTask.h"

#include "Game/Boot/Load.h"
#include "Menu/MenuCtrlBase.h"
#include "Ui/CommonUiCtrl.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/TimerDeltaTime.h"

#include <exception>
#include <string>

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
        common->menuTitle.Close();
    }
}

float DisplayFrameStep() {
    return GetTimerDeltaTime();
}

std::int32_t CMenuModeTask::takeOut() {
    CloseBorrowedScreens();
    return ReportEvent(BackEvent());
}

std::string CMenuModeTask::shownScreen() const {
    return _shown != nullptr ? _shown->GetScreenName() : std::string();
}

void CMenuModeTask::LoadScreen(CMenuCtrlBase& screen, CFileCatalog& catalog, const char* name,
                               std::int32_t event) {
    Shows(&screen);
    screen.Load(&catalog, name);
    CreateLoadTask(this, event)->AddCacheResource(&catalog);
}

void CMenuModeTask::BuildScreen(CMenuCtrlBase& screen, CFileCatalog& catalog, std::int32_t step) {
    catalog.MarkAllDone();
    screen.Setup();
    PostStep(step);
}

bool SetupScreenOrRefuse(CMenuCtrlBase& screen) {
    try {
        screen.Setup();
        return true;
    } catch (const std::exception& error) {
        Xellib::DebugLog::getInstance().printError(
            tsd::string((screen.GetScreenName() + " refused: " + error.what()).c_str()));
        return false;
    }
}

void CMenuModeTask::BuildScreenOrRefuse(CMenuCtrlBase& screen, CFileCatalog& catalog, std::int32_t step) {
    catalog.MarkAllDone();
    SetupScreenOrRefuse(screen);
    PostStep(step);
}

void CMenuModeTask::OpenWhenInfoWindowSettled() {
    if (_state == 3 && IsInfoWindowSettled()) {
        CloseInfoWindowIfShown();
        PostStep(4);
    }
}

void CMenuModeTask::WatchScreen(CMenuCtrlBase* screen, const std::int32_t* closingState, std::int32_t step) {
    if (_state != 5) {
        return;
    }
    Shows(screen);
    if (screen != nullptr) {
        screen->Update(DisplayFrameStep());
    }
    if (screen == nullptr || *closingState == -1) {
        PostStep(step);
    }
}
