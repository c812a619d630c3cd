#include "Game/Context/GameCom.h"

#include "Game/Main/WinMain.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/IEvent.h"
#include "Xellib/Source/System/MissingName.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

std::atomic<CGameCom*> g_gameCom{nullptr};

// Words 6, 7, 8 (main weapon, sub weapon, costume) of characters 0, 1, 2 in a new game.
constexpr std::int32_t kInitialEquipment[CGameCom::kCharacterCount][3] = {{0, -1, 0}, {4, 6, 6}, {8, 10, 12}};

template <typename T> T readSlot(const void* slot) {
    T value;
    std::memcpy(&value, slot, sizeof value);
    return value;
}

template <typename T> void writeSlot(void* slot, T value) {
    std::memcpy(slot, &value, sizeof value);
}

void bindBlob(ScriptVariable& store, const DataPack::Head& pack, const char* name, std::uint8_t* base,
              std::uint32_t regionSize) {
    if (pack.GetBinaries().count(CHashWrap(name)) == 0) {
        Xellib::noteMissingName(std::string("block \"") + name + "\" of the script variables");
    }
    const DataPack::Span& blob = hashTableAt(pack.GetBinaries(), CHashWrap(name));
    store.RegisterRegion(blob.address, blob.size, base, regionSize);
}

const DataPack::Head& scriptVariablePack(const CFileCatalog* catalog) {
    const CFileCatalog::Entry* entry =
        catalog != nullptr ? catalog->Find(CHashWrap("script_variable")) : nullptr;
    if (entry == nullptr) {
        Xellib::noteMissingName("file \"script_variable\" (never requested)");
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return entry->GetDataPack();
}

} // namespace

CGameCom::CGameCom() : _flowScriptName("test_00spt") {
    player1.SetPlayer1VariableNames();
    player2.SetPlayer2VariableNames();
    initRecords();
    player1.characterIndex = 0;
    player1.characterName = CStringHash("pl00_eko");
    fillSlotFromRecord(player1);
}

void CGameCom::initRecords() {
    for (std::int32_t character = 0; character < kCharacterCount; ++character) {
        std::int32_t* record = GetPlayerRecord(_saveSlot, character);
        std::fill(record, record + 6, 0);
        std::fill(record + 6, record + 12, -1);
        std::copy(kInitialEquipment[character], kInitialEquipment[character] + 3, record + 6);
    }
}

void CGameCom::fillSlotFromRecord(CPlayerSlot& slot) {
    if (slot.characterIndex < 0 || slot.characterIndex >= kCharacterCount) {
        return;
    }
    const std::int32_t* record = GetPlayerRecord(_saveSlot, slot.characterIndex);
    slot.costume = record[8];
    slot.mainWeapon = record[6];
    slot.subWeapon = record[7];
}

void CGameCom::RefreshPlayerSlots() {
    fillSlotFromRecord(player1);
    fillSlotFromRecord(player2);
}

void CGameCom::ResetSaveData() {
    std::fill(_image.begin(), _image.end(), std::uint8_t{0});
    player1.characterIndex = 0;
    player1.characterName = CStringHash("pl00_eko");
    player2.characterIndex = -1;
    player1.SetPlayer1VariableNames();
    player2.SetPlayer2VariableNames();
    initRecords();
    fillSlotFromRecord(player1);
    fillSlotFromRecord(player2);
    BindRegions();
}

std::uint8_t* CGameCom::slotBase() {
    if (_saveSlot != 0) {
        throw std::out_of_range("invalid array<T, N> subscript");
    }
    return _image.data() + static_cast<std::size_t>(_saveSlot) * kSlotSize;
}

void CGameCom::BindRegions() {
    const DataPack::Head& pack = scriptVariablePack(_catalog);
    bindBlob(_variables, pack, "sys_var", _image.data() + kSysVarOffset, kSavedRegionSize);
    bindBlob(_variables, pack, "sys_flag", _image.data() + kSysFlagOffset, kSavedRegionSize);
    bindBlob(_variables, pack, "play_var", slotBase() + kPlayVarOffset, kSavedRegionSize);
    bindBlob(_variables, pack, "play_flag", slotBase() + kPlayFlagOffset, kSavedRegionSize);
    BindTmpVariables();
    bindBlob(_variables, pack, "adjust_var", _adjustVar.data(), kRunRegionSize);
}

void CGameCom::BindTmpVariables() {
    bindBlob(_variables, scriptVariablePack(_catalog), "tmp_var", _tmpVar.data(), kRunRegionSize);
    queuedCutscenes.clear();
}

void* CGameCom::slotOf(const char* name, std::uint32_t width) const {
    void* slot = _variables.At(name, width);
    if (slot == nullptr) {
        throw std::out_of_range("script variable read past the end of its region");
    }
    return slot;
}

std::uint8_t CGameCom::GetFlag(const char* name) const {
    return readSlot<std::uint8_t>(slotOf(name, sizeof(std::uint8_t)));
}

std::uint16_t CGameCom::GetVar16(const char* name) const {
    return readSlot<std::uint16_t>(slotOf(name, sizeof(std::uint16_t)));
}

std::int32_t CGameCom::GetVar(const char* name) const {
    return readSlot<std::int32_t>(slotOf(name, sizeof(std::int32_t)));
}

float CGameCom::GetVarFloat(const char* name) const {
    return readSlot<float>(slotOf(name, sizeof(float)));
}

void CGameCom::SetFlag(const char* name, std::uint32_t value) {
    writeSlot(slotOf(name, 1), static_cast<std::uint8_t>(value));
}

void CGameCom::SetVar16(const char* name, std::uint32_t value) {
    writeSlot(slotOf(name, 2), static_cast<std::uint16_t>(value));
}

void CGameCom::SetVar(const char* name, std::int32_t value) {
    writeSlot(slotOf(name, sizeof value), value);
}

void CGameCom::SetVarFloat(const char* name, float value) {
    writeSlot(slotOf(name, sizeof value), value);
}

void CGameCom::StartComboTimingUi(float total, float start0, float end0, float start1, float end1) {
    SetVarFloat("ComboFrameTotal", std::max(100.0f, total));
    SetVarFloat("ComboFrameSt0", start0);
    SetVarFloat("ComboFrameEd0", end0);
    SetVarFloat("ComboFrameSt1", start1);
    SetVarFloat("ComboFrameEd1", end1);
    SetFlag("EnableComboTiming", 1);
    SetVarFloat("ComboCursor", 0.0f);
}

std::int32_t* CGameCom::GetPlayerRecord(std::int32_t slot, std::int32_t character) {
    return const_cast<std::int32_t*>(std::as_const(*this).GetPlayerRecord(slot, character));
}

const std::int32_t* CGameCom::GetPlayerRecord(std::int32_t slot, std::int32_t character) const {
    if (slot != 0) {
        throw std::out_of_range("invalid array<T, N> subscript");
    }
    const std::int32_t clamped = std::clamp(character, 0, kCharacterCount - 1);
    // The image is 16-byte aligned and records start on 1 KB boundaries.
    return reinterpret_cast<const std::int32_t*>(_image.data() +
                                                 static_cast<std::size_t>(clamped) * kRecordSize);
}

std::uint32_t CGameCom::ComputeSaveChecksum(const std::uint8_t* image) {
    std::uint32_t sum = 0;
    for (std::uint32_t at = 0; at < kPlayVarOffset; ++at) {
        sum = (sum + static_cast<std::uint32_t>(static_cast<std::int8_t>(image[at]))) & 0x7FF;
    }
    for (std::uint32_t at = kPlayVarOffset; at < kPlayVarOffset + kSavedRegionSize; at += 4) {
        sum = (sum + readSlot<std::uint32_t>(image + at)) & 0x7FF;
    }
    return sum;
}

void CGameCom::RequestWriteSave() {
    writeSlot(_image.data() + kChecksumOffset, ComputeSaveChecksum());
    if (eventObject != nullptr) {
        eventObject->GetParent()->Send(CHashWrap("WriteSaveData"), nullptr);
    }
}

void CGameCom::SetFlowScriptName(const char* text) {
    _flowScriptName = CStringHash(text);
}

CGameCom* CGameCom::GetGlobal() {
    return g_gameCom.load(std::memory_order_acquire);
}

void CGameCom::SetGlobal(CGameCom* context) {
    g_gameCom.store(context, std::memory_order_release);
}

bool CGameCom::HasChapterRank(std::int32_t chapter, std::int32_t difficulty) const {
    char name[64];
    std::snprintf(name, sizeof name, "ResultChapterRank%02d_%d", chapter, difficulty);
    return GetVar(name) != 0;
}

bool CGameCom::IsFinalChapterCleared() const {
    for (std::int32_t difficulty = 1; difficulty <= 4; ++difficulty) {
        if (HasChapterRank(24, difficulty)) {
            return true;
        }
    }
    return false;
}

void CGameCom::AddPlayTime() {
    const std::int32_t total = GetVar("TotalPlayTime");
    if (total < GetVar("RecordPlayTimeMax")) {
        SetVar("TotalPlayTime", total + 1);
    }
}
