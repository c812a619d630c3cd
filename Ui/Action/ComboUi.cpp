/*
 * Shows the combo and kill counts as digit pictures for a limited time after each rise.
 * CCounterUi::update holds the shared state logic and asks the derived class for its variable
 * names, limits and chain end through GetRules, WindowScale and EndChain. The order of its
 * branches matters, as each relies on the earlier ones having failed.
 */
#include "Ui/Action/ComboUi.h"

#include "Game/Context/GameCom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kDigitPack = "renzetu_count";
constexpr const char* kComboJoints[] = {"num0001", "num0010", "num0100", "num1000"};
constexpr const char* kKillJoints[] = {"num001", "num010", "num100"};
// Indexed by the text language index, so the order of the entries must match it.
constexpr const char* kKillTextPacks[] = {"renzetu_text_ja", "renzetu_text_en", "renzetu_text_zh-TW",
                                          "renzetu_text_zh-CN", "renzetu_text_ko"};

} // namespace

void CComboJointUi::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CComboJointUi");
}

void CCounterUi::update(float step) {
    CActUiBase::update(step);
    if (GetGame() == nullptr) {
        return;
    }
    const Rules& rules = GetRules();
    const std::int32_t count = Var(rules.count);
    const bool keep = count >= rules.minimum;
    bool show = false;
    if (shown == 0 && keep) {
        OnFirstShow();
        PlayAnim("in");
        show = true;
    } else if (shown != 0 && keep && remaining > 0.0f) {
        // shown is last update's count. Once it has reached 999 the digits can no longer change,
        // so further rises play no "countUp".
        if (shown < std::min(count, kMaxShown)) {
            PlayAnim("countUp");
        }
        show = true;
    } else if (remaining > 0.0f) {
        // A count that fell below the least while the window was open hides at once.
        show = false;
    } else if (IsCurrentAnim("countUp") || IsCurrentAnim("in")) {
        PlayAnim("out");
        show = keep;
    } else if (rules.countUpAfterWindow && count > shown) {
        PlayAnim("countUp");
        show = keep;
    } else if (IsCurrentEnded("out")) {
        EndChain();
    } else if (GetCurrentAnim() != 0) {
        show = keep;
    } else {
        EndChain();
    }
    // The switches affect rendering alone; window and animation states go on while the counter is
    // hidden.
    SetRenderTree(show && Flag("DispActUiAll") && Flag(rules.displaySwitch) && Var("MissionSuccess") == 0 &&
                  !Flag("IsPauseFreeCamera") && !Flag("IsRealTimeDemo"));
    if (count > 0) {
        for (std::size_t d = 0; d < digitPictures.size(); ++d) {
            char name[48];
            std::snprintf(name, sizeof name, "ui_action_renzetsu_num_%zu", d);
            digitPictures[d] = PackTexture(kDigitPack, name);
        }
        SetDigits(count);
    }
    // Done after the branches, which therefore judge by the window left from the previous update.
    // A rise refills the window in full instead of adding to it.
    if (shown < count) {
        remaining = VarFloat(rules.window);
    } else {
        remaining = std::fmax(0.0f, remaining - step * WindowScale());
    }
    shown = count;
}

// The combat's hits raise the count in the collision pass, after every element's update: the digits are
// set again from the count the frame's update left, before the element's sync copies them for the draw.
void CCounterUi::sync() {
    if (GetGame() != nullptr) {
        if (const std::int32_t count = Var(GetRules().count); count > 0) {
            SetDigits(count);
        }
    }
    CActUiBase::sync();
}

void CCounterUi::SetDigits(std::int32_t count) {
    const Rules& rules = GetRules();
    const std::int32_t n = std::clamp(count, 0, kMaxShown);
    const std::int32_t digits = n >= 100 ? 3 : n >= 10 ? 2 : 1;
    std::int32_t rest = n;
    // Takes the ones first: 57 puts 7 on joint 0 and 5 on joint 1, and the joints above get a 0
    // picture but are hidden. With the count limited to 999, a fourth joint stays hidden.
    for (std::int32_t i = 0; i < rules.digitJointCount; ++i) {
        const Xellib::Texture* picture = digitPictures[std::size_t(rest % 10)];
        rest /= 10;
        const char* joint = rules.digitJoints[i];
        ChangeTexture(joint, picture, 0);
        SetJointVisible(joint, i < digits ? 1 : 0);
    }
}

void CComboUi::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CComboUi");
}

const CCounterUi::Rules& CComboUi::GetRules() const {
    // With countUpAfterWindow set, a hit during "out" brings the combo back with "countUp" and a
    // new window.
    static const Rules kRules{"ComboNum", "DispComboFrame", "DispComboUi", 2, true, kComboJoints, 4};
    return kRules;
}

// A scale of 0.5 takes half a frame per step of 1, so a window of 60 frames lasts 120.
float CComboUi::WindowScale() {
    return GetVarFloatFmt(GetGame(), "Player%dComboTimeScale", GetCurrentPlayer());
}

void CComboUi::EndChain() {
    GetGame()->SetComboNum(0);
}

void CKillUi::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CKillUi");
}

const CCounterUi::Rules& CKillUi::GetRules() const {
    // Without countUpAfterWindow, a kill during "out" does not interrupt it, and the chain still
    // ends with the animation.
    static const Rules kRules{"RenzetuNum", "DispRenzetuFrame", "DispRenzetuUi", 1, false, kKillJoints, 3};
    return kRules;
}

void CKillUi::EndChain() {
    GetGame()->SetVar("RenzetuNum", 0);
}

void CKillUi::ApplyLanguage() {
    const std::int32_t language = CGameCom::GetTextLanguageIndex();
    if (language < 0 || language >= static_cast<std::int32_t>(std::size(kKillTextPacks))) {
        return;
    }
    ChangeTexture("renetsu_txt", PackTexture(kKillTextPacks[language], "ui_action_renzetsu_txt"), 0);
}
