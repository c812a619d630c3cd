/*
 * Declares the starting values behind scoring, records and mission results in a script variable
 * pack. Counters and score weights go to "sys_var", the current run's values to "tmp_var", story
 * progress and stored results to "play_var", and switches to "play_flag". Only the score weights
 * depend on the caller, who passes them in a map keyed by variable name; the rest are fixed here.
 */
#include "SampleGame/ResultVariables.h"

#include <cstdio>
#include <string>

namespace TestSupport {

namespace {

// Some of these names, such as BestComboNum and HundredHitCount, are also declared by
// DeclarePlayerVariables, but in "play_var"; the region tells the two apart.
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

// Patterns with one number ignore b, as printf skips surplus arguments. snprintf cuts a name off
// at 63 characters; the longest made here, such as ResultChapterScore25_4, has 22.
std::string resultNumbered(const char* pattern, int a, int b = 0) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, a, b);
    return name;
}

} // namespace

void DeclareResultVariables(ScriptVariablePackWriter& pack,
                            const std::map<std::string, std::int32_t>& weights) {
    // A name missing from the map weighs 0. Keys have to match the declared names exactly:
    // "TimeScore5" is used, while "TimeScore6" is never looked up, since that loop stops at 5.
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
        sys.i32(resultNumbered("TimeScore%d", k), weight(resultNumbered("TimeScore%d", k)));
    }
    for (int k = 0; k < 5; ++k) {
        sys.i32(resultNumbered("CoolCombinationScore%d", k),
                weight(resultNumbered("CoolCombinationScore%d", k)));
    }
    for (int k = 0; k < 20; ++k) {
        sys.i32(resultNumbered("ViolentScore%d", k), weight(resultNumbered("ViolentScore%d", k)));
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
    // Makes 2 kinds x 26 numbers x 5 difficulties x 3 values = 780 entries, from
    // ResultChapterScore00_0 to ResultMissionRank25_4.
    for (const char* kind : {"Chapter", "Mission"}) {
        for (int number = 0; number < 26; ++number) {
            for (int difficulty = 0; difficulty <= 4; ++difficulty) {
                for (const char* what : {"Score", "Time", "Rank"}) {
                    // The joined text serves as a printf format, so neither word may contain a
                    // percent sign.
                    const std::string pattern = std::string("Result") + kind + what + "%02d_%d";
                    play.i32(resultNumbered(pattern.c_str(), number, difficulty), 0);
                }
            }
        }
    }
    for (int chapter = 0; chapter < 26; ++chapter) {
        play.i32(resultNumbered("DLCUnlockClearTime%02d", chapter), 0);
    }
    auto& flags = pack.region("play_flag");
    flags.flag("ContinueGame", 1).flag("UsePlayer1", 0).flag("UseInitialCharacter", 0);
    for (const char* name :
         {"EnablePlayer1EXC2", "EnablePlayer1EXC3", "EnablePlayer2EXC2", "EnablePlayer2EXC3"}) {
        flags.flag(name, 0);
    }
}

} // namespace TestSupport
