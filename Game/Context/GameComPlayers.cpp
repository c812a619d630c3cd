#include "Game/Context/GameCom.h"

#include "Game/Pawn/PawnScript.h"
#include "Game/Script/FlowIndex.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/FileRequest.h"

#include <exception>
#include <string>

namespace {

// Byte offsets of the character codes of slots 1 and 2 in a script's index data.
constexpr std::uint32_t kSlotCodeOffsets[2] = {36, 40};

// 0 keeps the slot; 2, 3, 4 are characters 0, 1, 2; anything else empties it.
std::int32_t characterOfCode(std::int32_t code) {
    return code >= 2 && code <= 4 ? code - 2 : -1;
}

} // namespace

const char* CGameCom::GetXmlNameAt(std::int32_t index) const {
    return nameLists.GetAt(CHashWrap("XmlName"), index);
}

const char* CGameCom::GetAIDataNameAt(std::int32_t index) const {
    return nameLists.GetAt(CHashWrap("AIDataName"), index);
}

const char* CGameCom::GetFieldNameAt(std::int32_t index) const {
    return nameLists.GetAt(CHashWrap("FieldName"), index);
}

const char* CGameCom::GetAIDataName(const char* name) const {
    const std::int32_t index = FindCharacterIndex(name);
    return index >= 0 ? GetAIDataNameAt(index) : nullptr;
}

void CGameCom::SetPlayerCharacter(CPlayerSlot& slot, std::int32_t index) {
    slot.characterIndex = index;
    if (index == -1) {
        slot.characterName = CStringHash("none");
        return;
    }
    const char* name = GetXmlNameAt(index);
    slot.characterName = CStringHash(name != nullptr ? name : "none");
    const std::int32_t* record = GetPlayerRecord(_saveSlot, index);
    slot.costume = record[8];
    slot.mainWeapon = record[6];
    slot.subWeapon = record[7];
}

void CGameCom::ApplyFlowPlayerCharacters() {
    const CFlowIndex* index = CFlowIndex::GetGlobal();
    const CFlowIndex::Script* script = index != nullptr ? index->Find(_flowScriptName) : nullptr;
    if (script == nullptr) {
        Xellib::DebugLog::getInstance().printError(
            tsd::string("flow script not in the flow index; player characters kept"));
        return;
    }
    CPlayerSlot* slots[2] = {&player1, &player2};
    for (int i = 0; i < 2; ++i) {
        const std::int32_t code = ReadFlowIndexWord(script->indexData, kSlotCodeOffsets[i]).value_or(0);
        if (code != 0) {
            SetPlayerCharacter(*slots[i], characterOfCode(code));
        }
    }
}

void CGameCom::LoadPlayerAIData(const CPlayerSlot& slot, CPawnScript& script, CFileCatalog* catalog) {
    script.SelectEquipResources(slot.costume, slot.mainWeapon, slot.subWeapon);
    script.Load(slot.characterName.GetString());
    script.LoadResources();
    // The AI data is optional: a heroine whose data the file list lacks is still played.
    if (const char* aiData = GetAIDataName(slot.characterName.GetString())) {
        try {
            CFileRequest(CHashWrap(aiData), catalog).Issue();
        } catch (const std::exception& error) {
            Xellib::DebugLog::getInstance().printError(tsd::string(
                (std::string("AI data \"") + aiData + "\" not requested: " + error.what()).c_str()));
        }
    }
}
