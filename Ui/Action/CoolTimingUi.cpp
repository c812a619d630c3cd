/*
 * Runs the timing bar with its cursor and two hit zones, and the finish prompt placed over a point
 * in the world. The bar's update reads the combo window from context variables, positions cursor
 * and zones as fractions of "ComboFrameTotal", and writes "ComboCursor" back for its next update.
 * It also closes the window by clearing "EnableComboTiming" when the cursor reaches the end. The
 * zone widgets only apply the width that PlaceZones gave them.
 */
#include "Ui/Action/CoolTimingUi.h"

#include "Common/GameText.h"
#include "Common/SystemSound.h"
#include "Common/TextTag.h"
#include "Game/Camera/GameCamera.h"
#include "Game/Context/GameCom.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Ui/Action/MarkerUi.h"

#include <climits>
#include <cmath>

namespace {

constexpr const char* kZoneJoints[] = {"j_coolComboBar_bar_l", "j_coolComboBar_bar_r"};
constexpr const char* kZoneStarts[] = {"ComboFrameSt0", "ComboFrameSt1"};
constexpr const char* kZoneEnds[] = {"ComboFrameEd0", "ComboFrameEd1"};
constexpr UiMarkerLimits kCoolFinishLimits{930.0f, -510.0f, 510.0f, -510.0f};

Xellib::Matrix44 translation(float x, float y, float z) {
    Xellib::Matrix44 pose = Xellib::Matrix44::identity();
    pose.m[0][3] = x;
    pose.m[1][3] = y;
    pose.m[2][3] = z;
    return pose;
}

} // namespace

void CCoolTimingBlueUi::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CCoolTimingBlueUi");
}

// The base update goes first, so the width set by PlaceZones has the last word on the x scale; the
// other components are kept.
void CCoolTimingBlueUi::update(float step) {
    CActUiBase::update(step);
    const Xellib::Vector4 scale = getLocalScale();
    setLocalScale(Xellib::Vector4{width, scale.y, scale.z, scale.w});
}

void CCoolTimingCursorUi::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CCoolTimingCursorUi");
}

void CCoolTimingUi::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CCoolTimingUi");
}

// A zone element of another class becomes null through the cast, and PlaceZones and update skip
// it.
void CCoolTimingUi::SetParts(CActUiBase* zone0, CActUiBase* zone1, CActUiBase* cursor, CActUiBase* part) {
    _zones[0] = dynamic_cast<CCoolTimingBlueUi*>(zone0);
    _zones[1] = dynamic_cast<CCoolTimingBlueUi*>(zone1);
    _cursor = cursor;
    _part = part;
    _cursorPosition = 0.0f;
    _successPosition = 0.0f;
}

// f is the fraction of the window: 0 lies at the left end, 0.5 in the middle and 1 at the right
// end. It is not clamped.
void CCoolTimingUi::PlaceCursor(float f) {
    SetJointPose(GetJointIndex("j_coolComboBar_cursor"),
                 translation(kBarLength * f - kBarLength / 2, 35.0f, 0.0f));
}

void CCoolTimingUi::PlaceZones() {
    const float total = VarFloat("ComboFrameTotal");
    for (int z = 0; z < 2; ++z) {
        CCoolTimingBlueUi* zone = _zones[z];
        if (zone == nullptr) {
            continue;
        }
        // The only divisor here that is not raised to one frame: a window without length has no zones.
        if (!(total > 0.0f)) {
            zone->setRender(false, true);
            continue;
        }
        const float start = VarFloat(kZoneStarts[z]);
        const float end = VarFloat(kZoneEnds[z]);
        // The joint sits at the middle of the zone. With total 60, start 30 and end 45 the centre
        // is 75 / 120 = 0.625, an eighth of the bar right of its middle, and the width is 15 / 60
        // = 0.25.
        SetJointPose(GetJointIndex(kZoneJoints[z]),
                     translation(kBarLength * (start + end) / (2.0f * total) - kBarLength / 2, 0.0f, 0.0f));
        zone->width = (end - start) / total;
        zone->setRender(start < end, true);
    }
}

void CCoolTimingUi::update(float step) {
    const float timeScale = XelEngine::WorldManager::getInstance()->params()->worldTimeScale;
    CActUiBase::update(step);
    if (GetGame() == nullptr) {
        return;
    }
    const bool enabled = Flag("EnableComboTiming") && Flag("DispCoolTimingUi");
    // While the bar is hidden the cursor advances from its own stored value; once visible, the
    // character's frame replaces it below.
    float cursor = timeScale + VarFloat("ComboCursor");
    const bool visible = enabled && !Flag("IsRealTimeDemo");
    SetRenderTree(visible);
    if (const float debugTotal = VarFloat("DebugTotalCoolFrame"); debugTotal > 0.0f) {
        GetGame()->SetVarFloat("ComboFrameTotal", debugTotal);
    }
    if (visible) {
        if (_part != nullptr) {
            _part->setLocalPosition(Xellib::Vector4{0.0f, 35.0f, 0.0f, 1.0f});
        }
        // Raised to at least 1 because the cursor positions are divided by it.
        const float total = std::fmax(VarFloat("ComboFrameTotal"), 1.0f);
        cursor = timeScale + VarNumber("CoolComboCharaFrame");
        const bool success = Flag("SuccessComboTimming");
        // The first update with success takes the other branch, which records the position and
        // plays "on". Later ones hold the cursor there until the flag drops, and _previousSuccess
        // is cleared only then.
        if (_previousSuccess != 0 && success) {
            // The cursor stays where the success happened.
            PlaceCursor(_successPosition / total);
        } else {
            if (success) {
                _successPosition = cursor;
                for (int z = 0; z < 2; ++z) {
                    const std::int32_t start = LimitedInt(VarFloat(kZoneStarts[z]), INT_MIN, INT_MAX);
                    const std::int32_t end = LimitedInt(VarFloat(kZoneEnds[z]), INT_MIN, INT_MAX);
                    // The start counts and the end does not: in a zone from 30 to 45, cursor 30
                    // hits and 45 misses. Where two zones touch, only the later one lights up.
                    if (static_cast<float>(start) <= cursor && cursor < static_cast<float>(end)) {
                        if (_zones[z] != nullptr) {
                            _zones[z]->PlayAnim("on");
                        }
                        if (_cursor != nullptr) {
                            _cursor->PlayAnim("on");
                        }
                    }
                }
            }
            PlaceCursor(cursor / total);
            _previousSuccess = success ? 1 : 0;
        }
        PlaceZones();
        // Tests the live cursor, not the held one, so the window also closes after a success. With
        // the flag cleared, the next update hides the bar.
        if (cursor >= total) {
            cursor = 0.0f;
            GetGame()->SetFlag("EnableComboTiming", 0);
        }
    }
    _cursorPosition = cursor;
    GetGame()->SetVarFloat("ComboCursor", cursor);
}

void CCoolFinishUi::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CCoolFinishUi");
}

// Without the flag, a camera or a player pawn the prompt is hidden and its display reset.
// lastTarget survives that, so the same target returning does not trigger the sound again.
void CCoolFinishUi::update(float step) {
    CActUiBase::update(step);
    CGameCom* game = GetGame();
    if (game == nullptr) {
        return;
    }
    const CGameCamera* camera = GetCurrentGameCamera();
    const bool active = Flag("IsDispCoolFinish") && camera != nullptr && game->playerPawn != nullptr;
    shown = active ? 1 : 0;
    if (!active) {
        SetRenderTree(false);
        ResetDisplay();
        return;
    }
    // The prompts (with the keys of the current key configuration) are needed only while shown.
    for (int i = 0; i < 2; ++i) {
        const char* text = GetGameText(0, "COOLFINISH_ICON", i);
        ExpandKeyConfigTags(texts[i], kTextSize, text != nullptr ? text : "");
        AssignText(texts[i], i);
        CUiFontInfo::FONT_INFO& slot = GetFontInfo().GetSlot(i);
        slot.alphaMul = 0.9f;
        slot.scale[0] = 0.75f;
        slot.scale[1] = 0.75f;
    }
    const bool show = !Flag("IsRealTimeDemo") && Flag("DispActUiAll") && !Flag("IsPauseFreeCamera");
    // isRendered still tells the state left by the previous update, so this has to come before
    // SetRenderTree below.
    if (!isRendered() && show && !IsCurrentAnim("in") && !IsCurrentAnim("loop")) {
        PlayAnim("in");
    }
    // A new target restarts "in" even while the prompt is showing, and stops the running sound
    // before playing its own.
    if (const std::int32_t target = Var("CoolFinishTargetId"); target != lastTarget) {
        PlayAnim("in");
        lastTarget = target;
        if (CSystemSound* sound = CSystemSound::GetGlobal(); sound != nullptr && sound->IsReady()) {
            sound->StopSe();
            sound->PlaySe("cool_finish_start");
        }
    }
    SetRenderTree(show);
    const Xellib::Vector4 point{VarFloat("CoolFinishUiPosX"), VarFloat("CoolFinishUiPosY"),
                                VarFloat("CoolFinishUiPosZ"), 1.0f};
    // The point is projected anew on each active update, so the prompt follows both camera and
    // target; only x and y are taken over, with depth 0.
    const UiMarkerPlace place = PlaceWorldPoint(*camera, point, kCoolFinishLimits);
    setWorldPosition(Xellib::Vector4{place.x, place.y, 0.0f, 1.0f});
}
