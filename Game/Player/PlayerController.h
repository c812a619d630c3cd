#pragma once

#include "Common/PriorityList.h"
#include "Common/WorldFrameStep.h"
#include "Game/Pawn/CharacterMovementComponent.h"
#include "Game/Pawn/PawnSelecter.h"
#include "PostEffect/PostEffectHandle.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/Listener.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CGameCom;
class TPawn;
class TPlayerCamera;
class TPlayerController;
class TPlayerMonitor;
namespace XelEngine {
class GameObject;
namespace Component {
class InputGamePad;
}
} // namespace XelEngine

// The argument of "StartTeleport" that brings the partner beside the controlled heroine: her position
// raised by 1.0, her yaw, the look point one unit to her side, the turn -pi/2, the focus byte 1 and
// whether she stands on the ground. The movement reads it under its older name.
using TeleportOrder = TeleportRequest;

// The argument of "MainUserPadShake": the vibration's time and strength.
struct PadShake {
    float time;
    float strength;
};

// One heroine of the roster. Entries are made in place and never move, so the handlers bound on the
// heroine may keep a pointer to theirs.
struct PlayerEntry {
    TPlayerController* controller = nullptr;
    CPriorityList postVolumes;
    TPawn* pawn = nullptr;
    std::int32_t characterIndex = -1;
    std::uint8_t overBerserk = 0;
    std::uint8_t available = 1;
    std::uint8_t subWeapon = 1;
    // The entry's and the controller's handlers on the heroine's hub; they go with her or the entry.
    CEvent event;
};

// Follows the window's background state into the controller's inBackground byte.
class BackgroundListener : public Xellib::ListenerBackground {
public:
    explicit BackgroundListener(std::uint8_t* flag) : _flag(flag) {}
    void onAnnex(Xellib::Annex* annex) override;

private:
    std::uint8_t* _flag;
};

// The task that turns the player's pad, keyboard and mouse into orders for the heroine she controls,
// keeps the roster of heroines with the character exchange, and hands the camera between its free and
// lock-on behaviours. Threads: Update thread (its update and the event handlers it binds).
class TPlayerController : public CTask {
public:
    TPlayerController();
    ~TPlayerController() override;

    std::int32_t first() override;
    // Always 2.
    std::int32_t update() override;

    // Operations of the stage's play task.
    void BindGameCom(CGameCom* game);
    void AddPlayer(TPawn* pawn);
    void PlacePlayer(const Xellib::Vector4& position, const Xellib::Vector4& rotation);
    void FocusCameraOnPlayer();
    void LatchPadEdges();
    void SuspendControl();
    // Undoes SuspendControl: the game camera on the draw layers again, the controlled heroine under the
    // pad again.
    void RestoreCamera();
    void EquipWeaponDirect(bool fixed);
    // Finds each player pawn's first entry in the context's carried-over health list; nothing changes.
    void LookUpCarriedHpRates();

    // Roster. GetCurrentPlayer throws std::out_of_range "invalid vector<T> subscript" for an index
    // outside the roster.
    PlayerEntry* GetCurrentPlayer();
    PlayerEntry* GetNextPlayer();
    TPawn* FindPlayerByName(const char* name) const;
    // The roster's pawns in order, and the controlled one (null when none).
    std::vector<TPawn*> GetPlayers() const;
    TPawn* GetPlayerPawn() const { return currentPawn; }
    // The paused state the pause button gives: the request latched, the camera held, the pad's held
    // buttons kept for the later edge latch. The play task freezes the stage with it.
    void Pause();
    // What asks for a pause without a press is still there: the window in the background. (Its pad state
    // is not read while the pause holds the stage, so a held button cannot count.)
    bool PauseRequestHeld() const;
    bool TryExchange(bool switchControl, bool retry);
    void ExchangeCharacter();
    void CheckPartnerDistance();
    void OnPlayerDown(TPawn* pawn);
    void OnTryRecovery();
    void PlayEcstasyCutIn(std::int32_t characterIndex);
    void UpdateSubWeaponFlags(std::int32_t index);

    // Control hand-over, used by the roster and the monitor.
    void TakeControl(TPawn* pawn);
    void ReleasePawn(TPawn* pawn, const char* event);
    void SetCurrentPlayer(TPawn* pawn);

    XelEngine::Component::InputGamePad* Pad() const { return pad; }
    std::size_t PlayerCount() const { return players.size(); }
    PlayerEntry& Player(std::size_t index) { return *players.at(index); }

    // The owner's hooks for what only the play task can do: the cut-in of that name on the heroine,
    // and a scripted cool finish that plays as a cutscene.
    std::function<void(const char* name, TPawn* pawn)> playCutIn;
    CoolFinishCutscene coolFinishCutscene;

    std::vector<std::unique_ptr<PlayerEntry>> players;
    XelEngine::GameObject* padObject = nullptr;
    CLockonPawnSelecter lockonSelecter;
    CCoolFinishPawnSelecter coolFinishSelecter;
    CEnemyPawnSelecter autoTargetSelecter;
    CPostEffectHandle overBerserkEffect;
    CPostEffectHandle postVolumeEffect;
    CEvent event;
    // The hub on which the scene's pawns answer "RunSelecter".
    IEvent* pawnManager = nullptr;
    TPlayerCamera* camera = nullptr;
    TPawn* currentPawn = nullptr;
    TPawn* dashPawn = nullptr;
    TPawn* lockonPawn = nullptr;
    TPawn* lockonRotatePawn = nullptr;
    TPawn* friendTeleportPawn = nullptr;
    XelEngine::Component::InputGamePad* pad = nullptr;
    CGameCom* gameCom = nullptr;
    // The name the over-berserk post effect is registered under (the scene hub's over-berserk name).
    std::function<CStringHash()> overBerserkPostEffectName;
    TPlayerMonitor* monitor = nullptr;
    Xellib::Task* exchangeTimer = nullptr;
    Xellib::Task* owner = nullptr;
    std::uint8_t inBackground = 0;
    BackgroundListener background{&inBackground};
    std::uint32_t padPressed = 0;
    std::uint32_t padHeld = 0;
    std::uint32_t padReleased = 0;
    std::uint32_t latchedHeld = 0;
    std::uint32_t edgePressed = 0;
    std::uint32_t edgeReleased = 0;
    std::uint32_t lockonButton = 0x100;
    std::uint32_t reloadButton = 0x200;
    std::int32_t pauseEvent = -1;
    std::int32_t currentIndex = 0;
    std::int32_t spareUses = 0;
    std::int32_t airExchanges = 0;
    std::uint8_t autoLockon = 0;
    std::uint8_t lockonActive = 0;
    std::uint8_t dashHeld = 0;
    std::uint8_t pausePending = 0;
    std::uint8_t lockonTargeted = 0;
    std::uint8_t overBerserkShown = 0;
    std::uint8_t weaponShiftAllowed = 1;
    std::uint8_t pauseAllowed = 1;
    std::uint8_t exchangeReady = 1;
    std::uint8_t exchangeStarted = 0;
    std::uint8_t switchOnExchange = 0;
    std::uint8_t lockonHold = 1;
    std::uint8_t controlActive = 0;
    std::uint8_t controlSuspended = 1;
    std::uint8_t playerDown = 0;
    std::uint8_t exchangeKeyReady = 1;
    std::uint8_t ecstasyTried = 0;
    std::uint8_t coolTarget = 0;

    void UpdateDashState();
    void UpdateLockonState();
    void UpdateLockonRotateState();
    void ApplyLockonKeyConfig();
    void UpdateExchangeReady();
    void UpdateCurrentPostVolume();
    void UpdateOverBerserkEffect();
    void UpdateUsePlayer1();
    void StartAutoLockon();

    // A timer child that calls function after seconds (every seconds when repeating); world-time
    // timers follow the world's time scale and stop while it pauses.
    template <typename F>
    Xellib::Task* StartTimer(float seconds, bool repeat, F function, bool worldTime = false) {
        auto* timer = TTimerEvent<F>::Create(std::move(function), seconds, repeat, nullptr, 0, false);
        if (worldTime) {
            timer->timeSource = &GetGameTimerDeltaTime;
        }
        appendChild(timer);
        return timer;
    }

private:
    void UpdatePauseCamera();
    void UpdatePlayerControl();
    void UpdateLockonInput();
    void UpdateCameraAndLockon(bool input);
    void TurnCameraBehindPlayer();
    void RunSelecter(CPawnIterator& selecter);
    // Whether the selecter's last run chose a pawn.
    static std::uint8_t Found(const CEnemyPawnSelecter& selecter);
    void SendToAll(const char* name);
    void Send(TPawn* pawn, const char* name, void* data = nullptr);
    void BindEntry(PlayerEntry& entry);
    void ApplyActionLocks(PlayerEntry& entry);
    void StartPartnerTeleport();
    std::uint32_t Pressed() const { return padPressed | edgePressed; }
    std::uint32_t Released() const { return padReleased | edgeReleased; }
};
