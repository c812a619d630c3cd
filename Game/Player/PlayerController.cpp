/*
 * Drives the controlled pawn once a frame: update samples the pad, then runs either the pause
 * camera or the control pass, which sends named events to the pawn. Pressed() and Released() join
 * the pad's own edges with those latched across a pause. TakeControl and ReleasePawn move the
 * monitor and the selecters' owner from pawn to pawn, while the dash and lock-on helpers remember
 * the pawn they last addressed, so that a change of pawn ends the state on the old one.
 */
#include "Game/Player/PlayerController.h"

#include "Common/SystemSound.h"
#include "Game/Camera/PlayerCamera.h"
#include "Game/Context/GameCom.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Player/MoveOrder.h"
#include "Game/Player/PlayerMonitor.h"
#include "Game/Player/PlayerPosition.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Input/AnalogPad.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/System/Annex.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

constexpr std::uint32_t kLUp = 0x1;
constexpr std::uint32_t kLDown = 0x4;
constexpr std::uint32_t kRRight = 0x10;
constexpr std::uint32_t kRUp = 0x20;
constexpr std::uint32_t kRLeft = 0x40;
constexpr std::uint32_t kRDown = 0x80;
constexpr std::uint32_t kR2 = 0x400;
constexpr std::uint32_t kL2 = 0x800;
constexpr std::uint32_t kR3 = 0x1000;
constexpr std::uint32_t kL3 = 0x2000;
// Three bits, 0x4000, 0x8000 and 0x10000; a press of any one of them asks for a pause.
constexpr std::uint32_t kPauseButtons = 0x1C000;

constexpr float kAutoTargetDistance = 7.0f;

// Whether both axes of logical pad 0's left analog stick rest, so the digital bits may stand in.
bool analogStickAtRest() {
    const Xellib::AnalogPad analog(0);
    return std::fabs(analog.getLeftX()) < 0.1f && std::fabs(analog.getLeftY()) < 0.1f;
}

} // namespace

void BackgroundListener::onAnnex(Xellib::Annex* annex) {
    ListenerBackground::onAnnex(annex);
    *_flag = isBackground() ? 1 : 0;
}

TPlayerController::TPlayerController() {
    background.notify();
    players.reserve(2);
    // Without a component manager pad and padObject stay null, which is why the later reads of pad
    // test it first.
    if (XelEngine::ComponentManager* manager = XelEngine::getComponentManager()) {
        XelEngine::createGameObject(manager, padObject);
        pad = XelEngine::Component::createInputGamePad(true);
        pad->setPadIndex(0);
        padObject->attachChild(pad);
    }
    overBerserkEffect.priority = 2;
    PlayerPosition() = Xellib::Vector4{};
    PlayerRotation() = Xellib::Vector4{};
}

TPlayerController::~TPlayerController() {
    if (padObject != nullptr) {
        XelEngine::releaseOwnedComponent(padObject);
    }
    for (auto& entry : players) {
        entry->postVolumes.Clear();
    }
}

std::int32_t TPlayerController::first() {
    if (gameCom != nullptr) {
        gameCom->SetLockonCursor(0);
        gameCom->SetDispCoolFinish(0);
    }
    return Running;
}

std::int32_t TPlayerController::update() {
    // Done before the pause check, so the shared position and rotation are also refreshed while
    // paused.
    if (currentPawn != nullptr) {
        PlayerPosition() = currentPawn->GetTrans();
        PlayerRotation() = currentPawn->GetRotate();
    }
    if (pad != nullptr) {
        padPressed = pad->getTrigger();
        padHeld = pad->getPress();
        padReleased = pad->getRelease();
    }
    // The early return keeps edgePressed, edgeReleased and a waiting friendTeleportPawn untouched;
    // the first update after pausePending is cleared deals with them.
    if (pausePending != 0) {
        if (currentPawn != nullptr) {
            UpdatePauseCamera();
        }
        return Running;
    }
    if ((gameCom == nullptr || gameCom->behaviorAllowed != 0) && currentPawn != nullptr) {
        UpdatePlayerControl();
    }
    if (airExchanges > 0 && currentPawn != nullptr && currentPawn->grounded != 0) {
        airExchanges = 0;
    }
    if (friendTeleportPawn != nullptr) {
        Send(friendTeleportPawn, "StartFriendTeleportAction");
        friendTeleportPawn = nullptr;
    }
    // Latched edges count for one unpaused update. Left set, a single press would act again every
    // frame.
    edgePressed = 0;
    edgeReleased = 0;
    UpdateUsePlayer1();
    return Running;
}

void TPlayerController::Send(TPawn* pawn, const char* name, void* data) {
    if (pawn != nullptr) {
        pawn->Send(CHashWrap(name), data);
    }
}

void TPlayerController::SendToAll(const char* name) {
    for (auto& entry : players) {
        Send(entry->pawn, name);
    }
}

// Begin and End bracket the visits that the pawn hub makes in answer to the event. With no hub
// they still run, so a selecter goes through its whole cycle without being offered a pawn.
void TPlayerController::RunSelecter(CPawnIterator& selecter) {
    selecter.Begin();
    if (pawnManager != nullptr) {
        pawnManager->Send(CHashWrap("RunSelecter"), &selecter);
    }
    selecter.End();
}

std::uint8_t TPlayerController::Found(const CEnemyPawnSelecter& selecter) {
    return selecter.best.valid != 0 && selecter.bestPawn != nullptr ? 1 : 0;
}

// ---- operations of the play task ----

void TPlayerController::BindGameCom(CGameCom* game) {
    // The first non-null context wins and later calls do nothing, so the handlers below are not
    // bound twice.
    if (gameCom != nullptr || game == nullptr) {
        return;
    }
    gameCom = game;
    if (game->eventObject != nullptr) {
        game->eventObject->AddChild(&event);
        event.Bind("FixOptionSetting", [this](void*) {
            ApplyLockonKeyConfig();
            return false;
        });
        event.Bind("UnlockPlayerBerserk", [this](void*) {
            SendToAll("UnlockBerserk");
            return false;
        });
        event.Bind("UnlockPlayerOverBerserk", [this](void*) {
            SendToAll("UnlockOverBerserk");
            return false;
        });
        event.Bind("UnlockPlayerSubWeapon", [this](void*) {
            UpdateSubWeaponFlags(1);
            return false;
        });
        event.Bind("PlayActionGame", [this](void*) {
            SendToAll("AwakeAutoAction");
            return false;
        });
        event.Bind("SleepActionGame", [this](void*) {
            SuspendControl();
            SendToAll("StartSleep");
            return false;
        });
        event.Bind("AwakeActionGame", [this](void*) {
            // RestoreCamera holds the same block. Whichever runs first clears controlSuspended,
            // and the other then leaves the control state alone. While playerDown is set the pawn
            // is taken again but controlActive stays 0.
            if (controlSuspended != 0) {
                controlActive = playerDown == 0 ? 1 : 0;
                controlSuspended = 0;
                TakeControl(currentPawn);
            }
            SendToAll("EndSleep");
            return false;
        });
        event.Bind("PauseSurvivalAction", [this](void*) {
            for (auto& entry : players) {
                Send(entry->pawn, "DisableGravity");
                Send(entry->pawn, "IgnoreFallDead");
            }
            return false;
        });
        event.Bind("ResumeSurvivalAction", [this](void*) {
            SendToAll("EnableGravity");
            return false;
        });
    }
    ApplyLockonKeyConfig();
}

void TPlayerController::PlacePlayer(const Xellib::Vector4& position, const Xellib::Vector4& rotation) {
    if (currentPawn == nullptr) {
        return;
    }
    currentPawn->SetTrans(position);
    currentPawn->SetRotate(rotation);
    FocusCameraOnPlayer();
    TurnCameraBehindPlayer();
}

void TPlayerController::FocusCameraOnPlayer() {
    if (camera == nullptr || currentPawn == nullptr) {
        return;
    }
    Xellib::Vector4 focus = currentPawn->GetTrans();
    focus.y += 1.0f;
    camera->state.current.focus = focus;
}

void TPlayerController::TurnCameraBehindPlayer() {
    if (camera == nullptr || currentPawn == nullptr) {
        return;
    }
    // Half a turn from the pawn's own yaw: a pawn at yaw 0 gives the behaviour pi. The camera is
    // updated at once, so the turn does not wait for its next regular update.
    camera->currentBehavior->SetYaw(currentPawn->GetRotateY() + kPi);
    camera->update();
}

// Ends the pause and compares the buttons held now with those Pause stored, since presses and
// releases made in between were not acted on. With 0x480 stored and 0x410 held, edgeReleased is
// 0x80 and edgePressed 0x10. kRDown is masked out of the presses, so pushing it during the pause
// does not start a jump through edgePressed.
void TPlayerController::LatchPadEdges() {
    pausePending = 0;
    if (camera != nullptr) {
        camera->frozen = 0;
    }
    const std::uint32_t held = pad != nullptr ? pad->getPress() : 0;
    edgeReleased = latchedHeld & ~held;
    edgePressed = held & ~latchedHeld & ~kRDown;
}

// Takes the pad away from the pawn until RestoreCamera or "AwakeActionGame". The flag makes a
// second call harmless. dashHeld is cleared before UpdateDashState so that this sends the ending
// events, and the camera's stick values are zeroed so that the last input does not keep turning
// it. lockonActive is left as it is, so a lock-on can resume with control.
void TPlayerController::SuspendControl() {
    if (controlSuspended != 0) {
        return;
    }
    controlActive = 0;
    controlSuspended = 1;
    dashHeld = 0;
    UpdateDashState();
    if (camera != nullptr) {
        camera->state.stickX = 0.0f;
        camera->state.stickY = 0.0f;
        camera->currentBehavior = camera->lockon != 0
                                      ? static_cast<CCameraBehaviorBase*>(&camera->lockonBehavior)
                                      : &camera->normalBehavior;
    }
    ReleasePawn(currentPawn, "EndControl");
}

void TPlayerController::RestoreCamera() {
    if (camera != nullptr) {
        SetGameCameraToLayers(*camera);
    }
    if (controlSuspended != 0) {
        controlActive = playerDown == 0 ? 1 : 0;
        controlSuspended = 0;
        TakeControl(currentPawn);
    }
}

void TPlayerController::Pause() {
    pausePending = 1;
    if (camera != nullptr) {
        camera->frozen = 1;
    }
    // The reference for LatchPadEdges: what is held now counts as already known when the pause
    // ends.
    latchedHeld = padHeld;
}

bool TPlayerController::PauseRequestHeld() const {
    return inBackground != 0;
}

std::vector<TPawn*> TPlayerController::GetPlayers() const {
    std::vector<TPawn*> pawns;
    for (const auto& entry : players) {
        pawns.push_back(entry->pawn);
    }
    return pawns;
}

void TPlayerController::EquipWeaponDirect(bool fixed) {
    // The sense is inverted: fixed sends 0, not fixed sends 1.
    std::uint32_t value = fixed ? 0 : 1;
    for (auto& entry : players) {
        Send(entry->pawn, "EquipWeaponDirect", &value);
    }
}

void TPlayerController::LookUpCarriedHpRates() {
    if (gameCom == nullptr) {
        return;
    }
    const auto& carried = gameCom->carriedHealth;
    for (auto& entry : players) {
        const std::string name = entry->pawn->GetName().c_str();
        // The entry is only looked for; its rate is not applied.
        [[maybe_unused]] auto found = std::find_if(carried.begin(), carried.end(),
                                                   [&name](const auto& item) { return item.first == name; });
    }
}

// ---- control hand-over ----

void TPlayerController::TakeControl(TPawn* pawn) {
    if (pawn == nullptr) {
        return;
    }
    // Clears away the old monitor, whichever pawn it watched, before the pointer is overwritten
    // below. It also means the pawn gets its stop order and "EndControl" before
    // "StartPlayerControl".
    ReleasePawn(pawn, "EndControl");
    monitor = new TPlayerMonitor(this, pawn, gameCom);
    appendChild(monitor);
    if (gameCom != nullptr) {
        gameCom->playerPawn = pawn;
    }
    lockonSelecter.ownPawn = pawn;
    coolFinishSelecter.ownPawn = pawn;
    autoTargetSelecter.ownPawn = pawn;
    autoTargetSelecter.SetRange(kAutoTargetDistance);
    Send(pawn, "StartPlayerControl", pad);
}

void TPlayerController::ReleasePawn(TPawn* pawn, const char* eventName) {
    if (pawn == nullptr) {
        return;
    }
    // The zeroed order has length 0 and class 0, which stops the pawn; without it the last
    // "OrderMove" would be the final word from the pad.
    MoveOrder stop{};
    Send(pawn, "OrderMove", &stop);
    Send(pawn, "EndAutoLockon");
    autoLockon = 0;
    // The monitor may watch another pawn than the one released, so "EndIdling" goes to its own.
    // Its handlers are removed before it is marked Finished, and it is not deleted here, only let
    // go.
    if (monitor != nullptr) {
        monitor->event.RemoveAllHandlers();
        Send(monitor->pawn, "EndIdling");
        monitor->setState(Finished);
        monitor = nullptr;
    }
    Send(pawn, eventName);
}

void TPlayerController::UpdateDashState() {
    // After a character exchange dashPawn still names the previous pawn, which must be told to
    // stop before the state goes to the new one. Send ignores null, so the first call needs no
    // special case.
    if (dashPawn != currentPawn) {
        Send(dashPawn, "EndDash");
        Send(dashPawn, "DisableParkour");
        dashPawn = currentPawn;
    }
    if (dashHeld != 0) {
        Send(currentPawn, "StartStep");
        Send(currentPawn, "StartDash");
        Send(currentPawn, "EnableParkour");
    } else {
        Send(currentPawn, "EndDash");
        Send(currentPawn, "DisableParkour");
    }
}

void TPlayerController::UpdateLockonState() {
    if (lockonPawn != currentPawn) {
        Send(lockonPawn, "EndLockon");
        lockonPawn = currentPawn;
    }
    // Switching on only tells the pawn; the target is searched for by UpdateCameraAndLockon.
    // Switching off resets the camera here, while lockonTargeted stays set until that method next
    // finds no target and sends "EndLockonRotate".
    if (lockonActive != 0) {
        Send(currentPawn, "StartLockon");
        return;
    }
    Send(currentPawn, "EndLockon");
    // Forgetting the target: the next lock-on chooses afresh.
    lockonSelecter.previous = FocusPointResult{};
    if (camera != nullptr) {
        camera->lockon = 0;
        camera->currentBehavior = &camera->normalBehavior;
    }
}

void TPlayerController::UpdateLockonRotateState() {
    if (lockonRotatePawn != currentPawn) {
        Send(lockonRotatePawn, "EndLockonRotate");
        lockonRotatePawn = currentPawn;
    }
    Send(currentPawn, lockonTargeted != 0 ? "StartLockonRotate" : "EndLockonRotate");
}

void TPlayerController::ApplyLockonKeyConfig() {
    if (gameCom == nullptr) {
        return;
    }
    lockonHold = gameCom->GetFlag("LockonHold") != 0 ? 1 : 0;
    // The two buttons swap roles between the bits 0x100 and 0x200, so lock-on and reload never
    // share one. The pawns are told which reload layout applies.
    if (gameCom->GetFlag("LockonKeyR1") != 0) {
        lockonButton = 0x100;
        reloadButton = 0x200;
        SendToAll("L1Reload");
    } else {
        lockonButton = 0x200;
        reloadButton = 0x100;
        SendToAll("R1Reload");
    }
}

// ---- the frame ----

void TPlayerController::UpdatePauseCamera() {
    const bool freeCamera = gameCom != nullptr && gameCom->GetFlag("IsPauseFreeCamera") != 0;
    if (camera != nullptr) {
        // Decided anew on each paused frame, so a change of the flag during the pause takes effect
        // and overrides the frozen state set by Pause.
        camera->frozen = freeCamera ? 0 : 1;
    }
    if (freeCamera) {
        UpdateCameraAndLockon(true);
    }
}

void TPlayerController::UpdatePlayerControl() {
    // Runs even without control, with its input off, so that the camera keeps following the pawn
    // and a lock-on target is dropped. It comes before UpdateLockonInput, so a lock-on pressed in
    // this frame gets its first search in the next.
    UpdateCameraAndLockon(controlActive != 0);
    if (controlActive == 0) {
        return;
    }
    ecstasyTried = 0;
    const std::uint32_t pressed = Pressed();
    const std::uint32_t released = Released();
    const std::uint32_t held = padHeld;

    RunSelecter(coolFinishSelecter);
    coolTarget = Found(coolFinishSelecter);
    if (gameCom != nullptr) {
        coolFinishSelecter.UpdateMarker(*gameCom);
    }

    // Pause only sets state and posts the event; the rest of this pass still runs, and the next
    // update takes the paused branch.
    if (pauseAllowed != 0 && ((pressed & kPauseButtons) != 0 || inBackground != 0)) {
        Pause();
        if (owner != nullptr) {
            owner->postEvent(pauseEvent);
        }
    }

    // With a cool finish target in reach the jump waits for the release of the button, because its
    // press may be half of the kRLeft and kRDown chord checked further down. Without a target it
    // jumps on the press.
    if ((coolTarget != 0 ? released : pressed) & kRDown) {
        Send(currentPawn, "StartJump");
    }
    UpdateLockonInput();
    if ((pressed & reloadButton) != 0) {
        Send(currentPawn, "StartReload");
    }
    if (dashHeld != 0) {
        if ((released & kR2) != 0) {
            dashHeld = 0;
            UpdateDashState();
        }
    } else if ((pressed & kR2) != 0) {
        dashHeld = 1;
        UpdateDashState();
    }
    // GetCurrentPlayer throws for an index outside the roster, and is reached here only after the
    // two cheaper tests pass.
    if (weaponShiftAllowed != 0 && (pressed & kL2) != 0 && GetCurrentPlayer()->subWeapon != 0) {
        Send(currentPawn, "ShiftWeapon");
    }
    if ((pressed & kRRight) != 0) {
        Send(currentPawn, "StartParryAction");
    }
    // A chord counts in either order: one button goes down in this frame while the other is held.
    // With 0x20 held and 0x10 newly pressed the first half matches. ecstasyTried then keeps the
    // cool finish below from starting in the same frame.
    if (((pressed & kRRight) != 0 && (held & kRUp) != 0) ||
        ((pressed & kRUp) != 0 && (held & kRRight) != 0)) {
        Send(currentPawn, "TryEcstasyAttack");
        ecstasyTried = 1;
    }
    // Reads padPressed rather than Pressed(), so a press latched over a pause does not exchange.
    // After a successful try the key is dead for 1.0 second of world time, which stops counting
    // while the world is paused.
    if (exchangeKeyReady != 0 && (((padPressed & kLDown) != 0 && TryExchange(true, false)) ||
                                  ((padPressed & kLUp) != 0 && TryExchange(true, false)))) {
        Send(currentPawn, "ExcangeChara");
        exchangeKeyReady = 0;
        StartTimer(
            1.0f, false, [this]() { exchangeKeyReady = 1; }, true);
    }
    if (coolTarget != 0 && GetCurrentPlayer()->available != 0 && ecstasyTried == 0 &&
        (((pressed & kRLeft) != 0 && (held & kRDown) != 0) ||
         ((pressed & kRDown) != 0 && (held & kRLeft) != 0))) {
        coolFinishSelecter.StartCoolFinish(coolFinishCutscene);
    }

    Xellib::Vector4 stick{};
    if (pad != nullptr) {
        const auto left = pad->getLeftStick();
        stick = {left.x, 0.0f, left.y, 0.0f};
    }
    // Digital bits replace the stick only if both analog axes are below 0.1. Of two opposite bits
    // the later test wins, so 0x40000 with 0x100000 gives x = -1. A diagonal such as (1, 0, 1) is
    // not normalised and has length 1.41.
    if (analogStickAtRest()) {
        float x = 0.0f;
        float z = 0.0f;
        if ((held & 0x40000) != 0) {
            x = 1.0f;
        }
        if ((held & 0x100000) != 0) {
            x = -1.0f;
        }
        if ((held & 0x20000) != 0) {
            z = -1.0f;
        }
        if ((held & 0x80000) != 0) {
            z = 1.0f;
        }
        if (x != 0.0f || z != 0.0f) {
            stick = {x, 0.0f, z, 0.0f};
        }
    }
    float cameraYaw = 0.0f;
    if (camera != nullptr && camera->RootObject() != nullptr) {
        Xellib::Vector4 rotation;
        camera->RootObject()->getWorldRotation(rotation);
        cameraYaw = rotation.y;
    }
    MoveOrder order{};
    // The yaw is negated for the turn formula: with a camera yaw of pi/2 the view angle is -pi/2,
    // and a stick of (0, 0, 1) becomes the direction (-1, 0, 0). The order is sent every frame,
    // also for a resting stick, which is how the pawn learns to stop.
    ResolveStickDirection(order, stick, currentPawn->GetRotateY(), -cameraYaw);
    order.pressed = pressed;
    Send(currentPawn, "OrderMove", &order);

    // 0.09 is 0.3 squared: a deflection of 0.2 gives 0.04 and keeps the automatic lock-on, 0.4
    // gives 0.16 and ends it.
    if (autoLockon != 0 && stick.x * stick.x + stick.z * stick.z > 0.09f) {
        Send(currentPawn, "EndAutoLockon");
        autoLockon = 0;
    }
}

void TPlayerController::UpdateLockonInput() {
    const bool pressed = (Pressed() & lockonButton) != 0;
    if (lockonActive != 0) {
        // In hold mode the lock-on lasts while the button is down, judged by its level, so a
        // release missed during a pause still ends it. Otherwise a second press turns it off.
        const bool off = lockonHold != 0 ? (padHeld & lockonButton) == 0 : pressed;
        if (off) {
            lockonActive = 0;
            UpdateLockonState();
        }
    } else if (pressed) {
        lockonActive = 1;
        // A manual lock-on replaces the automatic one, so that one is ended before "StartLockon"
        // goes out.
        if (autoLockon != 0) {
            Send(currentPawn, "EndAutoLockon");
            autoLockon = 0;
        }
        UpdateLockonState();
    }
}

// Feeds the camera and keeps the lock-on target current. With input false the stick counts as zero
// and no search runs, so found stays 0 and an existing target is released through the change check
// below.
void TPlayerController::UpdateCameraAndLockon(bool input) {
    FocusCameraOnPlayer();
    if (input && (Pressed() & kR3) != 0 && currentPawn != nullptr) {
        FocusCameraOnPlayer();
        TurnCameraBehindPlayer();
    }
    float x = 0.0f;
    float y = 0.0f;
    if (input) {
        if (pad != nullptr) {
            const auto right = pad->getRightStick();
            x = right.x;
            y = right.y;
        }
        if (analogStickAtRest()) {
            y += (padHeld & 0x200000) != 0 ? -1.0f : 0.0f;
            y += (padHeld & 0x800000) != 0 ? 1.0f : 0.0f;
            x += (padHeld & 0x1000000) != 0 ? -1.0f : 0.0f;
            x += (padHeld & 0x400000) != 0 ? 1.0f : 0.0f;
            // Limits the sum of stick and digital bits to the range of one stick. The mouse is
            // added afterwards and may go beyond it.
            x = std::clamp(x, -1.0f, 1.0f);
            y = std::clamp(y, -1.0f, 1.0f);
        }
        // Level 5 gives the plain factor 0.0825, the one also used without a context; level 10
        // doubles it to 0.165. It scales the mouse only, not the stick.
        const float sensitivity =
            gameCom != nullptr ? static_cast<float>(gameCom->GetCameraRollSpeedLevel()) / 5.0f * 0.0825f
                               : 0.0825f;
        float dx = 0.0f;
        float dy = 0.0f;
        Xellib::MouseMoveDelta(dx, dy);
        x += dx * sensitivity;
        y += dy * sensitivity;
    }
    // An exact zero test: the slightest stick or mouse movement hands the camera to the normal
    // behaviour, even with a target locked.
    const bool still = x * x + y * y == 0.0f;
    if (camera != nullptr) {
        camera->state.stickX = x;
        camera->state.stickY = y;
        camera->currentBehavior = camera->lockon != 0 && still
                                      ? static_cast<CCameraBehaviorBase*>(&camera->lockonBehavior)
                                      : &camera->normalBehavior;
    }
    std::uint8_t found = 0;
    if (input && lockonActive != 0) {
        // Must be set before the selecter runs, since the request is meant for this search.
        if ((Pressed() & kL3) != 0) {
            lockonSelecter.switchRequest = 1;
        }
        RunSelecter(lockonSelecter);
        found = Found(lockonSelecter);
    }
    // Acts only when a target is gained or lost, so the pawn and the cursor are not told every
    // frame. The behaviour is chosen again because the choice above still used the previous
    // camera->lockon.
    if (found != lockonTargeted) {
        lockonTargeted = found;
        UpdateLockonRotateState();
        if (gameCom != nullptr) {
            gameCom->SetLockonCursor(found);
        }
        if (camera != nullptr) {
            camera->lockon = found;
            camera->currentBehavior = found != 0 && still
                                          ? static_cast<CCameraBehaviorBase*>(&camera->lockonBehavior)
                                          : &camera->normalBehavior;
        }
    }
    // From here on the data is refreshed every frame, because the target moves and its stun values
    // change. The cursor is drawn 1.0 above the focus point, while the camera and the pawn get the
    // point itself.
    if (lockonTargeted == 0) {
        return;
    }
    const FocusPointResult& target = lockonSelecter.best;
    Xellib::Vector4 point = target.position;
    if (camera != nullptr) {
        camera->state.current.lockTarget = point;
    }
    Send(currentPawn, "UpdateLockonFocus", &point);
    if (gameCom != nullptr) {
        gameCom->SetLockCursorPos(point.x, point.y + 1.0f, point.z);
        gameCom->SetVarFloat("LockCursorStunRate", target.stunLeft);
        gameCom->SetVarFloat("LockCursorStunRepairRate", target.stunRepairLeft);
        gameCom->SetFlag("IsLockonTargetStuning", target.stunned);
    }
    if (target.pawnHub != nullptr) {
        target.pawnHub->Send(CHashWrap("BeingTargeted"), nullptr);
    }
}

// Gives way to a manual lock-on, and does nothing if no pawn is found. The position is taken once
// and not followed afterwards; the stick, a manual lock-on or ReleasePawn can end it before the
// timer does.
void TPlayerController::StartAutoLockon() {
    if (lockonActive != 0) {
        return;
    }
    RunSelecter(autoTargetSelecter);
    if (Found(autoTargetSelecter) == 0) {
        return;
    }
    autoLockon = 1;
    Xellib::Vector4 position = autoTargetSelecter.best.position;
    Send(currentPawn, "StartAutoLockon", &position);
    StartTimer(2.0f, false, [this]() {
        // Tested because the automatic lock-on may already have been ended within the 2.0 seconds.
        // currentPawn is read when the timer fires, not when it is started.
        if (autoLockon != 0) {
            Send(currentPawn, "EndAutoLockon");
            autoLockon = 0;
        }
    });
}
