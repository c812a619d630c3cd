#include "Game/Stage/GameAction.h"

#include "Common/EffectGrid.h"
#include "Common/Fade.h"
#include "Common/FieldSound.h"
#include "Common/ShaderPatcher.h"
#include "Common/StartSettingsReader.h"
#include "Common/WorldFrameStep.h"
#include "Game/Camera/PlayerCamera.h"
#include "Game/Character/CoolFinishScript.h"
#include "Game/Context/GameCom.h"
#include "Game/Demo/ActorOffice.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Inventory/GameInventory.h"
#include "Game/Movie/PlayMovie.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnIterator.h"
#include "Game/Pawn/PawnManager.h"
#include "Game/Pawn/PawnScript.h"
#include "Game/Placement/EventPack/EventPack.h"
#include "Game/Placement/EventPack/PlacementEvents.h"
#include "Game/Player/PlayerController.h"
#include "Game/Presentation/ScreenBlood.h"
#include "Game/Scene/GameScene.h"
#include "Game/Scene/SceneEventHub.h"
#include "Game/Script/FlowController.h"
#include "Game/Stage/BarrierManager.h"
#include "Game/Stage/GameClear.h"
#include "Game/Stage/GameOver.h"
#include "Game/Stage/GamePause.h"
#include "Game/Stage/StageServices.h"
#include "Game/Stage/Talk.h"
#include "Game/Stage/Tutorial.h"
#include "Pomlib/Audio/AppAudio.h"
#include "Runtime/Private/EngineFrame.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Ui/Action/ActUiCtrl.h"
#include "Xellib/Source/System/DebugPrintf.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr std::int32_t kPractice = 4;
constexpr std::int32_t kSurvival = 3;
constexpr std::int32_t kMission = 2;
constexpr std::int32_t kOneHitCondition = 5;

using Timer = TTimerEvent<std::function<void()>>;

// A timer child of the task; world timers stand still while the world is stopped.
Timer* startTimer(Xellib::Task* owner, std::function<void()> action, float interval, bool repeat,
                  bool worldTime, std::int32_t postedEvent = 0, bool post = false) {
    Timer* timer = Timer::Create(std::move(action), interval, repeat, nullptr, postedEvent, post);
    if (worldTime) {
        timer->timeSource = &GetGameTimerDeltaTime;
    }
    owner->appendChild(timer);
    return timer;
}

bool flagSet(const CGameCom& game, const char* name) {
    return game.HasVariable(name) && game.GetFlag(name) != 0;
}

// Turns by the yaw about the vertical axis, then moves to the place.
Xellib::Matrix44 placeAt(const Xellib::Vector4& place, float yaw) {
    Xellib::Matrix44 transform;
    Xellib::eulerToMatrix(transform, {0.0f, yaw, 0.0f, 0.0f});
    transform.m[0][3] = place.x;
    transform.m[1][3] = place.y;
    transform.m[2][3] = place.z;
    return transform;
}

void sendByte(TPawn* pawn, const char* event) {
    std::uint8_t value = 1;
    pawn->Send(CHashWrap(event), &value);
}

} // namespace

TGameAction::TGameAction(const CGameActionSetting& setting)
    : _setting(setting), _flow(setting.flow), _eventPack(setting.eventPack),
      _enemyManager(setting.enemyManager), _gameMode(setting.game->gameMode) {
    CGameCom* game = _setting.game;
    if (game->bootHub != nullptr) {
        game->bootHub->AddChild(&_bootEvents);
    }
    if (game->eventObject != nullptr) {
        game->eventObject->AddChild(&_appEvents);
    }
    game->RequestWriteSave();
    for (CDemoRequest* request : {&_coolFinishRequest, &_playerRequest}) {
        request->startEvent = 3;
        request->endEvent = 4;
        request->fadeFlag = 0;
        request->scriptFlag = 0;
    }
    if (_gameMode == kMission) {
        for (int i = 0; i < 3; ++i) {
            if (readConditionCode(i) == kOneHitCondition) {
                _oneHit = 1;
            }
        }
    }
    if (_enemyManager != nullptr) {
        _enemyManager->oneHit = _oneHit;
    }
    const std::string script = game->GetFlowScriptName().GetString();
    if (_gameMode == 1 && !flagSet(*game, "ContinueGame") && _setting.continueFlag == 0 &&
        (script == "cp01_lv00spt" || script == "cp02_lv00spt")) {
        _introFade = 1;
    } else {
        _introFade = flagSet(*game, "AreaChangeTopDemo") ? 1 : 0;
    }
    if (_gameMode == kSurvival) {
        game->SetVar("NowSurvivalWave", game->survivalStartWave);
    }

    const bool fadeInAtStart = _introFade == 0;
    _bootEvents.Bind("StartActionGame", [this, fadeInAtStart](void*) {
        _flowRunning = 1;
        if (fadeInAtStart && _setting.scene != nullptr) {
            _setting.scene->Send("GameFadeIn", nullptr);
        }
        return false;
    });
    _bootEvents.Bind("ActionFadeOut", [this](void* data) {
        const float frames = data != nullptr ? *static_cast<const float*>(data) : 0.0f;
        StartFade(0.0f, 1.0f, frames / 60.0f, true);
        return false;
    });
    _bootEvents.Bind("ActionFadeIn", [this](void* data) {
        const float frames = data != nullptr ? *static_cast<const float*>(data) : 0.0f;
        FadeFromBlack(frames / 60.0f);
        return false;
    });
    _bootEvents.Bind("ResetGameCamera", [this](void*) {
        TPawn* player = _playerController != nullptr ? _playerController->GetPlayerPawn() : nullptr;
        if (player != nullptr) {
            _playerController->FocusCameraOnPlayer();
            if (_camera != nullptr && _camera->currentBehavior != nullptr) {
                _camera->currentBehavior->SetYaw(player->GetRotateY() + kPi);
                _camera->update();
            }
        }
        return false;
    });
    _appEvents.Bind("PlayDemo", [this](void*) {
        collectOrbs();
        sendToTaggedPawns("Action", "Deactive");
        return false;
    });
    _appEvents.Bind("SaveCheckPoint", [this](void*) {
        sendApp("PlayActionGame");
        return true;
    });
    struct FlagBinding {
        const char* name;
        std::uint8_t TGameAction::*flag;
        std::uint8_t value;
    };
    const FlagBinding flags[] = {
        {"StartSparePlayer", &TGameAction::_playerUp, 1},
        {"GameOver", &TGameAction::_playerUp, 1},
        {"DownPlayer", &TGameAction::_playerUp, 0},
        {"SleepActionGame", &TGameAction::_playClockPause, 1},
        {"AwakeActionGame", &TGameAction::_playClockPause, 0},
    };
    for (const FlagBinding& binding : flags) {
        _appEvents.Bind(binding.name, [this, flag = binding.flag, value = binding.value](void*) {
            this->*flag = value;
            return false;
        });
    }
    SetAISwitch(true);
    sendApp("ToActionResolution");
}

TGameAction::~TGameAction() {
    // The tree deleted the children (and the pawns under them) before this.
    const bool hadPlayers = _playerController != nullptr;
    const TPlayerController* const ownController = _playerController;
    _playerController = nullptr;
    _camera = nullptr;
    _pawnManager = nullptr;
    _theater = nullptr;
    _talk = nullptr;
    _fade = nullptr;
    _preDemoFade = nullptr;
    _playClock = nullptr;
    _coolFinishAttacker = nullptr;
    OnDemoEnd();
    StopAllAmbience();
    SoundManager::StopTrack(2);
    for (std::int32_t track = 0; track <= 10; ++track) {
        SoundManager::StopTrack(track);
    }
    if (CBarrierManager* barriers = GetBarrierManager()) {
        barriers->DisappearAll();
    }
    if (_enemyManager != nullptr) {
        _enemyManager->SetPawnManager(nullptr);
    }
    // Nobody may ask the context for a player that went with this task.
    if (hadPlayers) {
        _setting.game->playerPawn = nullptr;
    }
    // Nor the inventory, which reaches the heroines' ring buffs through the controller.
    if (CGameInventory* inventory = CGameInventory::GetGlobal();
        inventory != nullptr && hadPlayers && inventory->GetPlayerController() == ownController) {
        inventory->SetPlayerController(nullptr);
    }
    sendApp("ToDefaultResolution");
    _bootEvents.RemoveAllHandlers();
    _appEvents.RemoveAllHandlers();
}

void TGameAction::bindPlayerHooks() {
    TPlayerController* controller = _playerController;
    controller->owner = this;
    controller->camera = _camera;
    controller->pawnManager = _pawnManager;
    // Every heroine's over-berserk look is the variant of the stage's own post effect.
    controller->overBerserkPostEffectName = [hub = _setting.sceneHub] {
        return hub != nullptr ? hub->MakeOverBerserkPostEffectName() : CStringHash("overberserk_");
    };
    controller->playCutIn = [this](const char* name, TPawn* pawn) { PlayCutIn(name, pawn); };
    controller->coolFinishCutscene = [this](const CoolFinishStep& step, TPawn* attacker, TPawn* defeated) {
        StartCoolFinishDemo(step, attacker, defeated);
        return true;
    };
}

void TGameAction::sendApp(const char* name, void* data) {
    _appEvents.GetParent()->Send(CHashWrap(name), data);
}

void TGameAction::postScene(std::int32_t event) {
    if (parent() != nullptr) {
        parent()->postEvent(event);
    }
}

void TGameAction::postSelf(std::int32_t event, float delay, bool worldTime) {
    if (delay <= 0.0f) {
        PostEventAfter(this, 0.0f, event);
        return;
    }
    startTimer(
        this, [] {}, delay, false, worldTime, event, true);
}

std::int32_t TGameAction::readConditionCode(int which) const {
    if (_flow == nullptr) {
        return 0;
    }
    return _flow->ReadIndexWord(44 + std::uint32_t(which) * 4).value_or(0);
}

std::int32_t TGameAction::first() {
    return event(0);
}

void TGameAction::sendToTaggedPawns(const char* tag, const char* event) {
    if (_pawnManager == nullptr) {
        return;
    }
    CSendToPawn visitor{CHashWrap(tag), CHashWrap(event)};
    _pawnManager->Send(CHashWrap("RunSelecter"), &visitor);
}

void TGameAction::collectOrbs() {
    if (_pawnManager != nullptr) {
        _pawnManager->CollectOrbs();
    }
}

void TGameAction::FreezePawns() {
    if (_playerController != nullptr) {
        _playerController->Pause();
    }
    sendToTaggedPawns("Action", "Deactive");
}

void TGameAction::UnfreezePawns() {
    sendToTaggedPawns("Action", "Active");
    if (_playerController != nullptr) {
        _playerController->LatchPadEdges();
    }
}

void TGameAction::RequestDemo(const CDemoRequest& request) {
    if (_requestPending != 0) {
        return;
    }
    _requestPending = 1;
    _pendingRequest = request;
    _pendingRequest.startEvent = 3;
    _pendingRequest.endEvent = 4;
}

void TGameAction::AddDemoCast(const CDemoCastEntry& entry) {
    CStartSettingsReader* settings = CStartSettingsReader::GetGlobal();
    if (settings == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    const CHashWrap pawnName = entry.pawn != nullptr ? entry.pawn->GetNameHash() : CHashWrap();
    const CHashWrap castName = hashTableAt(settings->GetGroup(CHashWrap("ToDemoPawn")).names, pawnName);
    if (_theater != nullptr) {
        _theater->actorOffice->castSettings[castName] = entry;
    }
}

void TGameAction::CastPlayersInDemo() {
    if (_playerController == nullptr) {
        return;
    }
    for (PlayerEntry* player : {_playerController->GetCurrentPlayer(), _playerController->GetNextPlayer()}) {
        if (player == nullptr) {
            continue;
        }
        CDemoCastEntry cast;
        cast.names.emplace(CHashWrap("EquipEkoSubWeapon"), "EquipEkoSubWeapon");
        cast.killStagePawn = 0;
        cast.syncAppearance = 1;
        cast.moveStagePawn = 1;
        if (player->pawn != nullptr) {
            cast.pawn = player->pawn;
            cast.script = player->pawn->GetScript();
            cast.syncAppearance = 0;
        }
        AddDemoCast(cast);
    }
}

void TGameAction::castSafely(const char* what, const std::function<void()>& cast) {
    // A pawn the start settings do not list, or an empty roster: the cutscene plays without the cast.
    try {
        cast();
    } catch (const std::out_of_range& error) {
        DebugPrintf("GameAction: %s not cast: %s\n", what, error.what());
    }
}

void TGameAction::StartCoolFinishDemo(const CoolFinishStep& data, TPawn* attacker, TPawn* defeated) {
    if (attacker == nullptr || defeated == nullptr) {
        return;
    }
    const Xellib::Vector4 at = attacker->GetTrans();
    const CCoolFinishArea* area = _eventPack != nullptr ? _eventPack->FindNearestCoolFinishArea(at) : nullptr;
    std::int32_t playCode = 1;
    std::int32_t roleCode = 1;
    Xellib::Vector4 place = at;
    float yaw = 0.0f;
    if (area != nullptr) {
        playCode = area->GetPlayCode();
        roleCode = area->GetRoleCode();
        place = area->GetPosition();
        yaw = area->GetRotation().y;
    }
    if (playCode != 1) {
        for (const char* event : {"DropOrb", "Dead", "Disappear"}) {
            defeated->Send(CHashWrap(event), nullptr);
        }
        return;
    }
    CDemoCastEntry victim;
    victim.script = defeated->GetScript();
    victim.pawn = defeated;
    victim.extra = _setting.enemyCatalog;
    victim.role = roleCode == 1 || roleCode == 2 ? roleCode : 0;
    victim.killStagePawn = 1;
    castSafely("the defeated pawn", [&] { AddDemoCast(victim); });
    CDemoCastEntry finisher;
    finisher.script = attacker->GetScript();
    finisher.pawn = attacker;
    castSafely("the attacker", [&] { AddDemoCast(finisher); });

    sendByte(attacker, "StartCoolFinishAttack");
    _coolFinishAttacker = attacker;
    _coolFinishRequest.name = data.scriptedFinish.GetString();
    _coolFinishRequest.transform = placeAt(place, yaw);
    sendApp("StartDemo");
    postSelf(12);
}

void TGameAction::StartPlayerDemo(const char* name, TPawn* pawn) {
    if (pawn == nullptr) {
        return;
    }
    CDemoCastEntry cast;
    cast.script = pawn->GetScript();
    cast.pawn = pawn;
    cast.moveStagePawn = 0;
    castSafely("the exchanging heroine", [&] { AddDemoCast(cast); });
    _playerRequest.name = name != nullptr ? name : "";
    _playerRequest.transform = placeAt(pawn->GetTrans(), pawn->GetRotateY());
    sendApp("StartDemo");
    RequestDemo(_playerRequest);
}

bool TGameAction::OnDemoStart() {
    if (_demoPlaying != 0) {
        return false;
    }
    _demoPlaying = 1;
    _setting.game->SetFlag("PlayingDemo", 1);
    ShaderPatcher::qk7Set().setDitherFlag(0);
    sendApp("ToDemoResolution");
    ClearScreenBloodComponents();
    if (_preDemoFade != nullptr) {
        _preDemoFade->setState(Finished);
        _preDemoFade = nullptr;
    }
    fadeInOpening();
    return _pendingRequest.stopFlow != 0;
}

void TGameAction::fadeInOpening() {
    // The stage's opening black is the scene's own screen fade, which the cutscene's fades do not
    // touch: the scene fades in under the first cutscene.
    if (_introFade != 0) {
        _introFade = 0;
        startTimer(
            this,
            [this] {
                if (_setting.scene != nullptr) {
                    _setting.scene->Send("GameFadeIn", nullptr);
                }
            },
            0.5f, false, false);
    }
}

void TGameAction::endUnplayedDemo() {
    // A request the theater dropped unplayed (no record): what waited for the cutscene goes on, the
    // action game blocked at its request among them.
    _setting.game->cutscenePending = 0;
    sendApp("EndDemo");
    fadeInOpening();
}

void TGameAction::OnDemoEnd() {
    if (_demoPlaying == 0) {
        return;
    }
    CGameCom* game = _setting.game;
    _demoPlaying = 0;
    game->SetFlag("PlayingDemo", 0);
    game->cutscenePending = 0;
    if (_camera != nullptr) {
        SetGameCameraToLayers(*_camera);
    }
    sendApp("EndDemo");
    XelEngine::WorldManager* world = XelEngine::WorldManager::getInstance();
    world->setGroupPause(false);
    world->setPause(false);
    if (_coolFinishAttacker != nullptr) {
        sendByte(_coolFinishAttacker, "EndCoolFinishAttack");
        _coolFinishAttacker->Send(CHashWrap("EndCoolFinishDemo"), nullptr);
        _coolFinishAttacker = nullptr;
        turnCameraBehindPlayer();
        game->DisableComboTiming();
    } else {
        sendToTaggedPawns("Action", "Active");
    }
    ShaderPatcher::qk7Set().setDitherFlag(1);
    sendApp("ToActionResolution");
}

void TGameAction::turnCameraBehindPlayer() {
    TPawn* player = _playerController != nullptr ? _playerController->GetPlayerPawn() : nullptr;
    if (player == nullptr) {
        return;
    }
    _playerController->FocusCameraOnPlayer();
    if (_camera != nullptr) {
        _camera->SetAngles(0.0f, player->GetRotateY() + kPi);
    }
}

TFade* TGameAction::CreateFade(float from, float to, float duration, std::int32_t event) {
    TFade* fade = CreateFadeTask(this);
    fade->Start(from, to, duration, event > 0 ? event : 0);
    fade->report = event > 0;
    sendApp("RegisterActionFade");
    fade->appendChild(new TTestamentTask(fade, [this](Xellib::Task*) { sendApp("UnregisterActionFade"); }));
    return fade;
}

void TGameAction::StartFade(float from, float to, float duration, bool noWatch) {
    if (_fade != nullptr) {
        _fade->setState(Finished);
        _fade = nullptr;
    }
    _fade = CreateFade(from, to, duration, -1);
    _fade->finishWhenDone = !noWatch;
    if (!noWatch) {
        _fade->appendChild(new TTestamentTask(_fade, [this](Xellib::Task* fade) {
            if (_fade == fade) {
                _fade = nullptr;
            }
        }));
    }
}

void TGameAction::FadeFromBlack(float duration) {
    StartFade(1.0f, 0.0f, duration, false);
}

void TGameAction::resetPlayerStatus() {
    if (CGameInventory* inventory = CGameInventory::GetGlobal()) {
        for (std::int32_t character = 0; character < 3; ++character) {
            inventory->ReapplyRingBuffs(character);
        }
    }
    if (_oneHit != 0 && _playerController != nullptr) {
        for (TPawn* player : _playerController->GetPlayers()) {
            float health = 1.0f;
            player->Send("SetMaxHealth", &health);
        }
    }
}

void TGameAction::startPlay() {
    resetPlayerStatus();
    if (_gameMode == kMission) {
        bool mainWeapon = false;
        bool subWeapon = false;
        for (int i = 0; i < 3; ++i) {
            const std::int32_t code = readConditionCode(i);
            mainWeapon = mainWeapon || code == 1;
            subWeapon = subWeapon || code == 2;
        }
        if (_playerController != nullptr && (mainWeapon || subWeapon)) {
            _playerController->EquipWeaponDirect(mainWeapon);
            _playerController->weaponShiftAllowed = 0;
        }
    } else if (_gameMode == kSurvival || _gameMode == kPractice) {
        sendApp("PlayActionGame");
    }
    startPlayClock();
}

void TGameAction::startPlayClock() {
    if (_playClock == nullptr) {
        _playClock = startTimer(
            this, [this] { tickPlayClock(); }, 1.0f, true, true);
    }
}

void TGameAction::tickPlayClock() {
    if (_playClockPause != 0) {
        return;
    }
    CGameCom* game = _setting.game;
    const std::int32_t now = game->GetVar("NowActionPlayTime");
    if (now < game->GetVar("RecordPlayTimeMax")) {
        game->SetVar("NowActionPlayTime", now + 1);
    }
}

void TGameAction::storeResults() {
    if (_playClock != nullptr) {
        _playClock->setState(Finished);
        _playClock = nullptr;
    }
    CGameCom* game = _setting.game;
    game->SetVar("ResultActionPlayTime", game->GetVar("NowActionPlayTime"));
    if (_gameMode == kSurvival) {
        game->SetVar("ResultSuvivalWave", game->GetVar("NowSurvivalWave"));
    }
}

void TGameAction::applyContinuePoint() {
    CGameCom* game = _setting.game;
    if (_setting.continueFlag != 0) {
        if (_playerController != nullptr) {
            _playerController->LookUpCarriedHpRates();
        }
        SetAISwitch(true);
        return;
    }
    if (game->continueFlag == 0) {
        game->continued = (game->continueEvent != 0 || game->continueArea != 0) ? 1 : 0;
        if (!(_gameMode == 1 && flagSet(*game, "ContinueGame"))) {
            return;
        }
    }
    game->continueFlag = 0;
    game->SetVar("FlowStep", game->continueFlowStep);
    if (_flow != nullptr) {
        _flow->ResetClocks();
    }
    if (_eventPack != nullptr && _playerController != nullptr) {
        if (const CPointEvent* point = _eventPack->FindPoint(game->continueEvent)) {
            _playerController->PlacePlayer(point->GetPosition(), point->GetRotation());
        }
    }
    game->currentArea = game->continueArea;
}

void TGameAction::StartNextSurvivalWave() {
    startTimer(
        this, [this] { _flowRunning = 1; }, 1.0f, false, true);
    CGameCom* game = _setting.game;
    game->ResumeSurvivalWave();
    if (CActUiCtrl* hud = CActUiCtrl::GetInstance()) {
        hud->ShowSurvivalWave();
    }
    game->SetVar("RecordSurvivalMission",
                 std::max(game->GetVar("RecordSurvivalMission"), game->GetVar("NowSurvivalWave")));
    if (_gameMode == kSurvival && game->bossGaugeMode != 0) {
        game->survivalBossCount += 1;
        game->bossGaugeMode = 0;
    }
}

bool TGameAction::OpenTutorial(std::int32_t number) {
    CGameCom* game = _setting.game;
    if (game->IsTutorialOpen(number)) {
        return false;
    }
    game->OpenTutorial(number);
    CreateTutorialTask(this, 6, number, 1);
    XelEngine::WorldManager::getInstance()->setPause(true);
    sendApp("StartActionTutorial");
    ApplyFixedKeyBindings();
    return true;
}

void TGameAction::onMissionSuccess() {
    CGameCom* game = _setting.game;
    _flowRunning = 0;
    storeResults();
    if (game->GetVar("ClearSceneFlow") != 0) {
        appendChild(new TGameClear(_playerController, _enemyManager, 11, game));
    } else {
        postSelf(11);
    }
}

void TGameAction::requestQueuedDemo() {
    CGameCom* game = _setting.game;
    std::vector<std::string> names = _flow->TakeQueuedDemoNames();
    if (names.empty()) {
        return;
    }
    CDemoRequest request;
    request.name = names.front().empty() && game->GetVoiceLanguageIndex() == 1 ? "en" : names.front().c_str();
    request.scriptFlag = 1;
    request.fadeFlag = flagSet(*game, "DemoLoopFade") ? 0 : 1;
    request.stopFlow = flagSet(*game, "StopDemoFlow") ? 1 : 0;
    castSafely("the players", [this] { CastPlayersInDemo(); });
    RequestDemo(request);
}

void TGameAction::startAreaChange() {
    CGameCom* game = _setting.game;
    if (_setting.scene != nullptr) {
        _setting.scene->Send("GameFadeOut", nullptr);
    }
    postSelf(5, 1.0f, false);
    SetAISwitch(false);
    XelEngine::WorldManager::getInstance()->setGroupPause(true);
    if (_talk != nullptr) {
        _talk->Shutdown();
    }
    if (_playerController != nullptr) {
        for (TPawn* player : _playerController->GetPlayers()) {
            game->PushPlayerHpRate(*player);
        }
    }
    game->SetFlag("NextAreaSignal", 0);
}

std::int32_t TGameAction::update() {
    CGameCom* game = _setting.game;
    if (CActUiCtrl* hud = CActUiCtrl::GetInstance()) {
        hud->Refresh();
    }
    CEffectGrid::Update();
    if (_gameMode != kPractice && _flowRunning != 0 && _playerUp != 0 && _flow != nullptr) {
        const float step = GetWorldFrameStep(true);
        _flow->Update(step);
        if (_eventPack != nullptr) {
            _eventPack->UpdateAreas();
            _eventPack->DispatchHits();
        }
        if (_enemyManager != nullptr) {
            _enemyManager->Update(step, [this] { return SpawnPawn(); });
        }
        if (CBarrierManager* barriers = GetBarrierManager()) {
            barriers->Update(game);
        }
        if (_flow->IsMissionSuccess()) {
            onMissionSuccess();
        } else if (game->GetVar("MissionFailed") != 0) {
            _flowRunning = 0;
            if (_gameMode == kSurvival) {
                storeResults();
                return event(11);
            }
            return event(10);
        } else if (const std::int32_t tutorial = _flow->GetTutorialEvent(); tutorial != 0) {
            const bool opened = OpenTutorial(tutorial);
            game->SetVar("TutorialEvent", 0);
            if (opened) {
                return Idle;
            }
        } else if (!game->GetRequestedDemos().empty()) {
            requestQueuedDemo();
        } else if (flagSet(*game, "NextAreaSignal")) {
            startAreaChange();
            return Idle;
        } else if (_gameMode == kSurvival && _nextWave == 0 && flagSet(*game, "NextWaveSignal")) {
            _nextWave = 1;
            postSelf(15);
        }
    }
    if (_requestPending != 0) {
        _requestPending = 0;
        if (_theater != nullptr) {
            _theater->addRequest(_pendingRequest);
        }
        if (_pendingRequest.stopFlow != 0) {
            return Idle;
        }
    }
    return Running;
}

std::int32_t TGameAction::event(std::int32_t argument) {
    return runEvent(argument);
}

std::int32_t TGameAction::runEvent(std::int32_t argument) {
    CGameCom* game = _setting.game;
    XelEngine::WorldManager* world = XelEngine::WorldManager::getInstance();
    switch (argument) {
    case 0: {
        _camera = new TPlayerCamera();
        appendChild(_camera);
        _pawnManager = TPawnManager::Create(this, game);
        if (_enemyManager != nullptr) {
            _enemyManager->SetPawnManager(_pawnManager);
            _enemyManager->SetFlow(_flow);
        }
        _playerController = new TPlayerController();
        appendChild(_playerController);
        _playerController->BindGameCom(game);
        bindPlayerHooks();
        _playerController->pauseEvent = 2;
        if (flagSet(*game, "UseTalkSystem")) {
            _talk = new TTalk(game, _setting.gameCatalog);
            appendChild(_talk);
        }
        _theater = new TDemoTheater(_setting.gameCatalog, _playerController,
                                    _setting.sceneHub != nullptr ? static_cast<IEvent*>(_setting.sceneHub)
                                                                 : game->eventObject,
                                    _pawnManager);
        appendChild(_theater);
        if (CGameInventory* inventory = CGameInventory::GetGlobal()) {
            inventory->SetPlayerController(_playerController);
        }
        postSelf(1);
        return Idle;
    }
    case 1:
        _appEvents.Bind("FieldBuild", [this](void*) {
            BuildField();
            return false;
        });
        BuildField();
        if (CGadgetManager* gadgets = GetCurrentGadgetManager()) {
            gadgets->SpawnGadgets(_pawnManager);
        }
        CreatePlayers();
        if (_gameMode == kPractice) {
            _practiceLimit = game->practice.value;
            startTimer(
                this, [this] { SpawnPracticeEnemy(); }, 0.05f, true, true);
        }
        applyContinuePoint();
        startTimer(
            this,
            [this] {
                if (_setting.game->playerPawn != nullptr && _enemyManager != nullptr) {
                    const Xellib::Vector4 position = _setting.game->playerPawn->GetTrans();
                    const float xyz[3] = {position.x, position.y, position.z};
                    _enemyManager->UpdateDistances(xyz);
                }
            },
            1.0f, true, true);
        startPlay();
        postScene(_setting.readyEvent);
        return Running;
    case 2: {
        world->setPause(true);
        if (_talk != nullptr) {
            _talk->postEvent(3);
        }
        const std::int32_t events[3] = {7, 8, _gameMode == kSurvival ? 17 : 9};
        appendChild(new TGamePause(game, events, _playerController));
        ApplyFixedKeyBindings();
        return Idle;
    }
    case 3:
        return OnDemoStart() ? Idle : Running;
    case 4:
        if (_demoPlaying == 0) {
            endUnplayedDemo();
        }
        OnDemoEnd();
        XelEngine::updateFrame();
        return Running;
    case 5:
        postScene(_setting.areaChangeEvent);
        return Idle;
    case 6:
        world->setPause(false);
        sendApp("EndActionTutorial");
        game->ApplyKeyConfig();
        return Running;
    case 7:
        world->setPause(false);
        if (_playerController != nullptr) {
            _playerController->LatchPadEdges();
            if (TPawn* player = _playerController->GetPlayerPawn()) {
                player->Send("TryRecovery", nullptr);
            }
        }
        if (_talk != nullptr) {
            _talk->Resume();
        }
        if (CGameInventory* inventory = CGameInventory::GetGlobal()) {
            for (std::int32_t character = 0; character < 3; ++character) {
                inventory->ReapplyRingBuffs(character);
            }
        }
        game->ApplyKeyConfig();
        return Running;
    case 8:
        postScene(_setting.restartEvent);
        game->ApplyKeyConfig();
        return Idle;
    case 9:
        ApplyFixedKeyBindings();
        postScene(_setting.stageEndEvent);
        return Idle;
    case 10:
        world->setPause(true);
        appendChild(new TGameOver(game, 8, 9));
        return Idle;
    case 11:
        if (_playerController != nullptr) {
            _playerController->RestoreCamera();
        }
        postSelf(9, 2.0f, true);
        return Idle;
    case 12: {
        TFade* fade = CreateFade(0.0f, 1.0f, 0.1f, 13);
        fade->finishWhenDone = false;
        _preDemoFade = fade;
        return Idle;
    }
    case 13:
        RequestDemo(_coolFinishRequest);
        return Running;
    case 14:
        return Running;
    case 15:
        if (_enemyManager == nullptr || _enemyManager->IsAllDisappeared()) {
            postSelf(16);
        } else {
            _enemyManager->DisappearAll();
            postSelf(15, 0.1f, false);
        }
        return Idle;
    case 16:
        if (game->GetVar("NowSurvivalWave") + 1 < game->GetVar("MaxSurvivalWave")) {
            _nextWave = 0;
            _flowRunning = 0;
            postScene(_setting.nextWaveEvent);
            sendApp("PauseSurvivalAction");
        } else {
            storeResults();
            postSelf(11);
        }
        return Running;
    case 17:
        storeResults();
        postScene(_setting.stageEndEvent);
        return Idle;
    default:
        return Idle;
    }
}
