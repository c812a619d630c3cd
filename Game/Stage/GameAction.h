#pragma once

#include "Game/Stage/DemoRequest.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"

#include <cstdint>
#include <functional>

class CEnemyManager;
class CEventPack;
class CFileCatalog;
class CFlowController;
class CGameCom;
class CPawnScript;
class CPlayerSlot;
struct CoolFinishStep;
class CSceneEventHub;
class TDemoTheater;
class TFade;
class TGameScene;
class TPawn;
class TPawnManager;
class TPlayerCamera;
class TPlayerController;
class TTalk;

// What the stage scene hands to the play task: the stage's parts and the events posted back to it.
struct CGameActionSetting {
    CGameCom* game = nullptr;
    TGameScene* scene = nullptr;
    CFlowController* flow = nullptr;
    CEventPack* eventPack = nullptr;
    CEnemyManager* enemyManager = nullptr;
    CFileCatalog* gameCatalog = nullptr;
    CFileCatalog* enemyCatalog = nullptr;
    CSceneEventHub* sceneHub = nullptr;
    std::int32_t readyEvent = 7;
    std::int32_t restartEvent = 15;
    std::int32_t stageEndEvent = 31;
    std::int32_t areaChangeEvent = 22;
    std::int32_t nextWaveEvent = 26;
    // Play continues into another area of the stage.
    std::uint8_t continueFlag = 0;
};

// Runs one stage while it is played: builds the camera, the pawn manager, the player controller, the
// talk and the theater, the field, the players and the gadgets; every frame runs the flow, the
// placement areas and the enemy manager, and turns the flow's success, failure, tutorials, cutscene
// requests, area changes and survival waves into its own events, and at the end into one of the five
// events of the stage scene.
// event 0 builds the children -> 1 starts the play -> running; 2 pause, 3/4 cutscene, 5 area change,
// 6 tutorial closed, 7 pause closed, 8 restart, 9 leave, 10 failure, 11 stage over, 12/13 cool-finish
// cutscene, 15/16 survival wave, 17 leave survival. Update thread.
class TGameAction : public CTask {
public:
    // Its parent waits for the event it posts when it ends.
    bool reportsToParent() const override { return true; }
    explicit TGameAction(const CGameActionSetting& setting);
    ~TGameAction() override;

    std::int32_t first() override;
    std::int32_t update() override;
    std::int32_t event(std::int32_t argument) override;

    // The scene begins the next survival wave.
    void StartNextSurvivalWave();
    void FreezePawns();
    void UnfreezePawns();

    // Cutscenes. A request waits as the pending one (its start and end events made 3 and 4) and goes to
    // the theater at the end of the play task's update; a request while one waits is dropped.
    void RequestDemo(const CDemoRequest& request);
    // Files the entry in the actor office's cast settings under its pawn's cast name, the start settings'
    // "ToDemoPawn" name of the pawn; throws std::out_of_range("invalid unordered_map<K, T> key") for
    // start settings without that group or a pawn the group does not list.
    void AddDemoCast(const CDemoCastEntry& entry);
    // Casts the player controller's current and next heroines; an index outside the roster throws
    // std::out_of_range("invalid vector<T> subscript").
    void CastPlayersInDemo();
    // A cool finish that plays as a cutscene at the nearest cool-finish area (or the attacker without
    // one); an area that says not to play only kills the defeated pawn.
    void StartCoolFinishDemo(const CoolFinishStep& data, TPawn* attacker, TPawn* defeated);
    // The player controller's exchange cutscene of that name, placed at the pawn.
    void StartPlayerDemo(const char* name, TPawn* pawn);
    // The controller's ecstasy cut-ins ("EXC_pl00_main" and the like) are its exchange cutscenes.
    void PlayCutIn(const char* name, TPawn* pawn) { StartPlayerDemo(name, pawn); }
    // Event 3: whether the flow stops while the cutscene plays (false for a second start).
    bool OnDemoStart();
    // Event 4 and the destructor; nothing unless a cutscene plays (event 4 for a request that never
    // played still ends the request's block, fades the opening in and lets talks go on).
    void OnDemoEnd();
    bool IsDemoPlaying() const { return _demoPlaying != 0; }

    // Fades. CreateFade makes a fade child that reports event (none for 0 or less); StartFade replaces
    // the current fade, which ends by itself unless noWatch; FadeFromBlack is StartFade(1, 0, watched).
    TFade* CreateFade(float from, float to, float duration, std::int32_t event);
    void StartFade(float from, float to, float duration, bool noWatch);
    void FadeFromBlack(float duration);
    TFade* GetFade() const { return _fade; }

    // A new pawn under the pawn manager; outside practice its stuns count as "RecordBreakAttack".
    TPawn* SpawnPawn();
    void CreatePlayers();
    void SpawnPracticeEnemy();
    // A field pawn from the current stage set's field script; the next "FieldDestruct" removes it.
    void BuildField();
    // Tutorial opened (false when it is open already).
    bool OpenTutorial(std::int32_t number);

    const CGameActionSetting& Setting() const { return _setting; }
    TPlayerController* GetPlayerController() const { return _playerController; }
    TPawnManager* GetPawnManager() const { return _pawnManager; }
    TDemoTheater* GetTheater() const { return _theater; }
    TTalk* GetTalk() const { return _talk; }
    std::int32_t PracticeSpawned() const { return _practiceSpawned; }
    std::int32_t PracticeDefeated() const { return _practiceDefeated; }
    std::int32_t PracticeLimit() const { return _practiceLimit; }
    bool IsFlowRunning() const { return _flowRunning != 0; }
    bool IsPlayerUp() const { return _playerUp != 0; }
    bool IsPlayClockPaused() const { return _playClockPause != 0; }
    bool IsIntroFade() const { return _introFade != 0; }
    bool IsOneHit() const { return _oneHit != 0; }

private:
    void sendApp(const char* name, void* data = nullptr);
    void postScene(std::int32_t event);
    void postSelf(std::int32_t event, float delay = 0.0f, bool worldTime = false);
    std::int32_t runEvent(std::int32_t argument);
    void startPlay();
    void resetPlayerStatus();
    void startPlayClock();
    void tickPlayClock();
    void storeResults();
    void applyContinuePoint();
    void onMissionSuccess();
    void requestQueuedDemo();
    void startAreaChange();
    void bindPlayerHooks();
    void castSafely(const char* what, const std::function<void()>& cast);
    void turnCameraBehindPlayer();
    // Fades the scene in from the stage's opening black, once.
    void fadeInOpening();
    // Event 4 for a request that never started.
    void endUnplayedDemo();
    void sendToTaggedPawns(const char* tag, const char* event);
    void collectOrbs();
    std::int32_t readConditionCode(int which) const;
    TPawn* setUpPlayer(CPawnScript* script, CPlayerSlot& slot, const float* practicePosition);
    void bindGameOver();

    CGameActionSetting _setting;
    CEvent _bootEvents;
    CEvent _appEvents;
    CDemoRequest _pendingRequest;
    CDemoRequest _coolFinishRequest;
    CDemoRequest _playerRequest;
    CFlowController* _flow;
    CEventPack* _eventPack;
    CEnemyManager* _enemyManager;
    TPlayerController* _playerController = nullptr;
    TPlayerCamera* _camera = nullptr;
    TPawnManager* _pawnManager = nullptr;
    TDemoTheater* _theater = nullptr;
    TTalk* _talk = nullptr;
    TFade* _fade = nullptr;
    Xellib::Task* _playClock = nullptr;
    TPawn* _coolFinishAttacker = nullptr;
    TFade* _preDemoFade = nullptr;
    std::int32_t _gameMode;
    std::int32_t _practiceSpawned = 0;
    std::int32_t _practiceDefeated = 0;
    std::int32_t _practiceLimit = 20;
    std::uint8_t _requestPending = 0;
    std::uint8_t _gameOverHandled = 0;
    std::uint8_t _flowRunning = 0;
    std::uint8_t _playerUp = 1;
    std::uint8_t _introFade = 0;
    std::uint8_t _oneHit = 0;
    std::uint8_t _nextWave = 0;
    std::uint8_t _demoPlaying = 0;
    std::uint8_t _playClockPause = 1;
};

// Builds a player character from the script for the player slot; the position counts in practice.
void SetUpPlayerPawn(const CGameActionSetting& setting, TPawn* pawn, CPawnScript* script, CPlayerSlot& slot,
                     const float* position);
// Builds a practice enemy from the scene's practice enemy script.
void SetUpPracticeEnemy(const CGameActionSetting& setting, TPawn* pawn);
// The story's chapter 23, not started from the chapter select, runs two flow scripts in turn.
bool IsTwoPartStage(const CGameCom& game);
