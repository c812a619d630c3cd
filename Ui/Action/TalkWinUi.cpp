/*
 * Shows one talk text with a speaker's portrait and times its stay. Open stores the record and
 * starts or keeps the "in" animation; Update then counts the time down, plays "out" and, once that
 * has ended, resets the state. Close merely starts "out", so both ways of leaving finish in
 * Update. Update draws the window only while shown and talking are both set, and both stay set
 * through "out" so that it can be seen.
 */
#include "Ui/Action/TalkWinUi.h"

#include "Common/GameText.h"
#include "Game/Context/GameCom.h"
#include "Ui/Action/ActUiCtrl.h"

#include <algorithm>
#include <cstring>

namespace {

struct Portrait {
    const char* code;
    const char* texture;
};
// Codes are matched whole, so "pl02" and "pl02black" are separate rows and the order of rows does
// not matter.
constexpr Portrait kPortraits[] = {
    {"pl00", "ui_action_player_000"}, {"pl01", "ui_action_player_001"},
    {"pl02", "ui_action_player_002"}, {"pl02black", "ui_action_player_003"},
    {"bs01", "ui_action_player_004"}, {"bs02", "ui_action_player_005"},
    {"bs04", "ui_action_player_006"}, {"bs04bouga", "ui_action_player_007"},
    {"bs07", "ui_action_player_008"}, {"zk07", "ui_action_player_009"},
    {"zk00", "ui_action_player_010"}, {"bs05", "ui_action_player_011"},
    {"zk02", "ui_action_player_012"},
};

void setAlpha(CUiBase& element, const char* joint, float alpha) {
    if (UI_JOINT_PARAM* param = element.GetJointParam(element.GetJointIndex(joint))) {
        param->Color.w = alpha;
    }
}

} // namespace

CTalkWinUi* CTalkWinUi::GetInstance() {
    CActUiCtrl* hud = CActUiCtrl::GetInstance();
    return hud != nullptr ? hud->GetTalkWinUi() : nullptr;
}

void CTalkWinUi::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CTalkWinUi");
}

void CTalkWinUi::OnInit() {
    shown = false;
    talking = false;
}

void CTalkWinUi::Open(const TalkWinParam& param) {
    textLanguage = CGameCom::GetTextLanguageIndex();
    text = param.text;
    speaker = param.speaker;
    displayTime = param.displayTime;
    replay = param.replay;
    textKey = param.textKey != nullptr ? param.textKey : "";
    // Without a game a negative time stays as it is, and the window leaves as soon as "in" has
    // ended.
    if (GetGame() != nullptr && displayTime < 0.0f) {
        displayTime = VarFloat("DispInfomationFrame");
    }
    AssignText(text, 0);
    // A kept window fades in only its new text, from 0; a replay, or a window already on "out",
    // starts afresh with the text at full.
    if (!replay && shown && IsCurrentAnim("in")) {
        textFade = 0.0f;
        GetFontInfo().GetSlot(0).alphaMul = 0.0f;
    } else {
        PlayAnim("in");
        shown = false;
        textFade = 1.0f;
        currentSpeaker = "none";
        // If the language in use has an index other than 0, the next Update sees a difference and
        // looks the text up again by its key.
        textLanguage = 0;
        setAlpha(*this, "face_venn", 0.0f);
    }
    SetSpeakerIcon(param.speaker);
    talking = true;
    setRender(!Flag("IsRealTimeDemo") && isActive(), true);
    shown = true;
}

void CTalkWinUi::Close() {
    if (shown) {
        PlayAnim("out");
    }
}

void CTalkWinUi::SetSpeakerIcon(const tsd::string& code) {
    currentSpeaker = code;
    // An element that was never built has no screen to take portraits from.
    if (_owner.catalog == nullptr) {
        return;
    }
    const Portrait* found =
        std::find_if(std::begin(kPortraits), std::end(kPortraits),
                     [&](const Portrait& p) { return std::strcmp(code.c_str(), p.code) == 0; });
    // Made visible first, as an earlier unknown code may have left the joint hidden.
    SetJointVisible("face_eko", 1);
    if (found == std::end(kPortraits)) {
        SetJointVisible("face_eko", 0);
        return;
    }
    ChangeTexture("face_eko", PackTexture("player_icon", found->texture), 0);
}

void CTalkWinUi::ResetTalk() {
    shown = false;
    textFade = 1.0f;
    textLanguage = 0;
    currentSpeaker = "none";
}

void CTalkWinUi::Update(float step) {
    CActUiBase::update(step);
    const CGameCom* game = GetGame();
    bool visible = shown && talking;
    if (game != nullptr) {
        visible = visible && !Flag("IsRealTimeDemo") && game->cutscenePending == 0 && Flag("DispKakeaiUi") &&
                  Flag("DispActUiAll") && !Flag("IsPauseFreeCamera") && Var("MissionSuccess") == 0;
    }
    setRender(visible, true);
    if (IsEndAnim()) {
        if (IsCurrentAnim("in")) {
            // With 2 frames left and a step of 1 the time goes to 1, then 0, and the second update
            // plays "out".
            displayTime -= step;
            if (displayTime <= 0.0f) {
                displayTime = 0.0f;
                PlayAnim("out");
            }
        } else if (IsCurrentAnim("out")) {
            ResetTalk();
            // Overrides the setRender above, which still went by the state before the reset.
            setRender(false, false);
            talking = false;
        }
    }
    // With 25 frames and a step of 1 the fade gains 0.04 per update, so a text starting at 0 is
    // full after about 25 updates.
    const float frames = game != nullptr ? VarFloat("TalkIconSwapFrame") : kDefaultFadeFrames;
    // A swap time of 0 or less (or none at all) shows the text at once.
    textFade = frames > 0.0f ? std::min(textFade + step / frames, 1.0f) : 1.0f;
    GetFontInfo().GetSlot(0).alphaMul = textFade;
    if (shown) {
        setAlpha(*this, "face_eko", 1.0f);
        setAlpha(*this, "face_venn", 0.0f);
    }
    // The parameters are looked up for the current animation, so the spacing is set on each update
    // to follow a change of animation.
    if (Xellib::Font::DrawParam* param = GetFontInfo().GetFontInfo(0, GetCurrentAnim())) {
        param->letterSpacing = 5.0f;
        param->lineSpacing = 2.0f;
    }
    const std::int32_t language = CGameCom::GetTextLanguageIndex();
    // A language switched during a talk changes the text here, without reopening the window.
    if (language != textLanguage) {
        textLanguage = language;
        text = textKey.size() != 0 ? GetDemoText(CHashWrap(textKey.c_str())) : nullptr;
        AssignText(text, 0);
    }
}
