#pragma once

#include "Game/Boot/BootDocuments.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CGameCom;

// The 15 quests: each follows one lifetime record of the player and has three prize tiers reached at
// the tiers' thresholds. Holds the tiers of the prize document and the current record values; the quest
// screen and the common quest-clear notice ask it how far each quest has come. Update thread.
class CQuest {
public:
    static constexpr std::int32_t kQuestCount = 15;
    struct Record {
        std::int32_t thresholds[3] = {0, 0, 0};
        std::array<std::string, 3> texts;
    };

    // Creates the prize reader and lists it in the memory registry.
    explicit CQuest(CGameCom* game);
    // Takes the prize reader out of the registry.
    ~CQuest();
    CQuest(const CQuest&) = delete;
    CQuest& operator=(const CQuest&) = delete;

    // Parses the prize document, copies the records, then refreshes the current values. Throws as the
    // reader does, or "invalid unordered_map<K, T> key" for a record variable the data does not declare.
    void Load();
    // Copies the first 15 parsed records in order (a quest the document lacks keeps zero thresholds and
    // empty texts); sets the loaded flag.
    void LoadPrizes();
    // Reads the 15 current values from the context; nothing without a context.
    void RefreshValues();

    // 0 to 3: the tiers reached plus the fraction towards the next one.
    float GetRankProgress(std::int32_t quest) const;
    // "QuestRank%02d" of the quest.
    std::int32_t GetReceivedRank(std::int32_t quest) const;
    // Five or more quests received at rank 3 or above unlock "CompleteQuest5".
    void CheckCompleteAchievement() const;

    std::int32_t GetValue(std::int32_t quest) const { return _values.at(static_cast<std::size_t>(quest)); }
    const Record& GetRecord(std::int32_t quest) const { return _records.at(static_cast<std::size_t>(quest)); }
    bool IsLoaded() const { return _loaded; }
    CQuestPrizeScript& GetPrizeScript() { return *_prizes; }

    // The process-wide quest progress; null while none exists.
    static CQuest* GetGlobal();
    static void SetGlobal(CQuest* quest);

private:
    CGameCom* _game;
    std::array<Record, kQuestCount> _records{};
    std::array<std::int32_t, kQuestCount> _values{};
    bool _loaded = false;
    std::unique_ptr<CQuestPrizeScript> _prizes;
};
