/*
 * Drives two weapon gauges, the holders that switch them and the smoke over them, from gauge rates
 * read each frame. A holder notices that the weapon in use has changed, plays its change animation
 * and calls StartSwitch on its child gauge, which then keeps its old value and icon until its own
 * switch animation has ended. Outside a switch the main gauge reacts to the difference between the
 * stored and the new rate, while the sub gauge only checks which animation is current.
 */
#include "Ui/Action/WeaponUi.h"

#include "Common/SystemSound.h"
#include "Game/Context/GameCom.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"

#include <algorithm>

namespace {

// Compared with GetCurrentPlayerId below, so this is a player id and not a weapon id.
constexpr std::int32_t kWeaponOru = 2;
constexpr const char* kIconPack = "weapon_icon";
constexpr const char* kIconTextures[] = {"wep_eko_01",  "wep_eko_00", "wep_venn_00",
                                         "wep_venn_01", "wep_oru_00", "wep_oru_01"};

// The gauge bar and its rust follow the gauge value.
void applyGaugeUv(CUiBase& widget, float gauge) {
    for (const char* joint : {"weapon_frame_gauge", "weapon_rust"}) {
        if (UI_JOINT_PARAM* param = widget.GetJointParam(widget.GetJointIndex(joint))) {
            // A gauge of 0 shifts the texture by 0.5, 0.25 by 0.375 and a full 1.0 by 0.
            param->UvOffset.x = 0.5f - 0.5f * gauge;
            param->UvOffset.y = 0.0f;
            param->UvOffset.w = 0.0f;
        }
    }
}

// The icon of the weapon in a slot; -1 (no weapon) leaves it, ids are clamped to the pack's textures.
void showWeaponIcon(CActUiBase& widget, std::int32_t slot) {
    std::int32_t id = widget.GetWeaponId(slot);
    if (id == -1) {
        return;
    }
    CFileCatalog* catalog = widget.GetOwner().catalog;
    const CFileCatalog::Entry* entry = catalog != nullptr ? catalog->Find(CHashWrap(kIconPack)) : nullptr;
    // Without the pack, or with an empty one, there is no icon to clamp to: the icon stays.
    if (entry == nullptr || !entry->dataPackHandle.isLoaded() || entry->GetDataPack().GetTextures().empty()) {
        return;
    }
    id = std::clamp(id, 0, static_cast<std::int32_t>(entry->GetDataPack().GetTextures().size()) - 1);
    // Two neighbouring ids share a picture: 4 and 5 both give index 2, "wep_venn_00". The test
    // keeps id / 2 within the six names; a higher id leaves the icon as it is.
    if (id < 12) {
        widget.ChangeTexture("weapon_icon", FindPackTexture(catalog, kIconPack, kIconTextures[id / 2]), 0);
    }
}

} // namespace

void PlayHudSe(const char* name) {
    if (CSystemSound* sound = CSystemSound::GetGlobal(); sound != nullptr && sound->IsReady()) {
        sound->PlaySe(name);
    }
}

// ---- CMainWeaponUi ----

void CMainWeaponUi::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CMainWeaponUi");
}

void CMainWeaponUi::update(float step) {
    CActUiBase::update(step);
    UpdateGauge();
}

void CMainWeaponUi::OnInit() {
    gaugeValue = 0.0f;
    switching = 0;
}

// gaugeValue is not cleared here. After OnInit it is 0, so a slot already at 1.0 goes straight
// from "loop" to "redOn" with its sound.
void CMainWeaponUi::Start() {
    ResetDisplay();
    PlayAnim("loop");
    UpdateGauge();
}

void CMainWeaponUi::StartSwitch() {
    // The stored value still belongs to the weapon being switched out, so it picks between the
    // normal and the full-gauge exit.
    PlayAnim(gaugeValue < 1.0f ? "off" : "redRollOff");
    switching = 1;
}

void CMainWeaponUi::UpdateGauge() {
    if (GetGame() == nullptr) {
        return;
    }
    const std::int32_t slot = GetIndex() % 2;
    const float v = GetKegareRate(slot);
    if (switching == 0) {
        const float g = gaugeValue;
        // Only the step since the last frame counts: 0.95 to 1.0 plays "redOn", 0.6 to 0.4 plays
        // "reflesh", 0.4 to 0.6 plays "loop2". The full test comes first, so a jump from 0.4 to
        // 1.0 plays "redOn" and not "loop2".
        if (g < 1.0f && v >= 1.0f) {
            if (!IsCurrentAnim("redOn")) {
                PlayAnim("redOn");
                PlayHudSe("weapon_gauge_max_reload");
            }
        } else if ((g >= 1.0f && v < 1.0f) || v < g) {
            if (!IsCurrentAnim("reflesh")) {
                PlayAnim("reflesh");
                PlayHudSe("weapon_gauge_refresh");
            }
        } else if (g < 0.5f && v >= 0.5f) {
            PlayUnlessCurrent("loop2");
        }
        // Stored after the comparisons above, which need the previous frame's value.
        gaugeValue = v;
        UpdateIcon();
    } else if ((IsCurrentAnim("off") || IsCurrentAnim("redRollOff")) && IsEndAnim()) {
        UpdateIcon();
        gaugeValue = v;
        // A rate of 0.3 resumes with "loop", 0.7 with "loop2" and 1.0 with "redLoop". No step is
        // compared here, so no gauge sound is played.
        PlayUnlessCurrent(v < 0.5f ? "loop" : (v < 1.0f ? "loop2" : "redLoop"));
        switching = 0;
    }
    // Visibility and bar offset are renewed during a switch too, the offset then from the held
    // value.
    UpdateVisible(GetWeaponId(slot) != -1);
    applyGaugeUv(*this, gaugeValue);
}

void CMainWeaponUi::UpdateVisibleFor(bool present, const char* displaySwitch) {
    const bool shown = present && GetCurrentPlayerId() != kWeaponOru && Flag("DispActUiAll") &&
                       Flag("DispWeaponUi") && !Flag("IsRealTimeDemo") && !Flag("IsPauseFreeCamera") &&
                       Flag(displaySwitch);
    SetRenderTree(shown);
}

void CMainWeaponUi::UpdateVisible(bool present) {
    UpdateVisibleFor(present, "MainWeaponUiDisp");
}

void CMainWeaponUi::UpdateIcon() {
    // The icon slot follows the weapon in use, whereas the gauge slot in UpdateGauge follows the
    // scene index.
    showWeaponIcon(*this, GetUseMainWeapon() ? 0 : 1);
}

// ---- CSubWeaponUi ----

void CSubWeaponUi::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CSubWeaponUi");
}

void CSubWeaponUi::update(float step) {
    CActUiBase::update(step);
    UpdateGauge();
}

void CSubWeaponUi::OnInit() {
    gaugeValue = 0.0f;
    switching = 0;
}

void CSubWeaponUi::Start() {
    ResetDisplay();
    UpdateGauge();
}

void CSubWeaponUi::StartSwitch() {
    // This is the counterpart of the main gauge's exit: the sub gauge plays "on" while the main
    // one plays "off".
    PlayAnim(gaugeValue < 1.0f ? "on" : "redRollOn");
    switching = 1;
}

void CSubWeaponUi::UpdateGauge() {
    if (GetGame() == nullptr) {
        return;
    }
    const std::int32_t slot = GetIndex() % 2;
    const float v = GetKegareRate(slot);
    if (switching == 0) {
        // No step is compared here, so the animation is corrected in whichever frame it does not
        // fit the rate. Both names of each pair must be accepted: a finished switch leaves
        // "offLoop" or "redOffLoop" playing, and testing only the other name would restart the
        // animation.
        if (v >= 1.0f) {
            if (!IsCurrentAnim("redRollOff") && !IsCurrentAnim("redOffLoop")) {
                PlayAnim("redRollOff");
            }
        } else if (!IsCurrentAnim("off") && !IsCurrentAnim("offLoop")) {
            PlayAnim("off");
        }
        UpdateIcon();
        gaugeValue = v;
    } else if ((IsCurrentAnim("on") || IsCurrentAnim("redRollOn")) && IsEndAnim()) {
        switching = 0;
        UpdateIcon();
        gaugeValue = v;
        PlayAnim(v < 1.0f ? "offLoop" : "redOffLoop");
    }
    UpdateVisible(GetWeaponId(slot) != -1);
    applyGaugeUv(*this, gaugeValue);
}

void CSubWeaponUi::UpdateVisible(bool present) {
    const bool shown = present && GetCurrentPlayerId() != kWeaponOru && Flag("DispActUiAll") &&
                       Flag("DispWeaponUi") && !Flag("IsRealTimeDemo") && !Flag("IsPauseFreeCamera") &&
                       Flag("SubWeaponUiDisp");
    SetRenderTree(shown);
}

void CSubWeaponUi::UpdateIcon() {
    // The sub gauge shows the weapon not in use.
    showWeaponIcon(*this, GetUseMainWeapon() ? 1 : 0);
}

// ---- CWeaponJointUi ----

void CWeaponJointUi::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CWeaponJointUi");
}

void CWeaponJointUi::Start() {
    PlayAnim("in");
    setRender(true, false);
    switching = 0;
    // Recording the current flag keeps the first update from taking the starting weapon for a
    // change.
    mainWeapon = GetUseMainWeapon() ? 1 : 0;
}

void CWeaponJointUi::UpdateHolder(float step, bool switchChild) {
    CActUiBase::update(step);
    if (IsCurrentAnim("change00") || IsCurrentAnim("change01")) {
        // No rates are published while the change animation runs. A weapon change during that time
        // is not lost: mainWeapon keeps its value, and the comparison below finds the difference
        // once the animation has ended.
        if (!IsEndAnim()) {
            return;
        }
        if (switching != 0) {
            PlayAnim("loop");
            PublishKegareRates();
            switching = 0;
        }
    } else {
        PublishKegareRates();
    }
    const std::uint8_t m = GetUseMainWeapon() ? 1 : 0;
    if (m != mainWeapon) {
        PlayAnim(mainWeapon != 0 ? "change00" : "change01");
        // Holders with other indices stay silent, so holders that change in the same frame do not
        // double the sound.
        if (GetIndex() == 0) {
            PlayHudSe("sys_buki_change_1");
        }
        if (!switchChild) {
            switching = 1;
        } else {
            // A holder without its gauge (damaged data) has nothing to switch.
            XelEngine::Component::ComponentBase* child = getChildren().empty() ? nullptr : getChildren()[0];
            // Index 0 expects a main gauge as its first child, any other index a sub gauge. A null
            // child or one of another type fails the cast, and switching is then not set.
            if (GetIndex() == 0) {
                if (auto* gauge = dynamic_cast<CMainWeaponUi*>(child)) {
                    gauge->ResetDisplay();
                    gauge->StartSwitch();
                    switching = 1;
                }
            } else if (auto* gauge = dynamic_cast<CSubWeaponUi*>(child)) {
                gauge->ResetDisplay();
                gauge->StartSwitch();
                switching = 1;
            }
        }
    }
    mainWeapon = m;
}

void CWeaponJointUi::update(float step) {
    UpdateHolder(step, true);
}

// ---- CBloodSmokeEffect ----

void CBloodSmokeEffect::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CBloodSmokeEffect");
}

void CBloodSmokeEffect::Reset() {
    lastRate = 0.0f;
    std::fill(std::begin(thresholds), std::end(thresholds), 0);
    repeatTimer = 0.0f;
    ResetDisplay();
}

void CBloodSmokeEffect::update(float step) {
    CActUiBase::update(step);
    if (GetGame() == nullptr) {
        return;
    }
    const float a = GetKegareRate(GetIndex());
    constexpr float kThresholds[4] = {0.7f, 0.8f, 0.9f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        const bool crossed = a >= kThresholds[i];
        // A mark is set on the way up and cleared when the rate falls below its threshold, so each
        // new rise can trigger again. Going from 0.65 to 0.85 sets the marks for 0.7 and 0.8 in
        // one frame.
        if (crossed && thresholds[i] == 0 && a > lastRate) {
            PlayUnlessCurrent("oneshot");
        }
        thresholds[i] = crossed ? 1 : 0;
    }
    if (thresholds[3] != 0 && a >= 1.0f) {
        repeatTimer += step;
        // The timer keeps counting while a "oneshot" plays, but the repeat waits for that
        // animation to be over. With a step of 1 the limit is first passed on the 121st full
        // frame.
        if (repeatTimer > kRepeatFrames && !IsCurrentAnim("oneshot")) {
            PlayAnim("oneshot");
            repeatTimer = 0.0f;
        }
    } else {
        repeatTimer = 0.0f;
    }
    if (IsCurrentEnded("oneshot")) {
        ResetDisplay();
    }
    const XelEngine::Component::ComponentBase* parent = getParent();
    // For player id 2 the smoke shows only while the main weapon is in use; it also follows the
    // rendering of its parent.
    const bool shown = parent != nullptr && parent->isRendered() &&
                       (GetUseMainWeapon() || GetCurrentPlayerId() != kWeaponOru) && IsCurrentAnim("oneshot");
    SetRenderTree(shown);
    lastRate = a;
}
