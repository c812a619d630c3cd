/*
 * Fills a script variable pack with the player's variables: integer flags in "play_flag", integer
 * and float values in "play_var", all starting at 0.
 */
#include "tests/support/PlayerVariables.h"

#include <string>

namespace TestSupport {

void DeclarePlayerVariables(ScriptVariablePackWriter& pack) {
    // Bound by reference, so the declarations land in the pack's own region and not in a copy.
    auto& flags = pack.region("play_flag");
    for (const char* name :
         {"IsLockonCursor", "IsDispCoolFinish", "IsLockonTargetStuning", "UsePlayer1", "SubWeaponUiDisp",
          "LockonHold", "IsPauseFreeCamera", "OpenAction00", "OpenAction01", "OpenWep00_01", "OpenWep01_01",
          "UseMainWeaponPlayer1", "UseMainWeaponPlayer2", "EnableComboTiming", "SuccessComboTimming"}) {
        flags.flag(name, 0);
    }
    auto& vars = pack.region("play_var");
    for (const char* name : {"CoolFinishTargetId", "ComboNum", "BestComboNum", "BeatNum", "RenzetuNum",
                             "CoolComboCharaFrame", "HundredHitCount", "TenRenzetuCount", "ItemNum04",
                             "ItemNumMax04", "NoItemClearCount", "RecordUseItem"}) {
        vars.i32(name, 0);
    }
    // The name is a fixed "ItemNum0" plus the number, giving "ItemNum00" to "ItemNum06"; the
    // two-digit form holds only for numbers below 10.
    for (int item = 0; item < 7; ++item) {
        vars.i32("ItemNum0" + std::to_string(item), 0);
    }
    for (const char* name :
         {"LockCursorPosX", "LockCursorPosY", "LockCursorPosZ", "LockCursorStunRate",
          "LockCursorStunRepairRate", "CoolFinishUiPosX", "CoolFinishUiPosY", "CoolFinishUiPosZ"}) {
        vars.f32(name, 0.0f);
    }
}

} // namespace TestSupport
