#include "Game/Scene/StoryMode.h"

#include "Game/Context/GameCom.h"
#include "Game/Scene/CharacterSelect.h"
#include "Menu/MainMenuUiCtrl.h"

namespace {

constexpr std::uint64_t kCatalogArenaBytes = 0x2000000; // 32 MiB

} // namespace

std::int32_t StoryReport(std::int32_t decision) {
    switch (decision) {
    case 0:
        return 9;
    case 1:
        return 10;
    case 2:
        return 11;
    default:
        return 13;
    }
}

TStoryMode::~TStoryMode() {
    _screen.Release();
}

std::int32_t TStoryMode::first() {
    _catalog.Initialize(kCatalogArenaBytes);
    _screen.Init();
    PostStep(1);
    return Idle;
}

std::int32_t TStoryMode::StoryDecision() const {
    if (_screen.subScreen == 0) {
        return _screen.storyDecision;
    }
    if (_screen.subScreen == 1 && _screen.chapterListState == -1 && _screen.chapterDecision == 1) {
        return CGameModeUiCtrl::kChapterSelect;
    }
    return CGameModeUiCtrl::kNone;
}

std::int32_t TStoryMode::Step(std::int32_t number) {
    CGameCom& game = *Game();
    CMainMenuUiCtrl* menu = CMainMenuUiCtrl::GetInstance();
    switch (number) {
    case 1:
        LoadScreen(_screen, _catalog, "GameMode", 2);
        return Idle;
    case 2:
        BuildScreenOrRefuse(_screen, _catalog, 3);
        return Idle;
    case 3:
        _screen.OpenStoryMenu();
        game.gameMode = 1;
        _screen.subScreen = 0;
        CloseInfoWindowIfShown();
        PostStep(4);
        return Idle;
    case 4:
        PostStep(5);
        return Idle;
    case 5:
        return Running;
    case 6:
        if (menu != nullptr) {
            menu->PlaySidePanel(true);
        }
        _screen.OpenStoryMenu();
        game.gameMode = 1;
        _screen.subScreen = 0;
        CloseInfoWindowIfShown();
        return Running;
    case 7:
        game.gameMode = 5;
        _screen.OpenChapterSelect();
        _screen.subScreen = 1;
        if (menu != nullptr) {
            menu->PlaySidePanel(true);
        }
        CloseInfoWindowIfShown();
        return Running;
    case 9: {
        _state = 0;
        CloseHicPanel();
        const std::int32_t report = StoryReport(StoryDecision());
        _screen.Release();
        return ReportEvent(report);
    }
    default:
        return state();
    }
}

bool TStoryMode::selectCharacters(std::int32_t cancelEvent) {
    if (!_infoOpened) {
        HideMenuTitle();
        CloseHicPanel();
        OpenInfoWindow(1);
        _infoOpened = true;
    }
    if (!IsInfoWindowSettled()) {
        return false;
    }
    _infoOpened = false;
    if (CMainMenuUiCtrl* menu = CMainMenuUiCtrl::GetInstance()) {
        menu->HideAll();
    }
    CreateCharacterSelect(this, Game(), {.confirmEvent = 9, .cancelEvent = cancelEvent, .missionFlag = 0});
    return true;
}

std::int32_t TStoryMode::update() {
    if (_state < 3 || _state > 8 || IsStepPending()) {
        return Running;
    }
    CGameCom& game = *Game();
    _screen.Update(DisplayFrameStep());
    const std::int32_t decision = StoryDecision();
    if (game.gameMode == 1) {
        game.currentArea = game.continueArea;
        game.SetFlag("UseInitialCharacter", game.IsFinalChapterCleared() ? 0 : 1);
    }
    switch (decision) {
    case CGameModeUiCtrl::kNone:
        return Running;
    case CGameModeUiCtrl::kChapterSelect:
        return selectCharacters(7) ? Idle : Running;
    case CGameModeUiCtrl::kBack:
        HideMenuTitle();
        PostStep(9);
        return Idle;
    case CGameModeUiCtrl::kContinue:
        game.continueFlowStep = game.GetVar("StoryFlowIndex");
        game.continueArea = game.GetVar("StoryArea");
        game.continueEvent = game.GetVar("StoryRestartEvent");
        game.continueFlag = 1;
        [[fallthrough]];
    default:
        if (game.IsFinalChapterCleared()) {
            return selectCharacters(6) ? Idle : Running;
        }
        HideMenuTitle();
        PostStep(9);
        return Idle;
    }
}
