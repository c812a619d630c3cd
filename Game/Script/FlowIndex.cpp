/*
 * Builds a lookup from script name hashes to their records and index data, and makes the names
 * that other code looks up. LoadFlowIndex finds the loaded pack, has Extend take its records and
 * then publishes the index for GetGlobal. Records are also known by their position, which serves
 * as the script's number. Nothing is copied out of the pack, so its data must stay loaded as long
 * as the index is used.
 */
#include "Game/Script/FlowIndex.h"

#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/DebugPrintf.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/Singleton.h"

#include <cstdio>
#include <cstring>

namespace {

// The name follows the two hash words and fills the rest of the 40-byte record: 8 + 32.
constexpr std::uint32_t kNameOffset = 8;
constexpr std::uint32_t kNameSize = 32;

CFlowIndex* g_flowIndex = nullptr;
void resetFlowIndex() {
    g_flowIndex = nullptr;
}
// Clears the published pointer when the singletons are reset; the index itself is not deleted
// here.
const Xellib::SingletonResetRegistration g_resetFlowIndex(&resetFlowIndex);

} // namespace

const CFlowIndex::Script* CFlowIndex::Find(CHashWrap name) const {
    const auto it = _scripts.find(name);
    return it != _scripts.end() ? &it->second : nullptr;
}

std::int32_t CFlowIndex::FindRecordNumber(CHashWrap name) const {
    // Goes through the records in pack order, so a name that occurs twice gives the lower number.
    for (std::int32_t record = 0; record < _taken; ++record) {
        if (Xellib::loadU32(_records.address + record * kRecordSize) == name.GetHash()) {
            return record;
        }
    }
    return -1;
}

std::optional<std::string> CFlowIndex::GetScriptName(std::int32_t record) const {
    if (record < 0 || record >= _taken) {
        return std::nullopt;
    }
    const char* text = reinterpret_cast<const char*>(_records.address + record * kRecordSize + kNameOffset);
    // A name may fill all 32 bytes without a terminating NUL, hence the bounded length.
    return std::string(text, strnlen(text, kNameSize));
}

bool CFlowIndex::Extend(const DataPack::Head& pack) {
    const HashTable<DataPack::Span>& entries = pack.GetBinaries();
    const auto accessible = entries.find(CHashWrap("accessible"));
    if (accessible == entries.end() || accessible->second.address == nullptr) {
        DebugPrintf("FlowIndex: \"flow_index\" has no \"accessible\" entry\n");
        return false;
    }
    // Records already taken are from now on read by number from this entry, so a later pack has to
    // begin with the same records in the same order.
    _records = accessible->second;
    const std::uint32_t last = CHashWrap("global_behavior").GetHash();
    // Only whole records count: an entry of 100 bytes gives two, since a third would end at byte
    // 120.
    while (Xellib::fitsInImage(std::uint64_t(_taken) * kRecordSize, kRecordSize, _records.size)) {
        const std::uint8_t* record = _records.address + _taken * kRecordSize;
        const CHashWrap name(Xellib::loadU32(record));
        const auto own = entries.find(name);
        // A repeated name keeps its first script but still uses up a record number. Index data is
        // optional, and without it the span stays empty.
        _scripts.try_emplace(name, Script{record, own != entries.end() ? own->second : DataPack::Span{}});
        ++_taken;
        if (name.GetHash() == last) {
            break;
        }
    }
    return true;
}

CFlowIndex* CFlowIndex::GetGlobal() {
    return g_flowIndex;
}

void CFlowIndex::SetGlobal(CFlowIndex* index) {
    g_flowIndex = index;
}

bool LoadFlowIndex(CFlowIndex* index, const CFileCatalog& catalog) {
    const CFileCatalog::Entry* entry = catalog.Find(CHashWrap("flow_index"));
    if (index == nullptr || entry == nullptr || !entry->dataPackHandle.isLoaded()) {
        DebugPrintf("FlowIndex: \"flow_index\" is not loaded\n");
        return false;
    }
    if (!index->Extend(entry->GetDataPack())) {
        return false;
    }
    // Published only after Extend succeeded, so a failure leaves the earlier global index in
    // force. The caller keeps ownership.
    CFlowIndex::SetGlobal(index);
    return true;
}

std::string MakeFlowScriptName(std::int32_t number, std::int32_t level, std::int32_t kind) {
    static const char* const kPrefixes[] = {"cp", "sm", "sv"};
    if (kind < 0 || kind > 2) {
        return {};
    }
    char text[64];
    // Number 5, level 0, kind 1 gives "sm05_lv00spt"; number 120, level 3, kind 0 gives
    // "cp120_lv03spt". The longest possible result is 30 characters, well within the buffer.
    std::snprintf(text, sizeof text, number > 99 ? "%s%d_lv%02dspt" : "%s%02d_lv%02dspt", kPrefixes[kind],
                  number, level);
    return text;
}

std::uint32_t GetFlowScriptHash(std::int32_t number, std::int32_t kind) {
    const std::string name = MakeFlowScriptName(number, 0, kind);
    return name.empty() ? 0u : CHashWrap(name.c_str()).GetHash();
}

std::optional<std::int32_t> ReadFlowIndexWord(const DataPack::Span& indexData, std::uint32_t offset) {
    // The whole word must fit: with 8 bytes of data offset 4 is readable and offset 5 gives none.
    if (indexData.address == nullptr || !Xellib::fitsInImage(offset, 4, indexData.size)) {
        return std::nullopt;
    }
    return Xellib::loadI32(indexData.address + offset);
}
