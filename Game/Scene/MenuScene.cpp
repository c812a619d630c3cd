#include "Game/Scene/MenuScene.h"

#include "Common/SystemSound.h"
#include "Game/Boot/Load.h"
#include "Game/Context/GameCom.h"
#include "Game/Scene/Equip.h"
#include "Game/Scene/Gallery.h"
#include "Game/Scene/MenuModeTask.h"
#include "Game/Scene/Option.h"
#include "Game/Scene/PracticeMenu.h"
#include "Game/Scene/Ranking.h"
#include "Game/Scene/Reward.h"
#include "Game/Scene/StoryMode.h"
#include "Game/Scene/Survival.h"
#include "Menu/PauseUiCtrl.h"
#include "Menu/Quest/TQuest.h"
#include "Ui/CommonUiCtrl.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/TTimerEvent.h"
#include "Xellib/Source/System/TimerDeltaTime.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

constexpr std::int32_t kMainMenu = 3;
constexpr std::int32_t kLeaving = 13;
constexpr std::int32_t kMenuSituation = 3;
constexpr std::int32_t kBackToMenu = 13;
// The menus share the look of the character select.
constexpr const char* kPostEffect = "CharacterSelect";

void setPauseActive(bool active) {
    if (CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance()) {
        pause->SetAllActive(active);
    }
}

void stopMusic() {
    if (CSystemSound* sound = CSystemSound::GetGlobal()) {
        sound->StopBgm();
    }
}

} // namespace

TMenuScene::TMenuScene(CGameCom* game, std::int32_t returnEvent)
    : CSceneTask(game, returnEvent), _questUi(game), _mainMenu(game), _optionUi(game),
      _sceneHub(game->eventObject) {
    _sceneHub.SetPostEffectName(kPostEffect);
    _sceneHub.RefreshPostEffect();
}

TMenuScene::~TMenuScene() = default;

std::int32_t TMenuScene::StateOfSelection(std::int32_t selection) {
    switch (selection) {
    case 0:
        return kMainMenu;
    case 1:
        return 4;
    case 2:
        return 5;
    case 3:
        return 6;
    case 4:
        return 7;
    case 5:
        return 8;
    case 6:
        return 9;
    case 7:
        return 11;
    default:
        return kLeaving;
    }
}

void TMenuScene::postStep(std::int32_t step) {
    if (!_stepPending) {
        _stepPending = true;
        PostEventAfter(this, 0.0f, step);
    }
}

std::int32_t TMenuScene::first() {
    ApplyFixedKeyBindings();
    setPauseActive(true);
    std::printf("TMenuScene::first()\n");
    std::fflush(stdout);
    _catalog.Initialize(kCatalogArenaBytes);
    _questUi.Init();
    _mainMenu.Init();
    _optionUi.Init();
    _state = 1;
    CreateLoadTask(this, 3)->AddCacheResource(&_catalog);
    return Idle;
}

void TMenuScene::writeGameMode(std::int32_t mode) {
    CGameCom& game = *GetGameCom();
    if (game.gameMode != mode) {
        game.gameMode = mode;
        if (mode == 4) {
            game.difficulty = 1;
        }
    }
}

void TMenuScene::startMode(std::int32_t event) {
    CGameCom* game = GetGameCom();
    switch (event) {
    case 14:
        writeGameMode(1);
        break;
    case 15:
        writeGameMode(2);
        break;
    case 17:
        writeGameMode(4);
        break;
    default:
        break;
    }
    OpenInfoWindow(1);
    CTask* mode = nullptr;
    switch (event) {
    case 14:
        mode = new TStoryMode(game);
        break;
    case 15:
        mode = new TSurvival(game);
        break;
    case 16:
        mode = new TEquip(game, kBackToMenu);
        break;
    case 17:
        mode = new TPracticeMenu(game, 12);
        break;
    case 18:
        mode = new TQuest(game, kBackToMenu, false);
        break;
    case 19:
        mode = new TGallery(game, kBackToMenu);
        break;
    case 20:
        mode = new TRanking(game, kBackToMenu);
        break;
    case 21:
        _mainMenu.PlaySidePanel(false);
        mode = new TOption(game, kBackToMenu);
        break;
    default:
        postStep(kBackToMenu);
        return;
    }
    appendChild(mode);
}

void TMenuScene::releaseScreens() {
    _questUi.Release();
    _mainMenu.Release();
    _optionUi.Release();
}

std::int32_t TMenuScene::startPlay(bool openInfoWindow) {
    _mainMenu.HideAll();
    _state = 0;
    stopMusic();
    releaseScreens();
    CloseHicPanel();
    HideMenuTitle();
    if (openInfoWindow) {
        OpenInfoWindow(1);
    }
    return End();
}

std::int32_t TMenuScene::event(std::int32_t number) {
    _stepPending = false;
    CGameCom& game = *GetGameCom();
    switch (number) {
    case 0:
        _state = 0;
        HideMenuTitle();
        if (parent() != nullptr) {
            parent()->postEvent(0);
        }
        setPauseActive(false);
        return Finished;
    case 1:
        _state = 0;
        HideMenuTitle();
        _mainMenu.HideAll();
        _mainMenu.Release();
        stopMusic();
        if (parent() != nullptr) {
            parent()->postEvent(1);
        }
        setPauseActive(false);
        return Idle;
    case 3:
        _questUi.Load(&_catalog, "Quest");
        _mainMenu.Load(&_catalog, "MainMenu");
        _optionUi.Load(&_catalog, "option");
        CreateLoadTask(this, 4)->AddCacheResource(&_catalog);
        return Idle;
    case 4:
        _catalog.MarkAllDone();
        SetupScreenOrRefuse(_questUi);
        try {
            _mainMenu.Setup();
        } catch (const std::exception& error) {
            // Without its screen the menu shows nothing; the scene still runs.
            Xellib::DebugLog::getInstance().printError(
                tsd::string((std::string("main menu refused: ") + error.what()).c_str()));
        }
        try {
            _optionUi.Setup();
        } catch (const std::exception& error) {
            // Without its screen the options come straight back.
            Xellib::DebugLog::getInstance().printError(
                tsd::string((std::string("options screen refused: ") + error.what()).c_str()));
        }
        _state = 2;
        postStep(5);
        return Idle;
    case 5:
        postStep(6);
        return Idle;
    case 6:
        _mainMenu.StartMainMenu();
        if (CSystemSound* sound = CSystemSound::GetGlobal()) {
            sound->PlaySituationBgm(kMenuMusic, kMenuSituation);
        }
        if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
            common->questClear.shown = 1;
            common->questClear.checking = 1;
        }
        postStep(7);
        return Idle;
    case 7:
        appendChild(new TReward(&game, 8));
        return Idle;
    case 8:
        _state = kMainMenu;
        return Running;
    case 9:
    case 12:
        game.SetFlag("ContinueGame", 0);
        return startPlay(true);
    case 10:
        return startPlay(true);
    case 11:
        game.SetFlag("ContinueGame", 0);
        return startPlay(false);
    case 13:
        if (!IsInfoWindowSettled()) {
            postStep(13);
            return Idle;
        }
        CloseInfoWindowIfShown();
        if (_mainMenu.IsBuilt()) {
            _mainMenu.busy = 1;
            _mainMenu.subScreen = CMainMenuUiCtrl::kMenuList;
            _mainMenu.OpenMainMenu();
            _mainMenu.PlaySidePanel(true);
        }
        _state = kMainMenu;
        return Running;
    default:
        if (number >= 14 && number <= 22) {
            startMode(number);
        }
        return Idle;
    }
}

std::int32_t TMenuScene::update() {
    if (_state == kMainMenu) {
        _mainMenu.Update(GetTimerDeltaTime());
        CSystemSound* sound = CSystemSound::GetGlobal();
        if (sound != nullptr && std::strncmp(sound->GetCurrentBgmName(), kMenuMusic, 7) != 0) {
            sound->PlayBgm(kMenuMusic);
        }
        if (_mainMenu.busy || _mainMenu.listState != -1) {
            return Running;
        }
        _state = StateOfSelection(_mainMenu.selection);
        if (_state == kMainMenu) {
            return Running;
        }
    }
    if (_state >= 4 && _state <= kLeaving && !_stepPending) {
        // States 4 to 12 start modes 14 to 22; leaving posts 1.
        postStep(_state == kLeaving ? 1 : _state + 10);
        return Idle;
    }
    return state();
}
