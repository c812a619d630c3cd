/*
 * Drives two reload prompts on the HUD from the main weapon widget's state. Setup hands each class
 * its context, weapon and element; Refresh then does nothing while active is 0 or one of these
 * pointers is null. Both rebuild their text through ExpandReloadText, so a changed lock-on key
 * mode shows at the next Refresh. The filter goes by the gauge's value and a timer, the icon by
 * the weapon's current animation.
 */
#include "Ui/Action/ReloadUi.h"

#include "Common/GameText.h"
#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"
#include "Ui/Action/WeaponUi.h"

namespace {

constexpr std::int32_t kLockonR1 = 256;

// Judges by the animation the weapon is playing, not by gaugeValue, so the icon need not change in
// the same update as the filter.
bool gaugeFull(const CMainWeaponUi& weapon) {
    return weapon.IsCurrentAnim("redLoop") || weapon.IsCurrentAnim("redRollOff") ||
           weapon.IsCurrentAnim("redOffLoop") || weapon.IsCurrentAnim("redRollOn");
}

} // namespace

void ExpandReloadText(const CGameCom* game, char (&text)[32]) {
    // Mode 256 picks sub-text 0; another mode, or a null game, picks 1.
    const std::int32_t sub = game != nullptr && game->GetLockonKeyMode() == kLockonR1 ? 0 : 1;
    const char* source = GetGameText(0, "WEAPON_RELOAD_ICON", sub);
    ExpandKeyConfigTags(text, sizeof text, source != nullptr ? source : "");
}

void CReloadFilter::Setup(CGameCom* owner, CMainWeaponUi* mainWeapon, CActUiBase* element) {
    game = owner;
    weapon = mainWeapon;
    filter = element;
}

void CReloadFilter::Clear() {
    weapon = nullptr;
    filter = nullptr;
    active = 0;
    timer = 0.0f;
}

void CReloadFilter::Refresh(float step) {
    if (active == 0 || game == nullptr || weapon == nullptr || filter == nullptr) {
        return;
    }
    ExpandReloadText(game, text);
    filter->AssignText(text, 0);
    const float g = weapon->gaugeValue;
    // One update below 1.0 restarts the count, so the 300 frames must be unbroken.
    timer = g >= 1.0f ? timer + step : 0.0f;
    const bool shown = game->GetFlag("DispActUiAll") != 0 && game->GetFlag("DispReloadFilterUi") != 0 &&
                       game->GetFlag("IsRealTimeDemo") == 0 && game->GetFlag("IsPauseFreeCamera") == 0;
    if ((timer < kFullFrames || g < 1.0f) && game->GetFlag("IsDispReloadFilter") == 0) {
        if (filter->IsCurrentAnim("in") || filter->IsCurrentAnim("loop")) {
            filter->PlayAnim("out");
        }
        if (filter->IsCurrentAnim("out") && filter->IsEndAnim()) {
            filter->setRender(false, false);
        }
    } else {
        // Pinned at 300, which keeps the timer bounded. A prompt raised early by the flag also
        // stays after the flag drops while the gauge is full, as 300 plus a step still passes the
        // test above.
        timer = kFullFrames;
        if (!filter->IsCurrentAnim("in") && !filter->IsCurrentAnim("loop")) {
            filter->setRender(shown, false);
            filter->PlayAnim("in");
        }
        if (filter->IsCurrentAnim("in") && filter->IsEndAnim()) {
            filter->PlayAnim("loop");
            filter->setRender(shown, false);
        }
    }
    filter->GetFontInfo().GetSlot(0).alphaMul = 0.5f;
}

void CReloadIcon::Setup(CGameCom* owner, CMainWeaponUi* mainWeapon, CActUiBase* element) {
    game = owner;
    weapon = mainWeapon;
    icon = element;
    if (icon == nullptr) {
        return;
    }
    // Sub-text 0 whatever the key mode; the first Refresh that passes its checks replaces it.
    const char* source = GetGameText(0, "WEAPON_RELOAD_ICON", 0);
    ExpandKeyConfigTags(text, sizeof text, source != nullptr ? source : "");
    icon->AssignText(text, 0);
    icon->GetFontInfo().GetSlot(0).scaleWithJoint = 1;
    icon->PlayAnim("out");
}

void CReloadIcon::Clear() {
    weapon = nullptr;
    icon = nullptr;
    active = 0;
}

void CReloadIcon::Refresh() {
    if (active == 0 || game == nullptr || weapon == nullptr || icon == nullptr) {
        return;
    }
    icon->setRender(weapon->isRendered(), true);
    ExpandReloadText(game, text);
    icon->AssignText(text, 0);
    if (gaugeFull(*weapon)) {
        if (!icon->IsCurrentAnim("loop") && !icon->IsCurrentAnim("in")) {
            icon->PlayAnim("in");
        }
    } else if (!icon->IsCurrentAnim("out")) {
        icon->PlayAnim("out");
    }
}
