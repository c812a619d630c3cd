#include "Menu/ChapterInfo.h"

#include "Common/GameText.h"
#include "Common/TextTag.h"
#include "Game/GameCom.h"

#include <cstdio>

void CChapterInfo::Setup(const CGameCom& game, std::int32_t id, std::int32_t difficultyLevel) {
    stageId = id;
    difficulty = difficultyLevel;
    idText[0] = '\0';
    titleText = nullptr;
    const bool story = game.gameMode == 1 || game.gameMode == 5;
    const bool missions = game.gameMode == 2 || game.gameMode == 3;
    if (!story && !missions) {
        return;
    }
    const char* caption = GetGameText(0, story ? "CHAPTER_ID" : "SURVIVAL_ID", 0);
    std::snprintf(idText, sizeof idText, "%s", caption != nullptr ? caption : "");
    // The expansion reads its source whole before it writes; a result too long keeps the caption.
    ExpandValueTags(idText, idText);
    char title[32];
    std::snprintf(title, sizeof title, story ? "CHAPTER_TITLE_%03d" : "SURVIVAL_TITLE_%03d", id);
    titleText = GetGameText(5, title, 0);
}
