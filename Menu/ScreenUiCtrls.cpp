#include "Menu/ScreenUiCtrls.h"

#include "Game/GameCom.h"

void CGameModeUiCtrl::ChooseStory(CGameCom& game, std::int32_t decision, std::int32_t newGameDifficulty) {
    if (decision == kNewGame) {
        game.SetStoryDifficulty(newGameDifficulty);
        game.StoryStartKind() = 0;
    } else if (decision == kContinue) {
        game.ApplyChapterSelection();
        game.StoryStartKind() = 1;
    }
    storyDecision = decision;
}
