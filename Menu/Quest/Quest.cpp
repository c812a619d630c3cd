#include "Menu/Quest/Quest.h"

#include "Game/Context/GameCom.h"
#include "Game/Context/VariableName.h"
#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/NetworkSub.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<CQuest*> g_quest{nullptr};

// The record kind each quest follows (the context's record table), by quest number; -1 for the quest
// read by its variable name.
constexpr std::int32_t kQuestRecordKinds[CQuest::kQuestCount] = {0,  1, 16, 17, 13, 19, 15, 4,
                                                                 18, 5, 11, -1, 9,  8,  10};
constexpr const char* kSurvivalMissionRecord = "RecordSurvivalMission";
constexpr std::int32_t kCompleteRank = 3;
constexpr std::int32_t kCompleteQuests = 5;

} // namespace

CQuest::CQuest(CGameCom* game) : _game(game), _prizes(std::make_unique<CQuestPrizeScript>()) {
    Xellib::Memory* memory = Xellib::Memory::getInstance();
    Xellib::MemoryRecord record;
    for (int index = 0; index < static_cast<int>(Xellib::Memory::kCapacity); ++index) {
        if (memory->getRecord(index, record) && record.base == nullptr) {
            record.base = _prizes.get();
            record.size = sizeof(CQuestPrizeScript);
            record.kind = Xellib::kMemoryHeap;
            std::snprintf(record.sourceFile, sizeof record.sourceFile, "%s", "Menu\\Quest\\CQuest");
            std::snprintf(record.function, sizeof record.function, "%s", "CQuest::CQuest");
            record.line = 30;
            memory->setRecord(index, record);
            break;
        }
    }
}

CQuest::~CQuest() {
    Xellib::Memory::getInstance()->removeRecord(_prizes.get());
}

CQuest* CQuest::GetGlobal() {
    return g_quest.load(std::memory_order_acquire);
}

void CQuest::SetGlobal(CQuest* quest) {
    g_quest.store(quest, std::memory_order_release);
}

void CQuest::Load() {
    _prizes->Load();
    LoadPrizes();
    RefreshValues();
}

void CQuest::LoadPrizes() {
    const auto& parsed = _prizes->GetRecords();
    for (std::size_t quest = 0; quest < _records.size(); ++quest) {
        Record record;
        if (quest < parsed.size()) {
            for (std::size_t tier = 0; tier < 3; ++tier) {
                record.thresholds[tier] = parsed[quest].thresholds[tier];
                record.texts[tier] = parsed[quest].texts[tier];
            }
        }
        _records[quest] = record;
    }
    _loaded = true;
}

void CQuest::RefreshValues() {
    if (_game == nullptr) {
        return;
    }
    for (std::size_t quest = 0; quest < _values.size(); ++quest) {
        const std::int32_t kind = kQuestRecordKinds[quest];
        _values[quest] = kind >= 0 ? _game->GetRecord(kind) : _game->GetVar(kSurvivalMissionRecord);
    }
}

float CQuest::GetRankProgress(std::int32_t quest) const {
    const Record& record = GetRecord(quest);
    // Thresholds come from a document: their differences may not fit 32 bits.
    const std::int64_t value = GetValue(quest);
    std::int64_t previous = 0;
    for (std::int32_t tier = 0; tier < 3; ++tier) {
        const std::int64_t threshold = record.thresholds[tier];
        if (value < threshold) {
            return static_cast<float>(static_cast<double>(value - previous) /
                                      static_cast<double>(threshold - previous)) +
                   static_cast<float>(tier);
        }
        previous = threshold;
    }
    return 3.0f;
}

std::int32_t CQuest::GetReceivedRank(std::int32_t quest) const {
    return _game != nullptr ? _game->GetVar(FormatVariableName("QuestRank%02d", quest).text) : 0;
}

void CQuest::CheckCompleteAchievement() const {
    std::int32_t complete = 0;
    for (std::int32_t quest = 0; quest < kQuestCount; ++quest) {
        if (GetReceivedRank(quest) >= kCompleteRank) {
            ++complete;
        }
    }
    if (complete >= kCompleteQuests) {
        NetworkSub::UnlockAchievement("CompleteQuest5");
    }
}
