/*
 * Places HUD markers over world points and drives the animations of the lock-on cursor, the
 * destination marker and the low-health filter. PlaceWorldPoint turns a world position into
 * centred layout units within a marker's limits, and the two markers set their own position from
 * the result. Each update runs the base update first, then reads the game variables and picks an
 * animation from the one now current. The animation tests keep a running animation from being
 * restarted on every update.
 */
#include "Ui/Action/MarkerUi.h"

#include "Game/Camera/GameCamera.h"
#include "Game/Context/GameCom.h"
#include "Game/Pawn/Pawn.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace {

// The layout spans 960 units to each side and 540 up and down, so these limits keep a margin of 20
// units.
constexpr UiMarkerLimits kLockonLimits{940.0f, -520.0f, 520.0f, -520.0f};
// The destination stands 40 units higher than its limits say.
constexpr UiMarkerLimits kDestinationLimits{940.0f, -520.0f, 484.0f, -520.0f};
// Added after clamping, so the marker's y runs from -480 to 524, and a point behind the camera
// waits at -480.
constexpr float kDestinationLift = 40.0f;
constexpr float kPinchRate = 0.2f;

// Clamped into lo..hi; NaN counts as 0 (then clamped).
float clampFinite(float value, float lo, float hi) {
    // NaN is replaced first because fmax and fmin would return the other operand, which would put
    // the marker on a limit instead of at 0.
    return std::fmin(std::fmax(std::isnan(value) ? 0.0f : value, lo), hi);
}

} // namespace

UiMarkerPlace PlaceWorldPoint(const Xellib::Camera& camera, const Xellib::Vector4& point,
                              const UiMarkerLimits& limits) {
    UiMarkerPlace place;
    Xellib::Vector4 screen;
    if (camera.worldToScreenChecked(screen, point)) {
        // Moves the origin from the top left to the centre and turns y upwards. Screen (960, 540)
        // becomes (0, 0); screen (1920, 0) becomes (960, 540), which the lock-on limits cut to
        // (940, 520).
        const float x = screen.x - 960.0f;
        const float y = 540.0f - screen.y;
        place.x = clampFinite(x, -limits.x, limits.x);
        place.y = clampFinite(y, limits.yLow, limits.yHigh);
        // True only if clamping changed nothing. A NaN coordinate also gives false, since NaN
        // never equals the 0 that replaced it.
        place.onScreen = place.x == x && place.y == y;
        return place;
    }
    const Xellib::Vector4 behind = camera.worldToScreen(point);
    const float side = behind.y > 1080.0f ? -1.0f : 1.0f;
    place.x = clampFinite(960.0f - behind.x * side, -limits.x, limits.x);
    // The flag onScreen keeps its default of false for a point behind the camera, even if x needed
    // no clamping.
    place.y = limits.yBehind;
    return place;
}

void CLockonUi::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CLockonUi");
}

void CLockonUi::update(float step) {
    CActUiBase::update(step);
    CGameCom* game = GetGame();
    if (game == nullptr) {
        return;
    }
    const CGameCamera* camera = GetCurrentGameCamera();
    const bool active = Flag("IsLockonCursor") && camera != nullptr && game->playerPawn != nullptr;
    // Any change of the active state hides the cursor for this update and returns, so a new lock
    // is first placed and shown one update later.
    if ((active ? 1 : 0) != previousActive) {
        previousActive = active ? 1 : 0;
        SetRenderTree(false);
        return;
    }
    if (!active) {
        SetRenderTree(false);
        ResetDisplay();
        // Cleared so that the next lock does not begin with the stun state of the last target.
        stunned = 0;
        return;
    }
    const Xellib::Vector4 point{VarFloat("LockCursorPosX"), VarFloat("LockCursorPosY"),
                                VarFloat("LockCursorPosZ"), 1.0f};
    const UiMarkerPlace place = PlaceWorldPoint(*camera, point, kLockonLimits);
    setWorldPosition(Xellib::Vector4{place.x, place.y, 0.0f, 1.0f});
    SetRenderTree(!Flag("IsRealTimeDemo") && Flag("DispActUiAll"));
    // The flag stunned still holds the state of the previous update here; it is refreshed further
    // down. Both the choice of rate and the animation branch therefore follow a stun change one
    // update late.
    const float value = VarFloat(stunned != 0 ? "LockCursorStunRepairRate" : "LockCursorStunRate");
    currentStun = value;
    if (stunned != 0) {
        if (IsCurrentAnim("Loop") || IsCurrentAnim("in")) {
            PlayAnim("break");
        } else if (!IsCurrentAnim("breakLoop") && !IsCurrentAnim("break")) {
            PlayAnim("breakLoop");
        }
    } else if (GetCurrentAnim() == 0) {
        PlayAnim("in");
    } else if (IsCurrentAnim("break")) {
        PlayAnim("repair");
    } else if (!IsCurrentAnim("in") && !IsCurrentAnim("Loop") && !IsCurrentAnim("repair")) {
        PlayAnim("Loop");
    } else if (IsCurrentAnim("Loop") && value - previousStun > 0.1f) {
        // Only a jump of more than 0.1 within one update counts: 0.25 to 0.40 plays "up", while a
        // slow rise does not.
        PlayAnim("up");
    }
    previousStun = value;
    stunned = Flag("IsLockonTargetStuning") ? 1 : 0;
    // The fraction of the gauge's current bar; a model without the joint changes nothing.
    const float fraction = std::isfinite(value) ? value - std::trunc(value) : 0.0f;
    if (UI_JOINT_PARAM* gauge = GetJointParam(GetJointIndex("gauge"))) {
        gauge->UvOffset.x = 0.0f;
        // The offset grows from -0.4 at fraction 0 towards 0. A rate of 1.25 has the fraction 0.25
        // and gives -0.3; a whole rate such as 1.0 starts again at -0.4.
        gauge->UvOffset.y = 0.4f * fraction - 0.4f;
        gauge->UvOffset.w = 0.0f;
    }
}

void CDestinationUi::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CDestinationUi");
}

void CDestinationUi::update(float step) {
    CActUiBase::update(step);
    CGameCom* game = GetGame();
    if (game == nullptr) {
        return;
    }
    const CGameCamera* camera = GetCurrentGameCamera();
    // Without a destination the marker first plays "out" and is hidden only when that has ended.
    // Until then it keeps its last position and text.
    if (camera == nullptr || game->playerPawn == nullptr || !Flag("IsDestinationUi")) {
        if (!IsCurrentAnim("out")) {
            PlayAnim("out");
        } else if (IsEndAnim()) {
            SetRenderTree(false);
            ResetDisplay();
        }
        return;
    }
    // A marker that is not rendered is coming back, so it enters with "in".
    if (!isRendered()) {
        PlayAnim("in");
    }
    SetRenderTree(GetCurrentAnim() != 0 && !Flag("PlayingDemo"));
    for (std::int32_t joint = 0; joint < GetJointCount(); ++joint) {
        UI_JOINT_PARAM* param = GetJointParam(joint);
        param->Color.x = 1.5f;
        param->Color.y = 1.5f;
        param->Color.z = 1.5f;
    }
    const Xellib::Vector4 point{VarFloat("DestinationPosX"), VarFloat("DestinationPosY"),
                                VarFloat("DestinationPosZ"), 1.0f};
    const Xellib::Vector4 from = game->playerPawn->GetTrans();
    const float dx = point.x - from.x;
    const float dy = point.y - from.y;
    const float dz = point.z - from.z;
    // The distance is measured in all three axes, one world unit counting as one metre: an offset
    // of (3, 0, 4) reads "5m".
    const std::int32_t metres = LimitedInt(std::sqrt(dx * dx + dy * dy + dz * dz), 0, INT_MAX);
    std::snprintf(text, sizeof text, "%dm", metres);
    AssignText(text, 0);
    UiMarkerPlace place = PlaceWorldPoint(*camera, point, kDestinationLimits);
    place.y += kDestinationLift;
    setWorldPosition(Xellib::Vector4{place.x, place.y, 0.0f, 1.0f});
    // "loop0" and "loop1" swap as the point leaves or enters the limits. The test uses the place
    // before the lift, so the lift cannot cause a swap.
    if (IsCurrentAnim("loop0") && place.onScreen) {
        PlayAnim("loop1");
    } else if (IsCurrentAnim("loop1") && !place.onScreen) {
        PlayAnim("loop0");
    }
}

void CPinchFilterUi::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CPinchFilterUi");
}

void CPinchFilterUi::update(float step) {
    CActUiBase::update(step);
    CGameCom* game = GetGame();
    if (game == nullptr) {
        return;
    }
    const bool pinch =
        GetVarFloatFmt(game, "Player%dHpRate", GetCurrentPlayer()) < kPinchRate || Flag("IsDispPinchFilter");
    if (pinch) {
        // Starts only if neither "in" nor "loop" is current, so a lasting low health does not
        // restart the filter.
        if (!IsCurrentAnim("loop") && !IsCurrentAnim("in")) {
            PlayAnim("in");
            SetRenderTree(true);
        }
    } else if (IsCurrentAnim("loop") || IsCurrentAnim("in")) {
        PlayAnim("out");
    }
    // The filter stays rendered while "out" runs, so it can finish before it is hidden.
    if (IsCurrentEnded("out")) {
        SetRenderTree(false);
    }
}
