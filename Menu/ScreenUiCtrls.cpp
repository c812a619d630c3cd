#include "Menu/ScreenUiCtrls.h"

#include "Game/Context/GameCom.h"
#include "Ui/UiRoot.h"

#include <exception>

CGameModeUiCtrl::~CGameModeUiCtrl() {
    CGameModeUiCtrl::Release();
    storyMenu.ReleaseCallbacks();
}

void CGameModeUiCtrl::Init() {
    CMenuScreen::Init();
    page = -1;
}

void CGameModeUiCtrl::Setup() {
    Build(kPriority);
    try {
        storyMenu.Bind(_owner, this);
        chapterList.Bind(_owner, this);
    } catch (const std::exception&) {
        CMenuScreen::Release();
        CGameModeUiCtrl::Init(); // still the screen the task finds, unbuilt
        throw;
    }
    SortUiRoot();
}

void CGameModeUiCtrl::UpdateScreen(float) {
    storyMenu.Update();
    chapterList.Update();
    if (page == 0 && storyMenu.state == -1 && storyMenu.result == kChapterSelect) {
        chapterList.OpenChapterSelect();
        _owner->gameMode = 5;
        page = 1;
    } else if (page == 1 && chapterList.state == CChapterList::kClosed && chapterList.result == -1) {
        storyMenu.Open();
        _owner->gameMode = 1;
        page = 0;
    }
}

CSurvivalUiCtrl::~CSurvivalUiCtrl() {
    CSurvivalUiCtrl::Release();
}

void CSurvivalUiCtrl::Init() {
    CMenuScreen::Init();
    page = -1;
}

void CSurvivalUiCtrl::Setup() {
    Build(kPriority);
    try {
        chapterList.Bind(_owner, this);
    } catch (const std::exception&) {
        CMenuScreen::Release();
        CSurvivalUiCtrl::Init();
        throw;
    }
    SortUiRoot();
}

void CSurvivalUiCtrl::UpdateScreen(float) {
    chapterList.Update();
}

std::int32_t CSurvivalUiCtrl::GetResult() const {
    if (page == -1) {
        return 1;
    }
    if (page != 0 || chapterList.state != CChapterList::kClosed) {
        return 0;
    }
    return chapterList.result == 1 ? 2 : chapterList.result == -1 ? 1 : 0;
}
