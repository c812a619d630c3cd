#include "Menu/MainMenuBackground.h"

#include "Game/Context/GameCom.h"
#include "Game/Unlock/UnlockTable.h"
#include "Menu/MainMenuUiCtrl.h"
#include "Ui/ScriptUi.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

void playUnlessCurrent(CScriptUi* element, const char* animation) {
    if (!element->IsCurrentAnim(animation)) {
        element->PlayAnim(animation);
    }
}

} // namespace

void CMainMenuBackground::Bind(CMainMenuUiCtrl* controller, CGameCom* game, CFileCatalog* catalog) {
    _controller = controller;
    _game = game;
    _catalog = catalog;
    _background = controller->GetElement("ui_mainmenu_bg", 0);
    _frame = controller->GetElement("mainMenu_frame", 0);
    _line = controller->GetElement("chara_line", 0);
    progress = 0.0f;
    time = 0.0f;
}

void CMainMenuBackground::ShowBackdrop() {
    playUnlessCurrent(_background, "loop");
    playUnlessCurrent(_frame, "in");
}

void CMainMenuBackground::StartScroll(bool fromRight) {
    if (!IsBound()) {
        return;
    }
    state = 1;
    time = 0.0f;
    heroine = 0;
    progress = 0.0f;
    ShowBackdrop();
    playUnlessCurrent(_line, fromRight ? "moveRight" : "moveLeft");
    for (CScriptUi* element : {_background, _frame, _line}) {
        element->setRender(true, true);
    }
    SetIllust(heroine);
    Update(0.0f);
}

void CMainMenuBackground::ShowStill() {
    if (!IsBound()) {
        return;
    }
    heroine = 0;
    state = 0;
    progress = 0.0f;
    time = 0.0f;
    ShowBackdrop();
    _line->ResetDisplay();
    _line->setRender(false, true);
    _background->setRender(true, true);
    _frame->setRender(true, true);
    SetIllust(0);
    Update(0.0f);
}

void CMainMenuBackground::SetIllust(std::int32_t index) {
    const CFileCatalog::Entry* entry =
        _catalog != nullptr ? _catalog->Find(CHashWrap("menu_chara_illust")) : nullptr;
    if (entry == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    char item[40];
    std::snprintf(item, sizeof item, "mainMenu_charaScroll_%02d", index);
    _line->SetJointImage("chara_illust", hashTableAt(entry->GetDataPack().GetTextures(), CHashWrap(item)));
}

std::int32_t CMainMenuBackground::NextHeroine() const {
    // Heroine 0 counts as always there, but a save without any flag set must not search for ever.
    std::int32_t next = heroine;
    for (std::int32_t tries = 0; tries < 3; ++tries) {
        next = (next + 1) % 3;
        if (IsOpenFlagSet(*_game, "OpenCharacter%02d", next)) {
            return next;
        }
    }
    return heroine;
}

void CMainMenuBackground::Update(float dt) {
    if (!IsBound()) {
        return;
    }
    time += dt;
    bool again = true;
    while (again) {
        again = false;
        switch (state) {
        case 1:
            alpha = 0.0f;
            time = 0.0f;
            progress = 0.0f;
            state = 2;
            again = true;
            break;
        case 2:
            alpha = std::clamp(time / 100.0f, 0.0f, 1.0f);
            if (time >= 100.0f) {
                state = 3;
            }
            break;
        case 3:
            state = 4;
            alpha = 1.0f;
            break;
        case 4:
            alpha = 1.0f;
            if (time >= 1100.0f) {
                state = 5;
            }
            break;
        case 5:
            alpha = 1.0f;
            state = 6;
            again = true;
            break;
        case 6:
            alpha = 1.0f - std::clamp((time - 1100.0f) / 100.0f, 0.0f, 1.0f);
            if (time >= 1200.0f) {
                state = 7;
            }
            break;
        case 7:
            state = 8;
            alpha = 0.0f;
            break;
        case 8:
            alpha = 0.0f;
            state = 9;
            heroine = NextHeroine();
            SetIllust(heroine);
            break;
        case 9:
            alpha = 0.0f;
            if (time >= kCycleFrames) {
                state = 10;
            }
            break;
        case 10:
            state = 1;
            alpha = 0.0f;
            break;
        default:
            break;
        }
    }
    progress = std::min(time / 1200.0f, 1.0f);
    Xellib::Vector4 at;
    _line->getWorldPosition(at);
    _line->SetJointPosition("j_chara_line_top", at.x, 1100.0f - progress * 2050.0f, at.z, at.w);
    if (UI_JOINT_PARAM* param = _line->GetJointParam(_line->GetJointIndex("chara_illust"))) {
        param->Color.w = alpha;
    }
}
