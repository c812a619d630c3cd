#include "SampleGame/Declarations.h"

#include "Game/Context/PlayerSlot.h"
#include "Menu/CharaSelect/CostumeWeaponTable.h"
#include "SampleGame/HudContent.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace TestSupport {

namespace {

std::string numbered(const char* pattern, int a, int b = 0) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, a, b);
    return name;
}

// The records the quests follow.
constexpr const char* kQuestRecords[] = {
    "RecordKill",      "RecordCombo",           "RecordCFEko",       "RecordCFVenn",      "RecordUseItem",
    "RecordBougaKill", "RecordGetGrandRank",    "RecordExstasy",     "RecordChangeChara", "RecordCoolCombo",
    "RecordNoDamage",  "RecordSurvivalMission", "RecordBreakAttack", "RecordParry",       "RecordJustAvoid",
};

constexpr const char* kCounters[] = {
    "CutArmCount",           "CutHeadCount",       "CutHoriSmallCount",  "CutHoriLargeCount",
    "CutVertSmallCount",     "CutVertLargeCount",  "CutAllSmallCount",   "CutAllLargeCount",
    "HundredHitCount",       "TenRenzetuCount",    "ExcHitCount",        "ParryCount",
    "JustAvoidCount",        "CoolFinishCount",    "NoItemClearCount",   "NoDamageClearCount",
    "RedAuraEnemyKillCount", "BestComboNum",       "RecordKill",         "RecordCombo",
    "RecordBerserk",         "RecordOverBerserk",  "RecordExstasy",      "RecordCoolCombo",
    "RecordParkour",         "RecordCollFinish",   "RecordParry",        "RecordBreakAttack",
    "RecordJustAvoid",       "RecordNoDamage",     "RecordBeatBoss",     "RecordUseItem",
    "RecordGetYerrowOrb",    "RecordGetGrandRank", "RecordCFEko",        "RecordCFVenn",
    "RecordChangeChara",     "RecordBougaKill",    "CoolAttackHitCount", "CoolAttackConectCount",
    "CoolQuickReloadCount",  "CoolAvoidCount",     "CoolFinishHitCount"};

} // namespace

void DeclareBootVariables(ScriptVariablePackWriter& pack) {
    // The pause screen's status and shop pages (the declarations below take precedence).
    DeclareStatusVariables(pack);
    pack.region("sys_var")
        .i32("TotalPlayTime", 0)
        .i32("RecordPlayTimeMax", 359999 * 60)
        .i32("TotalKillEnemy", 0)
        .i32("TotalKillStreak", 0)
        .i32("TextLanguage", 1)
        .i32("VoiceLanguage", 1)
        // Commands 1 and 3 of Eko's main weapon and command 0 of Venn's sub weapon are new.
        .i32("NewFlagEkoMain", 0xA)
        .i32("NewFlagEkoSub", 0)
        .i32("NewFlagVennMain", 0)
        .i32("NewFlagVennSub", 1)
        .i32("NewFlagOruMain", 0)
        .i32("NewFlagOruSub", 0);
    for (std::size_t quest = 0; quest < std::size(kQuestRecords); ++quest) {
        pack.region("sys_var").i32(kQuestRecords[quest], static_cast<std::int32_t>(quest) * 10);
    }
    pack.region("sys_flag").flag("OpenCharacter02", 0);
    pack.region("play_flag").flag("ContinueGame", 1);
    pack.region("play_var").i32("SelectingChapterId", 0);
    pack.region("tmp_var").i32("MissionSuccess", 0);
    // The switches and ranks the common screen follows.
    pack.region("tmp_var")
        .flag("DispActUiAll", 1)
        .flag("DispQuestClearUi", 1)
        .flag("DispDemoJimakuUi", 1)
        .flag("IsRealTimeDemo", 0)
        .flag("IsDemoSkip", 0)
        .flag("IsDemoFastForward", 0);
    pack.region("tmp_var").f32("DispDemoHelpTime", 3.0f);
    // The pause screen's item page reads the counts of items 0 to 7; items 0 to 6 are the game's.
    for (int item = 0; item < 8; ++item) {
        pack.region("play_var")
            .i32("ItemNum0" + std::to_string(item), 0)
            .i32("ItemNumMax0" + std::to_string(item), item < 7 ? kSampleItemMax : 0);
    }
    for (int quest = 0; quest < 15; ++quest) {
        char name[24];
        std::snprintf(name, sizeof name, "QuestRank%02d", quest);
        pack.region("sys_var").i32(name, 0);
    }
    DeclarePauseVariables(pack);
}

void DeclareStageVariables(ScriptVariablePackWriter& pack, const StageVariableSettings& settings) {
    // A stage is played by the player controller and ends at the result scene.
    DeclareMenuVariables(pack);
    DeclarePlayerVariables(pack);
    DeclareHudVariables(pack);
    DeclareResultVariables(pack, settings.scoreWeights);
    pack.region("tmp_var")
        // The caps of the kill records a fight keeps.
        .i32("RecordKillEnemyMax", 9999999)
        .i32("RecordKillStreakMax", 9999999)
        .i32("MissionFailed", 0)
        .i32("ClearSceneFlow", settings.clearSceneFlow)
        .i32("TutorialEvent", 0)
        .i32("NowActionPlayTime", 0)
        .i32("ResultActionPlayTime", 0)
        .i32("ResultSuvivalWave", 0)
        .i32("StageFrames", 0)
        .i32("ReturnValue", 0)
        .flag("NextAreaSignal", 0)
        .flag("NextWaveSignal", 0)
        .flag("AreaChangeTopDemo", 0)
        .flag("DemoLoopFade", 0)
        .flag("StopDemoFlow", 0)
        .flag("PlayingDemo", 0)
        .flag("EnableCountFlowCommandFrame", 0)
        .f32("FlowCommandFrame", 0.0f)
        .f32("TalkIntervalSec", 0.0f)
        // Enemies within half a metre of their target's height stand level with it.
        .f32("AI_HeightEqualRange", 0.5f);
    pack.region("play_var")
        .i32("FlowStep", 1)
        .i32("StoryChapter", 0)
        .i32("SelectingMissionId", 0)
        .i32("Trigger", 0)
        .i32("NowSurvivalWave", 0)
        .i32("MaxSurvivalWave", settings.maxSurvivalWave);
    // A new game plays on the default keys.
    pack.defaultKeyConfig();
    pack.region("sys_flag").flag("CompleteChangeCostumeB", 1);
    DeclarePlayerSlotVariables(pack);
    pack.region("play_flag")
        .flag("UseTalkSystem", settings.useTalkSystem)
        .flag("UseInitialCharacter", 0)
        .flag("OpenTutorial03", 0);
}

void DeclareMenuVariables(ScriptVariablePackWriter& pack) {
    auto& flags = pack.region("play_flag");
    flags.flag("ContinueGame", 1).flag("UseInitialCharacter", 0).flag("InfoOpenOru", 0);
    pack.region("sys_flag").flag("OpenCharacter00", 1).flag("OpenCharacter01", 0).flag("OpenCharacter02", 0);
    pack.region("sys_var").i32("TotalPlayTime", 0).i32("PlayerMoney", 0);
    for (int i = 0; i < 25; ++i) {
        flags.flag(numbered("OpenChapter%02d", i), 0);
    }
    for (int i = 0; i < 20; ++i) {
        flags.flag(numbered("OpenMission%02d", i), 0);
    }
    for (int i = 0; i < 5; ++i) {
        flags.flag(numbered("OpenChapterDifficulty%02d", i), 0);
        flags.flag(numbered("OpenMissionDifficulty%02d", i), 0);
    }
    for (int i = 0; i < 40; ++i) {
        flags.flag(numbered("OpenPracticeEnemy%02d", i), 0);
    }
    for (int i = 0; i < 16; ++i) {
        flags.flag(numbered("OpenTutorial%02d", i), i == kTutorialOpenAtStart ? 1 : 0);
        flags.flag(numbered("OpenMenu%02d", i), 0);
    }
    for (int i = 0; i < 52; ++i) {
        flags.flag(numbered("OpenBGM%02d", i), 0);
    }
    for (int i = 0; i < 50; ++i) {
        flags.flag(numbered("OpenIllust%02d", i), 0);
    }
    for (int i = 0; i < 20; ++i) {
        flags.flag(numbered("OpenProfile%02d", i), 0);
    }
    for (int page = 0; page < 5; ++page) {
        pack.region("sys_var").i32(numbered("GalleryLooked%d", page), 0);
    }
    auto& vars = pack.region("play_var");
    vars.i32("StoryDifficulty", 1);
    vars.i32("SelectingChapterId", 0).i32("SelectingMissionId", 0).i32("StoryChapter", -1);
    vars.i32("StoryFlowIndex", 1).i32("StoryArea", 0).i32("StoryRestartEvent", 0);
    vars.i32("SurvivalMissionRecord", 0).i32("SelectSurvivalID", 0);
    for (const char* kind : {"Chapter", "Mission"}) {
        for (int number = 0; number < 26; ++number) {
            for (int difficulty = 0; difficulty <= 4; ++difficulty) {
                for (const char* what : {"Score", "Time"}) {
                    const std::string pattern = std::string("Result") + kind + what + "%02d_%d";
                    vars.i32(numbered(pattern.c_str(), number, difficulty), 0);
                }
            }
        }
    }
    for (int chapter = 0; chapter < 26; ++chapter) {
        vars.i32(numbered("DLCUnlockClearTime%02d", chapter), 0);
        for (int difficulty = 0; difficulty <= 4; ++difficulty) {
            vars.i32(numbered("ResultChapterRank%02d_%d", chapter, difficulty), 0);
        }
    }
}

void DeclareCharaSelectFlags(ScriptVariablePackWriter& pack, const std::vector<std::int32_t>& openCostumes,
                             const std::vector<std::int32_t>& openWeapons) {
    pack.region("sys_flag").flag("OpenCharacter00", 1);
    std::vector<CostumeWeaponRow> rows;
    BuildCostumeWeaponTable(rows);
    for (const CostumeWeaponRow& row : rows) {
        const std::vector<std::int32_t>& open = row.kind == 0 ? openCostumes : openWeapons;
        const bool isOpen = std::find(open.begin(), open.end(), row.id) != open.end();
        pack.region("sys_flag").flag(row.flagName.data(), isOpen ? 1 : 0);
    }
}

void DeclareModeVariables(ScriptVariablePackWriter& pack) {
    // Costumes 0, 6 and 12 and main weapons 0, 4 and 8 are the heroines' first.
    DeclareCharaSelectFlags(pack, {0, 6, 12}, {0, 4, 8});
}

void DeclareRelayVariables(ScriptVariablePackWriter& pack) {
    pack.region("tmp_var")
        .flag("RelayFlag", 0)
        .i8("RelayByte", 0)
        .i16("RelayShort", 0)
        .i32("RelayTally", 0)
        .f32("RelayGauge", 0.0f)
        // The rate the flow sets for the heroine's berserk gauge.
        .f32("RateAddBerserkGauge", 1.0f);
}

void DeclareAuraFlags(ScriptVariablePackWriter& pack) {
    auto& flags = pack.region("play_flag");
    for (int i = 0; i < 15; ++i) {
        flags.flag((i < 10 ? "KillRedBlack0" : "KillRedBlack") + std::to_string(i), 0);
    }
}

void DeclarePlayerVariables(ScriptVariablePackWriter& pack) {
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
    for (int item = 0; item < 8; ++item) {
        vars.i32("ItemNum0" + std::to_string(item), 0);
        vars.i32("ItemNumMax0" + std::to_string(item), item < 7 ? kSampleItemMax : 0);
    }
    for (const char* name :
         {"LockCursorPosX", "LockCursorPosY", "LockCursorPosZ", "LockCursorStunRate",
          "LockCursorStunRepairRate", "CoolFinishUiPosX", "CoolFinishUiPosY", "CoolFinishUiPosZ"}) {
        vars.f32(name, 0.0f);
    }
}

void DeclarePlayerSlotVariables(ScriptVariablePackWriter& pack) {
    CPlayerSlot slot;
    for (int player = 1; player <= 2; ++player) {
        if (player == 1) {
            slot.SetPlayer1VariableNames();
        } else {
            slot.SetPlayer2VariableNames();
        }
        for (const std::string& name : slot.variableNames) {
            const bool isFlag =
                name.find("Bouga") != std::string::npos && name.find("Rate") == std::string::npos;
            const bool isFlag2 =
                name.find("Bousou") != std::string::npos && name.find("Rate") == std::string::npos;
            const bool isEnable = name.rfind("Enable", 0) == 0 || name.rfind("UseMainWeapon", 0) == 0;
            if (isFlag || isFlag2 || isEnable) {
                pack.region("play_var").flag(name, 0);
            } else if (name.find("ID") != std::string::npos) {
                pack.region("play_var").i32(name, -1);
            } else {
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
    for (int gauge = 0; gauge < 3; ++gauge) {
        const std::string n = std::to_string(gauge);
        vars.i32("DispBossID" + n, -1).f32("BossHpRate" + n, 0.0f).f32("BossCurHp" + n, 0.0f);
        vars.f32("BossMaxHp" + n, 0.0f);
    }
    vars.f32("BossHPBarLength", 1000.0f)
        .f32("DamageGaugeAnimeWait", 20.0f)
        .f32("DamageGaugeAnimeSpeed", 0.05f);
}

void DeclareResultVariables(ScriptVariablePackWriter& pack,
                            const std::map<std::string, std::int32_t>& weights) {
    const auto weight = [&weights](const std::string& name) {
        const auto found = weights.find(name);
        return found != weights.end() ? found->second : 0;
    };
    auto& sys = pack.region("sys_var");
    sys.i32("PlayerMoney", 0).i32("MoneyMax", 9999999).i32("MoneyAchieveGoal", 1000000);
    for (const char* name : kCounters) {
        sys.i32(name, 0);
    }
    for (int k = 0; k < 6; ++k) {
        sys.i32(numbered("TimeScore%d", k), weight(numbered("TimeScore%d", k)));
    }
    for (int k = 0; k < 5; ++k) {
        sys.i32(numbered("CoolCombinationScore%d", k), weight(numbered("CoolCombinationScore%d", k)));
    }
    for (int k = 0; k < 20; ++k) {
        sys.i32(numbered("ViolentScore%d", k), weight(numbered("ViolentScore%d", k)));
    }
    pack.region("tmp_var").i32("ResultActionPlayTime", 0).i32("ResultExp", 0).i32("NowSurvivalWave", 0);
    auto& play = pack.region("play_var");
    play.i32("Player1ID", 0)
        .i32("Player2ID", -1)
        .i32("StoryChapter", -1)
        .i32("StoryFlowIndex", 1)
        .i32("StoryRestartEvent", 0)
        .i32("StoryArea", 0)
        .i32("SelectingChapterId", 0)
        .i32("SelectingMissionId", 0)
        .i32("SurvivalMissionRecord", 0)
        .i32("ExcLv2OpenLevel", 10)
        .i32("ExcLv3OpenLevel", 20);
    for (const char* kind : {"Chapter", "Mission"}) {
        for (int number = 0; number < 26; ++number) {
            for (int difficulty = 0; difficulty <= 4; ++difficulty) {
                for (const char* what : {"Score", "Time", "Rank"}) {
                    const std::string pattern = std::string("Result") + kind + what + "%02d_%d";
                    play.i32(numbered(pattern.c_str(), number, difficulty), 0);
                }
            }
        }
    }
    for (int chapter = 0; chapter < 26; ++chapter) {
        play.i32(numbered("DLCUnlockClearTime%02d", chapter), 0);
    }
    auto& flags = pack.region("play_flag");
    flags.flag("ContinueGame", 1).flag("UsePlayer1", 0).flag("UseInitialCharacter", 0);
    for (const char* name :
         {"EnablePlayer1EXC2", "EnablePlayer1EXC3", "EnablePlayer2EXC2", "EnablePlayer2EXC3"}) {
        flags.flag(name, 0);
    }
}

void DeclareShopVariables(ScriptVariablePackWriter& pack, std::int32_t itemMax, std::int32_t bigPurchase) {
    const auto numbered = [](const char* name, int n) {
        return std::string(name) + (n < 10 ? "0" : "") + std::to_string(n);
    };
    auto& flags = pack.region("play_flag");
    for (int j = 0; j < 18; ++j) {
        if (j < 6) {
            flags.flag(numbered("OpenShopItem", j), 0);
        }
        flags.flag(numbered("OpenShopRing", j), 0);
    }
    flags.flag("UsePlayer1", 1);
    auto& vars = pack.region("play_var");
    for (int j = 0; j < 7; ++j) {
        vars.i32(numbered("ItemNum", j), 0).i32(numbered("ItemNumMax", j), itemMax);
    }
    for (int j = 0; j < 18; ++j) {
        vars.i32(numbered("RingNum", j), 0);
    }
    vars.i32("BigPurchase", bigPurchase);
    pack.region("sys_var").i32("PlayerMoney", 0).i32("MoneyMax", 9999999);
}

void DeclareStatusVariables(ScriptVariablePackWriter& pack) {
    DeclareShopVariables(pack);
    auto& ranges = pack.region("sys_var");
    for (const char* status : {"Hp", "WeaponPower", "Defense", "EXCGuage"}) {
        ranges.f32(std::string("Status") + status + "Max", 98.0f)
            .f32(std::string("Status") + status + "Min", 0.0f);
    }
    pack.region("tmp_var").i32("CharacterCursor", 0);
    for (int heroine = 0; heroine < 3; ++heroine) {
        for (int slot = 0; slot < 3; ++slot) {
            pack.region("play_var")
                .i32("Chara" + std::to_string(heroine) + "EquipRing" + std::to_string(slot), -1);
        }
    }
}

void DeclarePauseVariables(ScriptVariablePackWriter& pack) {
    // The skill list's switches of heroines 0 and 1.
    pack.region("sys_flag").flag("OpenAction03", 0).flag("OpenAction04", 0);
    pack.region("tmp_var").i32("ActivePauseMenuIdx", 0).i32("CharacterCursor", 0).i32("TutorialEvent", 0);
    auto& items = pack.region("tmp_var");
    items.f32("CureGem_Heal", 0.3f)
        .f32("PowerGam_AtkRate", kSamplePowerGemRate)
        .f32("RapidGem_SpdRate", 1.5f)
        .f32("Statue_BerserkDecRate", 0.5f)
        .f32("Clot_Heal", 0.3f)
        .f32("Clot_BerserkAddRate", 0.3f);
    for (int player = 1; player <= 2; ++player) {
        for (int rate = 1; rate <= 3; ++rate) {
            items.f32("Player" + std::to_string(player) + "ItemRate" + std::to_string(rate), 0.0f);
        }
    }
}

} // namespace TestSupport
