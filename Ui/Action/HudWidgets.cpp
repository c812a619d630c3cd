/*
 * Answers a pending chapter-name request after the base update, moving it from 1 to 2.
 */
#include "Ui/Action/HudWidgets.h"

#include "Game/GameCom.h"

void ChapterNameUI::update(float step) {
    CActUiBase::update(step);
    if (CGameCom* game = GetGame(); game != nullptr && game->chapterNameState == 1) {
        game->chapterNameState = 2;
    }
}
