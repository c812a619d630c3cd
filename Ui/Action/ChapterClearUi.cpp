/*
 * Plays the chapter-clear logo once and returns to idle. A request arrives either through a direct
 * call to Start or through "ClearUiType", which update polls while idle. Both ways lead through
 * Start, which fills texts and textures and sets playing; update then waits for "oneshot" to end
 * and clears the request.
 */
#include "Ui/Action/ChapterClearUi.h"

#include "Common/SystemSound.h"
#include "Game/Context/GameCom.h"

#include <cstdio>

namespace {

constexpr const char* kLogoPack = "clear_logo";
struct LogoJoint {
    const char* joint;
    const char* texture;
};
// Each texture name is a format for the clear type: type 1 gives "clear_logo_01".
constexpr LogoJoint kLogoJoints[] = {{"clear_logo", "clear_logo_%02d"},
                                     {"clear_logo_flash", "clear_logo_flash_%02d"},
                                     {"clear_logo_shadow", "clear_logo_shadow_%02d"}};

} // namespace

std::int32_t HudStageChapter(const CGameCom& game) {
    if (game.gameMode == 1 || game.gameMode == 5) {
        return game.currentChapter;
    }
    if (game.gameMode == 2 || game.gameMode == 3) {
        return game.GetSelectingStageId();
    }
    return 0;
}

void CChapterClearUi::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CChapterClearUi");
}

void CChapterClearUi::Start(std::int32_t type) {
    // Only the built HUD updates the logo: elsewhere it would never end.
    if (getParent() == nullptr) {
        playing = 0;
        return;
    }
    clearType = type;
    if (CGameCom* game = GetGame()) {
        game->SetVar("ClearUiType", type);
        chapter.Setup(*game, HudStageChapter(*game), game->difficulty);
    }
    AssignText(chapter.titleText != nullptr ? chapter.titleText : "", 0);
    AssignText(chapter.idText, 1);
    PlayAnim("oneshot");
    SetRenderTree(true);
    if (type == 0 || type == 1) {
        for (const LogoJoint& logo : kLogoJoints) {
            char name[48];
            std::snprintf(name, sizeof name, logo.texture, type);
            ChangeTexture(logo.joint, PackTexture(kLogoPack, name), 0);
            SetJointVisible(logo.joint, 1);
        }
    } else if (type == 2) {
        for (const LogoJoint& logo : kLogoJoints) {
            SetJointVisible(logo.joint, 0);
        }
    }
    // Waiters see the logo playing from the call on, not only from its next update.
    if (playing == 0) {
        playing = 1;
        if (type == 0 || type == 1) {
            if (CSystemSound* sound = CSystemSound::GetGlobal(); sound != nullptr && sound->IsReady()) {
                sound->PlaySe("sys_clear_genocide");
            }
        }
    }
}

void CChapterClearUi::update(float step) {
    CGameCom* game = GetGame();
    if (game == nullptr) {
        return;
    }
    if (playing == 0) {
        const std::int32_t type = Var("ClearUiType");
        clearType = type;
        // The unsigned cast turns -1 into a huge number, so one comparison rejects negative types
        // as well as those above 2.
        if (static_cast<std::uint32_t>(type) > 2u) {
            return;
        }
        Start(type);
    }
    CActUiBase::update(step);
    if (IsCurrentEnded("oneshot")) {
        // The request must be withdrawn when playing is cleared; otherwise the next update would
        // read the old type and start the logo again.
        game->SetVar("ClearUiType", -1);
        playing = 0;
        SetRenderTree(false);
        ResetDisplay();
    }
}
