#pragma once

#include "Game/Boot/BootDocuments.h"

#include <array>
#include <cstdint>

class CGameCom;

// The quest progress: the current value of each quest's lifetime record, read from the game context.
// Least form: loading reads the prize document and the current values; the thresholds and tier texts
// and the rank queries come with the quest screen. Update thread.
class CQuest {
public:
    static constexpr std::int32_t kQuestCount = 15;

    explicit CQuest(CGameCom* game) : _game(game) {}

    // Parses the prize document, then refreshes the current values. Throws as the reader does, or
    // "invalid unordered_map<K, T> key" for a record variable the data does not declare.
    void Load();
    // Reads the 15 current values from the context; nothing without a context.
    void RefreshValues();

    std::int32_t GetValue(std::int32_t quest) const { return _values.at(static_cast<std::size_t>(quest)); }
    bool IsLoaded() const { return _loaded; }

    // The process-wide quest progress; null while none exists.
    static CQuest* GetGlobal();
    static void SetGlobal(CQuest* quest);

private:
    CGameCom* _game;
    std::array<std::int32_t, kQuestCount> _values{};
    bool _loaded = false;
    CQuestPrizeScript _prizes;
};
