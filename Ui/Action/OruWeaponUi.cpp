/*
 * Runs Oru's weapon gauges, box gauges and their effects, all fed by GetOruKegareRate. The weapon
 * gauges and the weapon effect read rate 1, the boxes and the box effect rate 2. Visibility
 * follows the weapon in use, so a side's gauge and its box are not shown together. When rate 1
 * falls, COruWeaponEffect starts the charge animation on its linked COruBoxEffect.
 */
#include "Ui/Action/OruWeaponUi.h"

#include "Game/Context/GameCom.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/VectorMath.h"

namespace {

constexpr std::int32_t kOru = 2;
constexpr float kBarLength = 224.0f;
const std::uint32_t kBarTop = Xellib::hashName("j_oru_weponGauge_top");

// Oru's gauges show only for her, by the weapon in use; all of them test "SubWeaponUiDisp".
bool oruVisible(const CActUiBase& w, bool present, bool mainInUse) {
    // With the main weapon in use, the main gauge and the sub box pass; with the sub weapon, the
    // main box and the sub gauge.
    return present && w.GetCurrentPlayerId() == kOru && w.GetUseMainWeapon() == mainInUse &&
           w.Flag("DispActUiAll") && w.Flag("DispWeaponUi") && !w.Flag("IsRealTimeDemo") &&
           !w.Flag("IsPauseFreeCamera") && w.Flag("SubWeaponUiDisp");
}

// The box gauge of either side; the main box restarts "red_countUp" on any change, the sub box counts
// up in red and down in grey.
template <typename Box> void updateBox(Box& box, bool mainBox) {
    if (box.GetGame() == nullptr) {
        return;
    }
    const float v = box.GetKegareRate(box.GetIndex() % 2);
    // StartSwitch sets this flag. While it is set, the animation choice and the stored value stand
    // still, and the bar is drawn from the old value.
    if (box.switching == 0) {
        const float g = box.gaugeValue;
        // A running "red_countUp" is left to finish before "red_loop". Changes in the meantime
        // still move the bar but do not restart the animation.
        if (box.IsCurrentAnim("red_countUp")) {
            if (box.IsEndAnim()) {
                box.PlayAnim("red_loop");
            }
        } else if (mainBox ? v != g : v > g) {
            box.PlayAnim("red_countUp");
        } else if (!mainBox && v < g) {
            box.PlayAnim("gray_countUp");
        } else if (!box.IsCurrentAnim("red_loop")) {
            box.PlayAnim("red_loop");
        }
        // Stored after the comparison, so each change is seen once.
        box.gaugeValue = v;
    }
    const Xellib::Matrix44 top = box.getJointLocalMatrix(kBarTop);
    Xellib::Vector4 d;
    // The bar end is moved along the x axis of the top joint, so it follows the joint's
    // orientation. With a length of 224, a value of 0.5 gives 112 units. The w of 0 marks a
    // direction, which takes no translation.
    Xellib::transformDirection(d, top, Xellib::Vector4{box.gaugeValue * kBarLength, 0.0f, 0.0f, 0.0f});
    box.OffsetJoint("j_oru_weponGauge_end", d.x, d.y, d.z);
    box.UpdateVisible(true);
}

} // namespace

float GetOruKegareRate(const CGameCom* game, std::int32_t weapon) {
    if (game == nullptr) {
        return 0.0f;
    }
    // Any weapon other than 2 reads rate 1. With "Player1ID" 0, "Player2ID" 2 and weapon 2, the
    // variable is "Player2CurKegareRate2".
    const char* pattern = weapon == 2 ? "Player%dCurKegareRate2" : "Player%dCurKegareRate1";
    // Player 1 is tested first and wins if both IDs match.
    if (game->GetVar("Player1ID") == kOru) {
        return GetVarFloatFmt(game, pattern, 1);
    }
    if (game->GetVar("Player2ID") == kOru) {
        return GetVarFloatFmt(game, pattern, 2);
    }
    return 0.0f;
}

void COruMainWeaponUi::registerClassNames() {
    CMainWeaponUi::registerClassNames();
    registerClassName("COruMainWeaponUi");
}

void COruMainWeaponUi::UpdateVisible(bool present) {
    SetRenderTree(oruVisible(*this, present, true));
}

void COruMainBoxUi::registerClassNames() {
    CMainWeaponUi::registerClassNames();
    registerClassName("COruMainBoxUi");
}

void COruMainBoxUi::UpdateGauge() {
    updateBox(*this, true);
}

void COruMainBoxUi::UpdateVisible(bool present) {
    SetRenderTree(oruVisible(*this, present, false));
}

void COruSubWeaponUi::registerClassNames() {
    CSubWeaponUi::registerClassNames();
    registerClassName("COruSubWeaponUi");
}

void COruSubWeaponUi::UpdateVisible(bool present) {
    SetRenderTree(oruVisible(*this, present, false));
}

void COruSubBoxUi::registerClassNames() {
    CSubWeaponUi::registerClassNames();
    registerClassName("COruSubBoxUi");
}

void COruSubBoxUi::UpdateGauge() {
    updateBox(*this, false);
}

void COruSubBoxUi::UpdateVisible(bool present) {
    SetRenderTree(oruVisible(*this, present, true));
}

void COruBoxEffect::registerClassNames() {
    CBloodSmokeEffect::registerClassNames();
    registerClassName("COruBoxEffect");
}

void COruBoxEffect::StartCharge() {
    // Calls during a running charge do nothing, so the weapon effect may call this on every update
    // in which its rate falls. A rate of exactly 1 counts as full.
    if (GetKegareRate(0) < 1.0f && (!IsCurrentAnim("charge_00") || IsEndAnim())) {
        PlayAnim("charge_00");
    }
}

void COruBoxEffect::update(float step) {
    // Calls the CActUiBase update directly, passing over that of CBloodSmokeEffect.
    CActUiBase::update(step);
    const bool charging = (IsCurrentAnim("charge_00") || IsCurrentAnim("charge_01")) && !IsEndAnim();
    const XelEngine::Component::ComponentBase* parent = getParent();
    // The effect is visible only while a charge runs, and only under a rendered parent.
    SetRenderTree(GetCurrentPlayerId() == kOru && parent != nullptr && parent->isRendered() && charging);
}

void COruWeaponEffect::registerClassNames() {
    CBloodSmokeEffect::registerClassNames();
    registerClassName("COruWeaponEffect");
}

void COruWeaponEffect::update(float step) {
    CActUiBase::update(step);
    const float a = GetKegareRate(0);
    const bool cleaning = IsCurrentAnim("clean") && !IsEndAnim();
    // A drop from 0.6 to 0.5 starts the charge, but not while "clean" is running. A finished
    // "clean" is reset only in an update without a drop.
    if (a < lastSeen) {
        if (!cleaning && link != nullptr) {
            link->StartCharge();
        }
    } else if (IsCurrentEnded("clean")) {
        ResetDisplay();
    }
    // Must come after the comparison, or no drop would ever be seen.
    lastSeen = a;
    const XelEngine::Component::ComponentBase* parent = getParent();
    SetRenderTree(GetCurrentPlayerId() == kOru && parent != nullptr && parent->isRendered() && cleaning);
}

void COruWeaponJointUi::registerClassNames() {
    CWeaponJointUi::registerClassNames();
    registerClassName("COruWeaponJointUi");
}

void COruWeaponJointUi::update(float step) {
    UpdateHolder(step, false);
}
