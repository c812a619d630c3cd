#include "Menu/ChapterInfo.h"

#include "Common/GameText.h"
#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"
#include "Game/Context/VariableName.h"
#include "Game/Script/FlowIndex.h"
#include "Menu/MenuCommon.h"
#include "Xellib/Source/DevTool/DebugLog.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

namespace {

// The names of a game mode's entries.
struct EntryNames {
    const char* time;
    const char* score;
    const char* caption;
    const char* title;
    const char* info;
    const char* thumbnail;
};
constexpr EntryNames kChapterNames{
    "ResultChapterTime%02d_%d", "ResultChapterScore%02d_%d", "CHAPTER_ID",
    "CHAPTER_TITLE_%03d",       "CHAPTER_INFO_%03d",         "ui_gamemode_thumbnail_img%02d"};
constexpr EntryNames kMissionNames{
    "ResultMissionTime%02d_%d", "ResultMissionScore%02d_%d", "SURVIVAL_ID",
    "SURVIVAL_TITLE_%03d",      "SURVIVAL_INFO_%03d",        "ui_extra_thumbnail_img%02d"};

bool isStoryMode(std::int32_t mode) {
    return mode == 1 || mode == 5;
}
bool isSurvivalMode(std::int32_t mode) {
    return mode == 2 || mode == 3;
}

} // namespace

void CChapterInfo::Setup(const CGameCom& game, std::int32_t id, std::int32_t value) {
    try {
        describe(game, id, value);
    } catch (const std::exception& error) {
        *this = CChapterInfo{};
        stageId = id;
        difficulty = value;
        Xellib::DebugLog::getInstance().printError(
            tsd::string(("stage " + std::to_string(id) + " of game mode " + std::to_string(game.gameMode) +
                         " shown as an empty entry: " + error.what())
                            .c_str()));
    }
}

void CChapterInfo::describe(const CGameCom& game, std::int32_t id, std::int32_t value) {
    stageId = id;
    difficulty = value;
    const std::int32_t mode = game.gameMode;
    const EntryNames* names = isStoryMode(mode)      ? &kChapterNames
                              : isSurvivalMode(mode) ? &kMissionNames
                                                     : nullptr;
    scriptHash = 0;
    // The stage's flow script must be in the flow index once one is loaded.
    if (const CFlowIndex* index = CFlowIndex::GetGlobal(); names != nullptr && index != nullptr) {
        const std::uint32_t hash = GetFlowScriptHash(id + 1, isStoryMode(mode) ? 0 : 1);
        index->At(CHashWrap(hash));
        scriptHash = hash;
    }
    const std::int32_t recordDifficulty = isStoryMode(mode)      ? std::clamp(value, 1, 4)
                                          : isSurvivalMode(mode) ? std::clamp(value, 1, 2)
                                                                 : -1;
    std::int32_t time = 0;
    std::int32_t score = 0;
    if (names != nullptr) {
        time = game.GetVar(FormatVariableName(names->time, id, recordDifficulty).text);
        score = game.GetVar(FormatVariableName(names->score, id, recordDifficulty).text);
        std::snprintf(idText, sizeof idText, "%s", MenuText(names->caption, 0));
        // The expansion reads its source whole before it writes; a result too long keeps the caption.
        ExpandValueTags(idText, idText);
        titleText = GetGameText(5, FormatVariableName(names->title, id).text, 0);
        infoText = GetGameText(5, FormatVariableName(names->info, id).text, 0);
        std::snprintf(thumbnailName, sizeof thumbnailName, names->thumbnail, id);
    } else {
        idText[0] = '\0';
        titleText = nullptr;
        infoText = nullptr;
    }
    if (isSurvivalMode(mode) && id == 0) {
        const FormatArgument argument(MenuText("SURVIVAL_DIFFICULT", value - 1));
        FormatText(difficultyText, sizeof difficultyText, MenuText("SURVIVAL_DIFF_TITLE", 0), &argument, 1);
    } else {
        const FormatArgument argument(MenuText("DIFFICULT", recordDifficulty));
        FormatText(difficultyText, sizeof difficultyText, MenuText("DIFFICULTY_TITLE", 0), &argument, 1);
    }
    bestTime = std::clamp(time, 0, kTimeLimit);
    bestScore = std::clamp(score, 0, kScoreLimit);
}

void CChapterInfo::Setup(std::int32_t id, std::int32_t value) {
    if (CGameCom* game = CGameCom::GetGlobal()) {
        Setup(*game, id, value);
    }
}

bool IsChapterDifficultyOpen(const CGameCom& game, std::int32_t n) {
    return game.GetFlag(FormatVariableName("OpenChapterDifficulty0%d", n).text) != 0;
}

bool IsMissionDifficultyOpen(const CGameCom& game, std::int32_t n) {
    return game.GetFlag(FormatVariableName("OpenMissionDifficulty0%d", n).text) != 0;
}
