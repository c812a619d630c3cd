#pragma once

#include "Game/Boot/BootDocuments.h"

#include <cstdint>
#include <vector>

class CFileCatalog;

// How each stage's result is scored, read once at boot from "resultscore_list", with the level
// experience table. Nothing writes it after start-up. Update thread.
class CResultScoreList {
public:
    // The stored and in-memory form of one stage's record (84 bytes, little-endian).
    struct SCORE_INFO {
        char name[32] = {};
        // Chapter index + 1.
        std::int32_t stageNo = 0;
        std::int32_t reserved0 = 0;
        // 0 or 1: a record of story play (game modes 1 and 5).
        std::int32_t isStory = 0;
        std::int32_t difficultyMask = 0;
        std::int32_t clearKind = 0;
        std::int32_t extraScoreIndex = 0;
        std::int32_t moneyBonus = 0;
        // Whole seconds.
        std::int32_t parTime = 0;
        // Total-score thresholds of ranks 4, 3, 2 and 1.
        std::int32_t rankScore[4] = {};
        std::int32_t reserved1 = 0;
    };
    static constexpr std::uint32_t kRecordBytes = 84;
    static constexpr std::uint32_t kRecordCount = 195;

    // Replaces the records with those of the "info" entry of the catalogue's loaded "resultscore_list".
    // A missing pack or entry throws "invalid unordered_map<K, T> key"; an entry shorter than 195
    // records gives the whole records it holds, with a log line.
    void Load(const CFileCatalog& catalog);
    // The first record of the stage and story flag serving the difficulty (4 uses the records of 2);
    // null when none does.
    const SCORE_INFO* FindEntry(std::int32_t stageNo, bool isStory, std::int32_t difficulty) const;
    // The last Load read all 195 records: false before a load, after one that threw or one cut short.
    bool IsWhole() const { return _whole; }

    CLevelExpTableReader& GetLevelReader() { return _levelReader; }
    // A copy of the level table's entries.
    std::vector<CLevelExpTableReader::Entry> GetLevelExpTable() const { return _levelReader.GetEntries(); }

    // The process-wide list; null while none exists.
    static CResultScoreList* GetGlobal();
    static void SetGlobal(CResultScoreList* list);

    std::vector<SCORE_INFO> records;

private:
    CLevelExpTableReader _levelReader;
    bool _whole = false;
};
