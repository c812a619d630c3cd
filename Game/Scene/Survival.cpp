/*
 * Runs the select screen as a chain of posted steps, where Step does the work of one number and
 * posts the next. The update method advances the screen and turns its decisions into steps, while
 * the tutorial and the character select come back through the event numbers handed to them. Both
 * methods share _state and _screen. A cancelled character select reopens the screen through
 * openSelect, the same way in as the first opening.
 */
#include "Game/Scene/Survival.h"

#include "Game/Context/GameCom.h"
#include "Game/Scene/CharacterSelect.h"
#include "Game/Stage/Tutorial.h"
#include "Menu/MainMenuUiCtrl.h"

namespace {

constexpr std::uint64_t kSurvivalArenaBytes = 0x2000000; // 32 MiB
constexpr std::int32_t kTutorialClosed = 5;

} // namespace

TSurvival::~TSurvival() {
    _screen.Release();
}

std::int32_t TSurvival::first() {
    _catalog.Initialize(kSurvivalArenaBytes);
    _screen.Init();
    PostStep(1);
    return Idle;
}

std::int32_t TSurvival::openSelect() {
    // Waits by posting the current state again, so the calling step is retried until the info
    // window has settled.
    if (!IsInfoWindowSettled()) {
        PostStep(_state);
        return Idle;
    }
    _screen.subScreen = 0;
    _screen.OpenSurvivalSelect();
    PostStep(4);
    return Idle;
}

std::int32_t TSurvival::Step(std::int32_t number) {
    CGameCom& game = *Game();
    switch (number) {
    case 1:
        LoadScreen(_screen, _catalog, "GameMode", 2);
        return Idle;
    case 2:
        BuildScreenOrRefuse(_screen, _catalog, 3);
        return Idle;
    case 3:
        return openSelect();
    case 4:
        // Also passed after a cancelled character select, since openSelect posts 4; an already
        // open tutorial then leads straight to 5.
        if (game.IsTutorialOpen(kTutorial)) {
            PostStep(5);
            return Idle;
        }
        game.OpenTutorial(kTutorial);
        CloseInfoWindowIfShown();
        // Stepping back from its first page leaves it open.
        CreateTutorialTask(this, kTutorialClosed, kTutorial, 1);
        return Idle;
    case 5:
        return Running;
    case 7:
        if (!IsInfoWindowSettled()) {
            PostStep(7);
            return Idle;
        }
        if (CMainMenuUiCtrl* menu = CMainMenuUiCtrl::GetInstance()) {
            menu->PlaySidePanel(false);
        }
        CloseInfoWindowIfShown();
        CloseHicPanel();
        return openSelect();
    case 9: {
        // The result has to be read before Release; 2 reports 11, and any other result reports 13.
        const std::int32_t report = _screen.GetResult() == 2 ? 11 : 13;
        _screen.Release();
        return ReportEvent(report);
    }
    default:
        return state();
    }
}

std::int32_t TSurvival::update() {
    if (_state < 5 || _state > 8 || IsStepPending()) {
        return Running;
    }
    _screen.Update(DisplayFrameStep());
    if (_state != 5) {
        return Running;
    }
    if (_screen.subScreen == -1) {
        PostStep(9);
        return Running;
    }
    if (_screen.subScreen != 0 || _screen.listState != -1) {
        return Running;
    }
    if (_screen.listDecision == 1) {
        PostStep(6);
        if (CMainMenuUiCtrl* menu = CMainMenuUiCtrl::GetInstance()) {
            menu->HideAll();
        }
        // Set at once so that later updates still advance the screen but return before reading
        // listDecision, which would otherwise open a second character select.
        _state = 6;
        CGameCom& game = *Game();
        CreateCharacterSelect(this, &game,
                              {.confirmEvent = 9,
                               .cancelEvent = 7,
                               .missionFlag = game.gameMode == 2 ? std::uint8_t{1} : std::uint8_t{0}});
    } else if (_screen.listDecision == -1) {
        PostStep(9);
    }
    return Running;
}
