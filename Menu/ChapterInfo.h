#pragma once

#include <cstdint>

class CGameCom;

// One chapter, mission or survival entry. Least form: what the HUD's chapter widgets read, its number
// caption ("CHAPTER_ID" or "SURVIVAL_ID" with its value tags expanded) and its title (category 5,
// "CHAPTER_TITLE_%03d" or "SURVIVAL_TITLE_%03d"); records, description, thumbnail and difficulty
// caption come with the stage selects. Update thread.
class CChapterInfo {
public:
    // The value-tag expansion's buffer size.
    static constexpr std::int32_t kCaptionSize = 256;

    // Fills the entry for a stage id of the context's game mode (1, 5 chapters; 2, 3 missions; other
    // modes leave the texts empty).
    void Setup(const CGameCom& game, std::int32_t id, std::int32_t difficultyLevel);

    std::int32_t stageId = 0;
    std::int32_t difficulty = -1;
    char idText[kCaptionSize] = {};
    // A game text, not owned; null when missing.
    const char* titleText = nullptr;
};
