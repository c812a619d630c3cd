#pragma once

#include <cstdint>

class CGameCom;

// One chapter, mission or survival entry of the stage selects and of the HUD's chapter widgets: its
// stage, the records read for a difficulty, its flow script and its texts. The text pointers point into
// the text table. Update thread.
class CChapterInfo {
public:
    static constexpr std::int32_t kTimeLimit = 9539;
    static constexpr std::int32_t kScoreLimit = 999999999;
    // The value-tag expansion's buffer size.
    static constexpr std::int32_t kCaptionSize = 256;

    // Fills the entry for the context's game mode: 1 and 5 chapters, 2 and 3 missions (id 0 the
    // survival run), others no records or texts (without a flow index the script hash stays 0). A stage
    // the data cannot describe (missing from the loaded flow index, a record not declared) is logged
    // and left an empty entry of that id and difficulty.
    void Setup(const CGameCom& game, std::int32_t id, std::int32_t difficulty);
    // The HUD's form: over the global game context; nothing without one.
    void Setup(std::int32_t id, std::int32_t difficulty);

    std::int32_t stageId = 0;
    std::int32_t difficulty = -1;
    std::int32_t bestScore = 0;
    std::int32_t bestTime = 0;
    std::uint32_t scriptHash = 0;
    char idText[kCaptionSize] = {};
    char thumbnailName[64] = {};
    // Game texts, not owned; null when missing.
    const char* titleText = nullptr;
    const char* infoText = nullptr;
    char difficultyText[32] = {};

private:
    // Setup's filling; raises "invalid unordered_map<K, T> key" for what the data lacks.
    void describe(const CGameCom& game, std::int32_t id, std::int32_t difficulty);
};

// "OpenChapterDifficulty0n" / "OpenMissionDifficulty0n".
bool IsChapterDifficultyOpen(const CGameCom& game, std::int32_t n);
bool IsMissionDifficultyOpen(const CGameCom& game, std::int32_t n);
