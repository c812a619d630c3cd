/*
 * Fills a script variable pack with the starting values that the player and HUD code work from.
 * Each function fetches a region of the pack by name and declares typed entries in it: flags,
 * integers or floats. Most names are written out here, but the player slots' names come from
 * CPlayerSlot itself and get their type from their spelling. The pack is the only thing the
 * functions share, and DeclareHudVariables ends by calling DeclareHudWidgetVariables.
 */
#include "SampleGame/PlayerVariables.h"

#include "Game/Context/PlayerSlot.h"

#include <string>

namespace TestSupport {

void DeclarePlayerVariables(ScriptVariablePackWriter& pack) {
    // The reference matters: with a plain auto the flags would be declared in a copy of the
    // region.
    auto& flags = pack.region("play_flag");
    for (const char* name :
         {"IsLockonCursor", "IsDispCoolFinish", "IsLockonTargetStuning", "UsePlayer1", "SubWeaponUiDisp",
          "LockonHold", "IsPauseFreeCamera", "OpenAction00", "OpenAction01", "OpenWep00_01", "OpenWep01_01",
          "UseMainWeaponPlayer1", "UseMainWeaponPlayer2", "EnableComboTiming", "SuccessComboTimming"}) {
        flags.flag(name, 0);
    }
    auto& vars = pack.region("play_var");
    for (const char* name :
         {"CoolFinishTargetId", "ComboNum", "BestComboNum", "BeatNum", "RenzetuNum", "CoolComboCharaFrame",
          "HundredHitCount", "TenRenzetuCount", "NoItemClearCount", "RecordUseItem"}) {
        vars.i32(name, 0);
    }
    // Item 3 gives ItemNum03 and ItemNumMax03. The leading 0 is fixed text, so the two-digit form
    // holds only for items below 10.
    for (int item = 0; item < 8; ++item) {
        vars.i32("ItemNum0" + std::to_string(item), 0);
        vars.i32("ItemNumMax0" + std::to_string(item), 0);
    }
    for (const char* name :
         {"LockCursorPosX", "LockCursorPosY", "LockCursorPosZ", "LockCursorStunRate",
          "LockCursorStunRepairRate", "CoolFinishUiPosX", "CoolFinishUiPosY", "CoolFinishUiPosZ"}) {
        vars.f32(name, 0.0f);
    }
}

// Asks a temporary CPlayerSlot for its names, once for each player, and sorts every name into
// flag, integer or float by its text. All three kinds go to "play_var", flags included, unlike the
// switches declared in "play_flag" above.
void DeclarePlayerSlotVariables(ScriptVariablePackWriter& pack) {
    CPlayerSlot slot;
    for (int player = 1; player <= 2; ++player) {
        if (player == 1) {
            slot.SetPlayer1VariableNames();
        } else {
            slot.SetPlayer2VariableNames();
        }
        // The list is read only after the slot has been told which player to name.
        for (const std::string& name : slot.variableNames) {
            // A "Bouga" name is a flag unless it also holds "Rate", in which case it falls through
            // to the later tests. The "Bousou" names follow the same rule.
            const bool isFlag =
                name.find("Bouga") != std::string::npos && name.find("Rate") == std::string::npos;
            const bool isFlag2 =
                name.find("Bousou") != std::string::npos && name.find("Rate") == std::string::npos;
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix; "Enable" further into a name does not count.
            const bool isEnable = name.rfind("Enable", 0) == 0 || name.rfind("UseMainWeapon", 0) == 0;
            if (isFlag || isFlag2 || isEnable) {
                pack.region("play_var").flag(name, 0);
            } else if (name.find("ID") != std::string::npos) {
                // This test is case-sensitive and comes after the flag tests, so a flag whose name
                // holds "ID" stays a flag.
                pack.region("play_var").i32(name, -1);
            } else {
                // Whatever no rule catches becomes a float, so a new integer name without "ID" in
                // it would get the wrong type.
                pack.region("play_var").f32(name, 0.0f);
            }
        }
    }
}

void DeclareHudVariables(ScriptVariablePackWriter& pack) {
    auto& flags = pack.region("play_flag");
    for (const char* name :
         {"DispActUiAll", "DispPlayerHpUi", "DispWeaponUi", "DispInfoUi", "DispCoolTimingUi", "DispLockonUi",
          "DispCoolFinishUi", "DispDestinationUi", "DispPinchFilterUi", "DispKakeaiUi", "MainWeaponUiDisp"}) {
        flags.flag(name, 1);
    }
    for (const char* name : {"DispReloadFilterUi", "IsRealTimeDemo", "IsDispReloadFilter", "EnableLimitTime",
                             "spt_UseMainWeaponPl1", "spt_UseMainWeaponPl2"}) {
        flags.flag(name, 0);
    }
    auto& floats = pack.region("play_var");
    for (const char* name : {"spt_KegareRate1Pl1", "spt_KegareRate2Pl1", "spt_KegareRate1Pl2",
                             "spt_KegareRate2Pl2", "LimitTime"}) {
        floats.f32(name, 0.0f);
    }
    floats.f32("TalkIconSwapFrame", 25.0f).f32("DispInfomationFrame", 180.0f);
    // The widgets' values come along here, so a caller of this function need not declare them
    // separately.
    DeclareHudWidgetVariables(pack);
}

void DeclareHudWidgetVariables(ScriptVariablePackWriter& pack) {
    auto& flags = pack.region("play_flag");
    for (const char* name : {"DispComboUi", "DispRenzetuUi", "DispItemUi", "DispBossHpUi"}) {
        flags.flag(name, 1);
    }
    for (const char* name : {"EnableMail", "ControlItem", "IsDestinationUi", "IsDispPinchFilter"}) {
        flags.flag(name, 0);
    }
    auto& vars = pack.region("play_var");
    vars.f32("DispComboFrame", 60.0f).f32("DispRenzetuFrame", 60.0f).f32("DispItemFrame", 180.0f);
    vars.f32("Player1ComboTimeScale", 1.0f).f32("Player2ComboTimeScale", 1.0f);
    for (const char* name :
         {"ComboCursor", "ComboFrameTotal", "ComboFrameSt0", "ComboFrameEd0", "ComboFrameSt1",
          "ComboFrameEd1", "DebugTotalCoolFrame", "DestinationPosX", "DestinationPosY", "DestinationPosZ"}) {
        vars.f32(name, 0.0f);
    }
    vars.i32("ClearUiType", -1).i32("EquipItemID", -1);
    // Each of the three gauges gets its own four values, numbered from 0: gauge 2 has DispBossID2,
    // BossHpRate2, BossCurHp2 and BossMaxHp2.
    for (int gauge = 0; gauge < 3; ++gauge) {
        const std::string n = std::to_string(gauge);
        vars.i32("DispBossID" + n, -1).f32("BossHpRate" + n, 0.0f).f32("BossCurHp" + n, 0.0f);
        vars.f32("BossMaxHp" + n, 0.0f);
    }
    vars.f32("BossHPBarLength", 1000.0f)
        .f32("DamageGaugeAnimeWait", 20.0f)
        .f32("DamageGaugeAnimeSpeed", 0.05f);
}

} // namespace TestSupport
