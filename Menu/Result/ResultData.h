#pragma once

#include "Menu/Result/ResultScoreList.h"

#include <array>
#include <cstdint>

class CGameCom;

// The level index of an experience over the 99 thresholds of the level table: 0 for no experience, 98
// at or beyond the last threshold, else one below the first threshold the experience reaches (a
// threshold is the last experience of the level below it). Never below 0, even when the table's first
// threshold is above 0.
std::int32_t LevelIndexOf(const std::array<std::int32_t, 99>& thresholds, std::int32_t experience);

// The result of a cleared stage: scores, rank, money earned and each player's experience and level,
// computed once from the game context when the result scene's result step runs, then only read by the
// result scene and the result screen. Update thread.
class CResultData {
public:
    static constexpr std::int32_t kLevelCount = 99;
    static constexpr std::int32_t kMaxPlayTime = 359999;
    static constexpr std::int32_t kMaxExperience = 9999999;
    // The counters the cool and violent scores weigh, in their weights' order.
    static constexpr const char* kCoolCounters[5] = {"CoolAttackHitCount", "CoolAttackConectCount",
                                                     "CoolQuickReloadCount", "CoolAvoidCount",
                                                     "CoolFinishHitCount"};
    static constexpr const char* kViolentCounters[17] = {
        "CutArmCount",          "CutHeadCount",      "CutHoriSmallCount", "CutHoriLargeCount",
        "CutVertSmallCount",    "CutVertLargeCount", "CutAllSmallCount",  "CutAllLargeCount",
        "HundredHitCount",      "TenRenzetuCount",   "ExcHitCount",       "ParryCount",
        "JustAvoidCount",       "CoolFinishCount",   "NoItemClearCount",  "NoDamageClearCount",
        "RedAuraEnemyKillCount"};
    struct Player {
        std::int32_t id = -1;
        std::int32_t expBefore = 0;
        std::int32_t levelBefore = 0;
        std::int32_t expAfter = 0;
        std::int32_t levelAfter = 0;
        bool levelUp = false;
    };

    // Copies the level thresholds of the boot's level table (the rest 0) and the six time scores.
    void Init(CGameCom* game);
    // The stage's score settings (chapter + 1, story play, the difficulty; 1 in survival), the scores,
    // the money earned and each player's experience and level. Players without id are skipped.
    void Compute(std::int32_t chapter, std::int32_t money);
    // The player (0 or 1) has an id, reached level index at least L and her saved level is below it.
    bool CrossesLevel(std::int32_t player, std::int32_t level) const;
    // The play time as "hh:mm:ss" (hours padded with a blank) in one buffer shared by every caller; the
    // text stays until the next call.
    const char* FormatPlayTime() const;
    // How far an experience has filled level index L, 0..1: full from level index 98 on, 0 when the level
    // table gives the level no width.
    float LevelGauge(std::int32_t level, std::int32_t experience) const;
    // The stage's extra violent bonus: its "ViolentScore%d" (16 + the extra index) for a clear of kind 2,
    // else 0.
    std::int32_t GetExtraViolentScore() const;

    CGameCom* gameCom = nullptr;
    const CResultScoreList::SCORE_INFO* scoreInfo = nullptr;
    std::int32_t rank = 0;
    float playTime = 0.0f;
    std::int32_t timeScore = 0;
    std::int32_t coolScore = 0;
    std::int32_t violentScore = 0;
    std::int32_t totalScore = 0;
    std::int32_t moneyBefore = 0;
    std::int32_t moneyEarned = 0;
    std::array<Player, 2> players{};
    std::array<std::int32_t, kLevelCount> levelExp{};
    std::array<std::int32_t, 6> timeScoreTable{};

private:
    void calcScores();
    std::int32_t timeScoreOf() const;
    std::int32_t coolScoreOf() const;
    std::int32_t violentScoreOf() const;
};

// The result record of the result scene is the result screen's data.
using CResultRecord = CResultData;
