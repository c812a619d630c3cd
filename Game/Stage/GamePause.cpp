#include "Game/Stage/GamePause.h"

#include "Common/SystemSound.h"
#include "Common/TimeScaleComponent.h"
#include "Game/Boot/Load.h"
#include "Game/Context/GameCom.h"
#include "Game/Player/PlayerController.h"
#include "Game/Scene/MenuModeTask.h"
#include "Game/Scene/Music.h"
#include "Game/Scene/Option.h"
#include "Game/Stage/Tutorial.h"
#include "Menu/PauseUiCtrl.h"
#include "Menu/Quest/TQuest.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Ui/CommonUiCtrl.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/TimerDeltaTime.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

constexpr std::int32_t kFirstTutorial = 1;
constexpr std::int32_t kLastTutorial = 15;

} // namespace

TGamePause::TGamePause(CGameCom* game, const std::int32_t (&returnEvents)[3], TPlayerController* controller)
    : events{returnEvents[0], returnEvents[1], returnEvents[2]}, _game(game), _quest(game), _music(game),
      _option(game), _controller(controller) {
    XelEngine::WorldManager::getInstance()->params()->worldTimeScale = 1.0f;
    if (CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance()) {
        pause->SetAllActive(true);
    }
}

TGamePause::~TGamePause() {
    XelEngine::WorldManager::getInstance()->params()->worldTimeScale =
        CTimeScaleComponent::TimeScaleFactor() * CTimeScaleComponent::BaseTimeScale();
}

void TGamePause::recordBgm() {
    const CSystemSound* sound = CSystemSound::GetGlobal();
    const char* name = sound != nullptr ? sound->GetCurrentBgmName() : "";
    std::strncpy(_bgmName, name, sizeof _bgmName - 1);
    _bgmName[sizeof _bgmName - 1] = '\0';
}

std::int32_t TGamePause::first() {
    recordBgm();
    if (_game->GetVar("NowActionPlayTime") < 1) {
        std::printf("Pause: not before a second of play; play goes on.\n");
        std::fflush(stdout);
        return event(16);
    }
    std::printf("Pause: opened.\n");
    std::fflush(stdout);
    _catalog.Initialize(kCatalogBytes);
    return event(3);
}

void TGamePause::releaseScreens() {
    _quest.Release();
    _music.Release();
    _option.Release();
}

bool TGamePause::Resume() {
    releaseScreens();
    CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance();
    if (pause != nullptr) {
        pause->SetAllActive(false);
    }
    if (pause != nullptr && pause->restartRequested) {
        postEvent(1);
    } else if (pause != nullptr && pause->retireRequested) {
        postEvent(2);
    } else {
        postEvent(0);
    }
    return true;
}

void TGamePause::postParent(std::int32_t event) {
    if (parent() != nullptr) {
        parent()->postEvent(event);
    }
}

void TGamePause::closePauseScreen() {
    if (CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance()) {
        pause->Close();
    }
}

template <typename Screen> void TGamePause::load(Screen& screen, const char* name, std::int32_t event) {
    screen.Init();
    screen.Load(&_catalog, name);
    CreateLoadTask(this, event)->AddCacheResource(&_catalog);
}

std::int32_t TGamePause::event(std::int32_t argument) {
    CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance();
    switch (argument) {
    case 0:
        std::printf("Pause: play resumed.\n");
        std::fflush(stdout);
        _pauseState = kLeaving;
        closePauseScreen();
        _game->RequestWriteSave();
        postParent(events[0]);
        return Finished;
    case 1:
    case 2:
        std::printf(argument == 1 ? "Pause: the stage starts again.\n" : "Pause: retired to the menu.\n");
        std::fflush(stdout);
        _pauseState = kLeaving;
        closePauseScreen();
        postParent(events[argument]);
        return Idle;
    case 3:
        if (pause != nullptr) {
            pause->OpenPause();
        }
        CreateLoadTask(this, 4)->AddCacheResource(&_catalog);
        return Idle;
    case 4:
        _pauseState = kMenu;
        return Running;
    case 5:
        _pauseState = kOption;
        load(_option, "option", 6);
        return Idle;
    case 6:
        _catalog.MarkAllDone();
        try {
            _option.Setup();
        } catch (const std::exception& error) {
            // Without its screen the options come straight back to the pause menu.
            Xellib::DebugLog::getInstance().printError(
                tsd::string((std::string("options screen refused: ") + error.what()).c_str()));
        }
        if (pause != nullptr) {
            pause->OpenSmartphoneMenu();
        }
        appendChild(new TOption(_game, 7));
        return Idle;
    case 7:
        _pauseState = kMenu;
        if (pause != nullptr) {
            pause->CloseSmartphoneMenu();
        }
        if (_game->eventObject != nullptr) {
            _game->eventObject->GetParent()->Send(CHashWrap("ResizeWindowPostEffect"), _game);
        }
        return Running;
    case 8:
        _pauseState = kQuest;
        load(_quest, "Quest", 9);
        return Idle;
    case 9:
        _catalog.MarkAllDone();
        SetupScreenOrRefuse(_quest);
        appendChild(new TQuest(_game, 10, true));
        return Idle;
    case 10:
        _pauseState = kMenu;
        return Running;
    case 11:
        _pauseState = kMusic;
        load(_music, "Music", 12);
        return Idle;
    case 12:
        _catalog.MarkAllDone();
        SetupScreenOrRefuse(_music);
        if (pause != nullptr) {
            pause->OpenSmartphone(false);
        }
        appendChild(new TMusic(_game, 13));
        return Idle;
    case 13:
        _pauseState = kMenu;
        if (pause != nullptr) {
            pause->CloseSmartphone(false);
        }
        recordBgm();
        return Running;
    case 14:
        _pauseState = kTutorial;
        CreateTutorialTask(this, 15, _game->GetVar("TutorialEvent"), 0);
        return Idle;
    case 15:
        _game->SetVar("TutorialEvent", 0);
        _pauseState = kMenu;
        if (pause != nullptr) {
            pause->tutorialList.pollState = 0;
            pause->tutorialList.result = 0;
        }
        if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
            CCommonWindow& window = common->commonWindow;
            window.SetListCursor(window.top + window.cursor);
        }
        return Running;
    case 16:
        _pauseState = kRefused;
        return Running;
    default:
        return Idle;
    }
}

std::int32_t TGamePause::takeOut() {
    releaseScreens();
    if (CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance()) {
        pause->SetAllActive(false);
    }
    return event(0);
}

std::string TGamePause::shownScreen() const {
    const CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance();
    return pause != nullptr ? pause->GetScreenName() : std::string();
}

std::int32_t TGamePause::update() {
    switch (_pauseState) {
    case kMenu: {
        // The menu is driven whatever music plays: a change of music from elsewhere must not leave the
        // pause unanswerable.
        CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance();
        if (pause == nullptr || !pause->IsOpen()) {
            closePauseScreen();
            Resume();
            return Idle;
        }
        pause->Update(GetTimerDeltaTime());
        switch (pause->state) {
        case CPauseUiCtrl::kOption:
            postEvent(5);
            break;
        case CPauseUiCtrl::kQuest:
            postEvent(8);
            break;
        case CPauseUiCtrl::kMusic:
            postEvent(11);
            break;
        case CPauseUiCtrl::kTutorialList: {
            const std::int32_t tutorial = _game->GetVar("TutorialEvent");
            if (tutorial >= kFirstTutorial && tutorial <= kLastTutorial) {
                postEvent(14);
            }
            break;
        }
        default:
            break;
        }
        releaseScreens();
        return Running;
    }
    case kOption:
    case kQuest:
    case kMusic:
    case kTutorial:
        return Idle;
    case kRefused:
        // The controller's pause request is only latched off once this pause has ended, so waiting for
        // it would never end: wait only while the window stays in the background (which would ask again).
        if (_controller == nullptr || !_controller->PauseRequestHeld()) {
            postEvent(0);
        }
        return Running;
    default:
        postEvent(0);
        return Idle;
    }
}
