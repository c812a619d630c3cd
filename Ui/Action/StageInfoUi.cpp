/*
 * Runs four HUD widgets that tell the player something: chapter name, phase message, mail notice
 * and equipped item. Each update calls the base element's update first and tests the animation
 * only after it. Three of them watch the game context themselves and do nothing without one; the
 * phase message is driven by Show and Close instead.
 */
#include "Ui/Action/StageInfoUi.h"

#include "Game/Context/GameCom.h"
#include "Ui/Action/ChapterClearUi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

void ChapterNameUI::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("ChapterNameUI");
}

void ChapterNameUI::Open() {
    CGameCom* game = GetGame();
    if (game == nullptr) {
        return;
    }
    chapter.Setup(*game, HudStageChapter(*game), game->difficulty);
    AssignText(chapter.idText, 0);
    const char* title = chapter.titleText != nullptr ? chapter.titleText : "";
    AssignText(title, 1);
    // Integer division: a 30-byte title counts as 10, which has update shift the panel by 10 * 30
    // - 1400 = -1100.
    titleLength = static_cast<float>(std::strlen(title) / 3);
    PlayAnim("oneshot");
    SetRenderTree(true);
    state = 2;
}

void ChapterNameUI::update(float step) {
    CActUiBase::update(step);
    CGameCom* game = GetGame();
    if (game == nullptr) {
        return;
    }
    if (state == 2) {
        if (IsCurrentEnded("oneshot")) {
            state = 0;
        }
    } else if (state == 0 && game->chapterNameState == 1) {
        // A request made while a name is still up stays at 1 and is taken by the first update that
        // finds the state back at 0.
        Open();
        game->chapterNameState = 2;
    }
    // A quarter of a sine wave: frame 10 gives sin(0.785), about 0.71, and frame 20 sin(1.57),
    // about 1. The clamp holds it there, since the sine would fall again afterwards.
    const float played = static_cast<float>(std::clamp(GetAnimFramesPlayed(), 0, 20));
    const float alpha = std::sin(played * 0.0785f);
    GetFontInfo().GetSlot(0).alphaMul = alpha;
    GetFontInfo().GetSlot(1).alphaMul = alpha;
    OffsetJoint("pnl_xmove", titleLength * 30.0f - 1400.0f, 0.0f, 0.0f);
}

void CPhaseUi::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CPhaseUi");
}

void CPhaseUi::OnInit() {
    shown = 0;
    closing = 0;
    displayTime = 0.0f;
    for (char* text : texts) {
        text[0] = '\0';
    }
}

void CPhaseUi::Show(const PhaseParam& param) {
    for (int i = 0; i < 3; ++i) {
        // The widget assigns its own copy, so the caller's strings need not outlive the call.
        std::snprintf(texts[i], kTextSize, "%s", param.texts[i] != nullptr ? param.texts[i] : "");
        AssignText(texts[i], i);
    }
    displayTime = param.displayTime;
    if (displayTime < 0.0f) {
        displayTime = VarFloat("DispInfomationFrame");
    }
    PlayAnim("in");
    SetRenderTree(true);
    shown = 1;
    // Calls off a Close that is still playing "out"; left set, the end of "in" would mark the
    // message as hidden.
    closing = 0;
}

void CPhaseUi::Close() {
    if (shown != 0) {
        PlayAnim("out");
        closing = 1;
    }
}

void CPhaseUi::update(float step) {
    CActUiBase::update(step);
    if (closing != 0 && IsEndAnim()) {
        shown = 0;
    }
}

void CMailUi::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CMailUi");
}

void CMailUi::update(float step) {
    CActUiBase::update(step);
    if (GetGame() == nullptr) {
        return;
    }
    const std::uint8_t mail = Flag("EnableMail") ? 1 : 0;
    if (previous == 0 && mail != 0) {
        PlayAnim("in");
        SetRenderTree(true);
    } else if (previous != 0 && mail == 0) {
        PlayAnim("out");
        SetRenderTree(false);
    }
    // OnInit starts this at 0, so a flag already raised at the first update counts as a rise.
    previous = mail;
}

void CItemUi::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CItemUi");
}

void CItemUi::update(float step) {
    CActUiBase::update(step);
    CGameCom* game = GetGame();
    if (game == nullptr) {
        return;
    }
    const std::int32_t item = Var("EquipItemID");
    const bool outEnded = IsCurrentEnded("out");
    // Only the change from no item (-1) opens the widget here; a swap from item 2 to item 3 just
    // changes the icon.
    if (lastItem == -1 && item != -1 && GetCurrentAnim() == 0) {
        PlayAnim("in");
        timeShown = 0.0f;
    }
    if (Flag("ControlItem")) {
        // Lowered once seen, so that one use restarts the display time once.
        game->SetFlag("ControlItem", 0);
        timeShown = 0.0f;
        if (IsCurrentAnim("out")) {
            // Back the way it went out, from the frame "out" has reached.
            const float reached = static_cast<float>(GetAnimFramesPlayed());
            PlayAnim("in");
            SetAnimFrame(reached);
        } else if (GetCurrentAnim() == 0) {
            PlayAnim("in");
        }
    }
    timeShown += step;
    if (timeShown >= VarFloat("DispItemFrame") && !IsCurrentAnim("out") && GetCurrentAnim() != 0) {
        PlayAnim("out");
        timeShown = 0.0f;
    }
    // Off through real-time cutscenes, as the rest of the HUD is.
    SetRenderTree(!outEnded && !Flag("IsRealTimeDemo") && Flag("DispActUiAll") && Flag("DispItemUi"));
    char name[32];
    // With 8 icons, item 3 gives "item_icon_003"; item 8, or -1 for none, falls back to the
    // generic picture.
    if (item >= 0 && item < iconCount) {
        std::snprintf(name, sizeof name, "item_icon_%03d", item);
    } else {
        std::snprintf(name, sizeof name, "ui_action_item");
    }
    ChangeTexture("item00", PackTexture("item_icon", name), 0);
    lastItem = item;
}
