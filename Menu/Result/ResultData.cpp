/*
 * Works out the figures of the result screen: scores, rank, money and each player's experience and
 * level. Init must come first, as it loads the level thresholds and time scores that Compute
 * relies on. Compute picks the score entry, lets calcScores fill the scores and the gained
 * experience, then adds that gain to the saved progress. The player records are only read here.
 */
#include "Menu/Result/ResultData.h"

#include "Game/Context/GameCom.h"
#include "Game/Context/VariableName.h"

#include "Xellib/Source/System/Singleton.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

namespace {

std::int32_t numbered(const CGameCom& game, const char* pattern, std::int32_t number) {
    return game.GetVar(FormatVariableName(pattern, number).text);
}

// Scores of data-given weights are summed wide and held to the 32-bit range.
std::int32_t held(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The play-time text every caller shares.
struct PlayTimeText {
    std::array<char, 64> text{};
};

} // namespace

std::int32_t LevelIndexOf(const std::array<std::int32_t, 99>& thresholds, std::int32_t experience) {
    const std::int32_t last = thresholds[98];
    // Taking the smaller value also covers a table of zeros: the result is then 0 or less and
    // gives level 0, not 98.
    const std::int32_t e = std::min(experience, last);
    if (e <= 0) {
        return 0;
    }
    if (e >= last) {
        return 98;
    }
    for (std::int32_t k = 0; k < 99; ++k) {
        // The first threshold not below the experience ends the search. With thresholds 0, 100,
        // 300, an experience of 100 gives index 0 and 101 gives index 1.
        if (thresholds[static_cast<std::size_t>(k)] >= e) {
            return std::max(k - 1, 0);
        }
    }
    return 98;
}

void CResultData::Init(CGameCom* game) {
    gameCom = game;
    levelExp.fill(0);
    if (const CResultScoreList* list = CResultScoreList::GetGlobal()) {
        const auto table = list->GetLevelExpTable();
        // Surplus rows are ignored, and levels without a row keep the threshold 0.
        for (std::size_t i = 0; i < table.size() && i < levelExp.size(); ++i) {
            levelExp[i] = table[i].threshold;
        }
    }
    for (std::int32_t j = 0; j < 6 && game != nullptr; ++j) {
        timeScoreTable[static_cast<std::size_t>(j)] = numbered(*game, "TimeScore%d", j);
    }
}

void CResultData::Compute(std::int32_t chapter, std::int32_t money) {
    if (gameCom == nullptr) {
        return;
    }
    const std::int32_t mode = gameCom->gameMode;
    const CResultScoreList* list = CResultScoreList::GetGlobal();
    // The list is searched with the chapter number plus one, and mode 3 uses difficulty 1 whatever
    // the setting.
    scoreInfo = list != nullptr ? list->FindEntry(chapter + 1, mode == 1 || mode == 5,
                                                  mode == 3 ? 1 : gameCom->difficulty)
                                : nullptr;
    moneyBefore = money;
    calcScores();
    for (Player& player : players) {
        if (player.id < 0) {
            continue;
        }
        const std::int32_t* record = gameCom->GetPlayerRecord(gameCom->GetSaveSlot(), player.id);
        // A damaged save can hold any word: the level indexes the level table.
        player.levelBefore = std::clamp(record[0], 0, kLevelCount - 1);
        // A level 0 player counts as having at least the first threshold.
        const std::int32_t floor = player.levelBefore == 0 ? levelExp[0] : 0;
        // Read as unsigned, a negative word becomes very large and ends at kMaxExperience.
        const std::uint32_t saved = static_cast<std::uint32_t>(record[1]);
        player.expBefore = saved > static_cast<std::uint32_t>(floor)
                               ? static_cast<std::int32_t>(std::min<std::uint32_t>(saved, kMaxExperience))
                               : floor;
        // calcScores left only the gain in expAfter; from here on it holds the total.
        const std::int64_t after = std::int64_t{player.expBefore} + player.expAfter;
        player.expAfter = static_cast<std::int32_t>(std::clamp<std::int64_t>(after, 0, kMaxExperience));
        player.levelAfter = LevelIndexOf(levelExp, player.expAfter);
        player.levelUp = player.levelBefore < player.levelAfter;
    }
}

void CResultData::calcScores() {
    if (scoreInfo == nullptr) {
        return;
    }
    playTime = static_cast<float>(std::clamp(gameCom->GetVar("ResultActionPlayTime"), 0, kMaxPlayTime));
    timeScore = gameCom->gameMode == 3 ? 0 : timeScoreOf();
    coolScore = coolScoreOf();
    violentScore = violentScoreOf();
    totalScore = held(std::int64_t{timeScore} + coolScore + violentScore);
    // The first score limit reached decides, so the limits must run from high to low. Reaching the
    // first gives rank 4, the third gives 2, and none gives 0.
    rank = 0;
    for (std::int32_t i = 0; i < 4; ++i) {
        if (totalScore >= scoreInfo->rankScore[i]) {
            rank = 4 - i;
            break;
        }
    }
    moneyEarned = held(std::int64_t{totalScore} + scoreInfo->moneyBonus);
    const std::int32_t gained = gameCom->GetVar("ResultExp");
    for (std::int32_t i = 0; i < 2; ++i) {
        Player& player = players[static_cast<std::size_t>(i)];
        player.id = numbered(*gameCom, "Player%dID", i + 1);
        // Both players receive the full gain; it is not divided between them.
        player.expAfter = player.id >= 0 ? gained : 0;
    }
}

std::int32_t CResultData::timeScoreOf() const {
    const float over = playTime - static_cast<float>(scoreInfo->parTime);
    // Seconds over the par time. With a par of 300, a time of 345 is 45 over, passes 0 and 30, and
    // takes entry 2; more than 120 over takes the sixth entry.
    const float limits[5] = {0.0f, 30.0f, 60.0f, 90.0f, 120.0f};
    for (std::size_t i = 0; i < 5; ++i) {
        if (over <= limits[i]) {
            return timeScoreTable[i];
        }
    }
    return timeScoreTable[5];
}

std::int32_t CResultData::coolScoreOf() const {
    std::int64_t sum = 0;
    for (std::int32_t k = 0; k < 5; ++k) {
        sum +=
            std::int64_t{gameCom->GetVar(kCoolCounters[k])} * numbered(*gameCom, "CoolCombinationScore%d", k);
    }
    return held(sum);
}

std::int32_t CResultData::violentScoreOf() const {
    std::int64_t sum = 0;
    for (std::int32_t k = 0; k < 17; ++k) {
        sum += std::int64_t{gameCom->GetVar(kViolentCounters[k])} * numbered(*gameCom, "ViolentScore%d", k);
    }
    return held(sum + GetExtraViolentScore());
}

std::int32_t CResultData::GetExtraViolentScore() const {
    if (scoreInfo == nullptr || scoreInfo->clearKind != 2 || gameCom == nullptr) {
        return 0;
    }
    // The extra score's weight is numbered from 16 upwards, so index 1 reads "ViolentScore17".
    return numbered(*gameCom, "ViolentScore%d", 16 + scoreInfo->extraScoreIndex);
}

bool CResultData::CrossesLevel(std::int32_t player, std::int32_t level) const {
    const Player& entry = players.at(static_cast<std::size_t>(player));
    if (entry.id < 0 || gameCom == nullptr) {
        return false;
    }
    // The level is read from the record at each call, so this turns false once the new level has
    // been stored. Going from 3 to 6 crosses 4, 5 and 6.
    return entry.levelAfter >= level && gameCom->GetPlayerRecord(gameCom->GetSaveSlot(), entry.id)[0] < level;
}

const char* CResultData::FormatPlayTime() const {
    // All callers share this buffer, so the next call overwrites the text returned before.
    std::array<char, 64>& text = Xellib::Singleton<PlayTimeText>::instance().text;
    const auto t = static_cast<std::int32_t>(std::clamp(playTime, 0.0f, static_cast<float>(kMaxPlayTime)));
    // 3725 seconds become " 1:02:05"; fractions are dropped.
    std::snprintf(text.data(), text.size(), "%2d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
    return text.data();
}

float CResultData::LevelGauge(std::int32_t level, std::int32_t experience) const {
    const std::int32_t l = std::max(level, 0);
    // The last level has no next threshold to measure against, so its gauge is full.
    if (l >= kLevelCount - 1) {
        return 1.0f;
    }
    const std::int64_t low = levelExp[static_cast<std::size_t>(l)];
    const std::int64_t width = std::int64_t{levelExp[static_cast<std::size_t>(l) + 1]} - low;
    // Equal or falling thresholds would otherwise lead to a division by zero or a negative width.
    if (width <= 0) {
        return 0.0f;
    }
    // Between thresholds 100 and 300, an experience of 150 fills 0.25.
    return std::clamp(static_cast<float>(static_cast<double>(experience - low) / static_cast<double>(width)),
                      0.0f, 1.0f);
}
