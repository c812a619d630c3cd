#include "Menu/Quest/Quest.h"

#include "Game/GameCom.h"

#include <atomic>

namespace {

std::atomic<CQuest*> g_quest{nullptr};

// The record each quest follows, by quest number.
constexpr const char* kQuestRecords[CQuest::kQuestCount] = {
    "RecordKill",      "RecordCombo",           "RecordCFEko",       "RecordCFVenn",      "RecordUseItem",
    "RecordBougaKill", "RecordGetGrandRank",    "RecordExstasy",     "RecordChangeChara", "RecordCoolCombo",
    "RecordNoDamage",  "RecordSurvivalMission", "RecordBreakAttack", "RecordParry",       "RecordJustAvoid",
};

} // namespace

CQuest* CQuest::GetGlobal() {
    return g_quest.load(std::memory_order_acquire);
}

void CQuest::SetGlobal(CQuest* quest) {
    g_quest.store(quest, std::memory_order_release);
}

void CQuest::Load() {
    _prizes.Load();
    _loaded = true;
    RefreshValues();
}

void CQuest::RefreshValues() {
    if (_game == nullptr) {
        return;
    }
    for (std::size_t quest = 0; quest < _values.size(); ++quest) {
        _values[quest] = _game->GetVar(kQuestRecords[quest]);
    }
}
