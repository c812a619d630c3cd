#include "Game/Context/GameCom.h"

#include "Game/Context/VariableName.h"
#include "Xellib/Source/System/IEvent.h"
#include "Xellib/Source/System/NetworkSub.h"

namespace {

void sendOnApplicationHub(IEvent* eventObject, const char* event) {
    if (eventObject != nullptr) {
        eventObject->GetParent()->Send(CHashWrap(event), nullptr);
    }
}

} // namespace

void CGameCom::ApplyActionUnlock(std::int32_t kind) {
    switch (kind) {
    case 0:
        sendOnApplicationHub(eventObject, "UnlockPlayerBerserk");
        break;
    case 1:
        sendOnApplicationHub(eventObject, "UnlockPlayerOverBerserk");
        break;
    case 2:
        SetFlag("OpenCharacter01", 1);
        SetPlayerCharacter(player2, 1);
        break;
    case 3:
        SetFlag("OpenWep00_01", 1);
        GetPlayerRecord(_saveSlot, 0)[7] = 2;
        RefreshPlayerSlots();
        break;
    case 4:
        SetFlag("OpenWep01_01", 1);
        sendOnApplicationHub(eventObject, "UnlockPlayerSubWeapon");
        break;
    case 5:
        SetFlag("OpenCostume00_01", 1);
        SetFlag("AutoChangeCostumeB", 1);
        break;
    case 6:
        SetFlag("OpenCostume01_01", 1);
        SetFlag("AutoChangeCostumeB", 1);
        break;
    case 7:
        SetFlag("OpenOruByInGame", 1);
        RefreshCharacter02Open();
        break;
    default:
        break;
    }
}

void CGameCom::ApplyAutoCostumeChange() {
    if (GetFlag("CompleteChangeCostumeB") != 0 || GetFlag("AutoChangeCostumeB") == 0) {
        return;
    }
    if (GetFlag("OpenCostume00_01") != 0) {
        GetPlayerRecord(_saveSlot, 0)[8] = 3;
    }
    if (GetFlag("OpenCostume01_01") != 0) {
        GetPlayerRecord(_saveSlot, 1)[8] = 9;
    }
    RefreshPlayerSlots();
    SetFlag("CompleteChangeCostumeB", 1);
}

void CGameCom::UpdateKillAllRedBlack() {
    for (std::int32_t i = 0; i < 15; ++i) {
        if (GetFlag(FormatVariableName("KillRedBlack%02d", i).text) == 0) {
            return;
        }
    }
    NetworkSub::UnlockAchievement("KillAllRedBlack");
}

void CGameCom::VisitGoddessArea(const char* flag) {
    if (GetFlag(flag) != 0) {
        return;
    }
    SetFlag(flag, 1);
    RequestWriteSave();
    const std::int32_t count = GetVar("CountOfGoddess");
    for (std::int32_t i = 0; i < count; ++i) {
        if (GetFlag(FormatVariableName("GoddessArea%02d", i).text) == 0) {
            return;
        }
    }
    NetworkSub::UnlockAchievement("MeetAllGoddess");
}
