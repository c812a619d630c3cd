#include "Menu/Result/ResultScoreList.h"

#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

std::atomic<CResultScoreList*> g_resultScoreList{nullptr};

} // namespace

CResultScoreList* CResultScoreList::GetGlobal() {
    return g_resultScoreList.load(std::memory_order_acquire);
}

void CResultScoreList::SetGlobal(CResultScoreList* list) {
    g_resultScoreList.store(list, std::memory_order_release);
}

void CResultScoreList::Load(const CFileCatalog& catalog) {
    _whole = false;
    const CFileCatalog::Entry* entry = catalog.Find(CHashWrap("resultscore_list"));
    if (entry == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    const DataPack::Span& info = hashTableAt(entry->GetDataPack().GetBinaries(), CHashWrap("info"));
    const std::uint32_t held = info.address != nullptr ? info.size / kRecordBytes : 0;
    const std::uint32_t count = held < kRecordCount ? held : kRecordCount;
    if (count < kRecordCount) {
        Xellib::DebugLog::getInstance().printError(
            tsd::string(("resultscore_list holds " + std::to_string(count) + " of its " +
                         std::to_string(kRecordCount) + " records")
                            .c_str()));
    }
    records.clear();
    records.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* stored = info.address + std::size_t{i} * kRecordBytes;
        SCORE_INFO record;
        std::memcpy(record.name, stored, sizeof record.name - 1);
        const auto word = [stored](std::uint32_t offset) { return Xellib::loadI32(stored + offset); };
        record.stageNo = word(32);
        record.reserved0 = word(36);
        record.isStory = word(40) != 0 ? 1 : 0;
        record.difficultyMask = word(44);
        record.clearKind = word(48);
        record.extraScoreIndex = word(52);
        record.moneyBonus = word(56);
        record.parTime = word(60);
        for (std::uint32_t rank = 0; rank < 4; ++rank) {
            record.rankScore[rank] = word(64 + rank * 4);
        }
        record.reserved1 = word(80);
        records.push_back(record);
    }
    _whole = count == kRecordCount;
}

const CResultScoreList::SCORE_INFO* CResultScoreList::FindEntry(std::int32_t stageNo, bool isStory,
                                                                std::int32_t difficulty) const {
    const std::uint32_t bit = difficulty == 4 ? 2u : static_cast<std::uint32_t>(difficulty) % 32u;
    for (const SCORE_INFO& record : records) {
        if (record.stageNo == stageNo && (record.isStory != 0) == isStory &&
            ((static_cast<std::uint32_t>(record.difficultyMask) >> bit) & 1u) != 0) {
            return &record;
        }
    }
    return nullptr;
}
