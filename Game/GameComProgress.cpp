/*
 * Keeps story progress, results, counters, items and interface values in named script variables,
 * with the names of numbered ones built on the spot. The game mode decides whether a selection
 * means a chapter or a mission, and selection and difficulty together give the flow script name.
 * Counters and bests are read, limited and written back, so a repeated call cannot push them past
 * their limits. Where other systems must react, the variables are written first and an event is
 * sent through a hub afterwards.
 */
#include "Game/GameCom.h"

#include "Game/Pawn/Pawn.h"
#include "Game/Script/FlowIndex.h"
#include "Game/VariableName.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/IEvent.h"
#include "Xellib/Source/System/NetworkSub.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The position is the index taken by AddStatCount, and from kRecordTableStart on also the record
// kind, so entries must not be reordered. AddRenzetuNum relies on index 9 being "TenRenzetuCount".
constexpr const char* kStatNames[CGameCom::kStatCount] = {
    "CutArmCount",           "CutHeadCount",       "CutHoriSmallCount", "CutHoriLargeCount",
    "CutVertSmallCount",     "CutVertLargeCount",  "CutAllSmallCount",  "CutAllLargeCount",
    "HundredHitCount",       "TenRenzetuCount",    "ExcHitCount",       "ParryCount",
    "JustAvoidCount",        "CoolFinishCount",    "NoItemClearCount",  "NoDamageClearCount",
    "RedAuraEnemyKillCount", "BestComboNum",       "RecordKill",        "RecordCombo",
    "RecordBerserk",         "RecordOverBerserk",  "RecordExstasy",     "RecordCoolCombo",
    "RecordParkour",         "RecordCollFinish",   "RecordParry",       "RecordBreakAttack",
    "RecordJustAvoid",       "RecordNoDamage",     "RecordBeatBoss",    "RecordUseItem",
    "RecordGetYerrowOrb",    "RecordGetGrandRank", "RecordCFEko",       "RecordCFVenn",
    "RecordChangeChara",     "RecordBougaKill"};

constexpr const char* kCoolNames[CGameCom::kCoolKindCount] = {"CoolAttackHitCount", "CoolAttackConectCount",
                                                              "CoolQuickReloadCount", "CoolAvoidCount",
                                                              "CoolFinishHitCount"};

// Record kind 0 is entry 18, "RecordKill"; kind 13 is entry 31, "RecordUseItem".
constexpr std::int32_t kRecordTableStart = 18;

void logOutside(const char* what, std::int32_t value) {
    char line[96];
    std::snprintf(line, sizeof line, "%s %d is outside its table; nothing counted", what, value);
    Xellib::DebugLog::getInstance().printError(tsd::string(line));
}

// A counter at or above the cap is left as it is, so the addition cannot overflow.
void addSaturating(CGameCom& game, const char* name) {
    const std::int32_t value = game.GetVar(name);
    if (value < CGameCom::kCounterCap) {
        game.SetVar(name, std::min(value + 1, CGameCom::kCounterCap));
    }
}

// The event goes to the hub's parent, not to the hub itself; without a hub it is dropped.
void sendOn(IEvent* hub, const char* event) {
    if (hub != nullptr) {
        hub->GetParent()->Send(CHashWrap(event), nullptr);
    }
}

// Score, time and rank are each kept at their best on their own, so the three stored values may
// come from different runs.
void setResult(CGameCom& game, const char* kind, std::int32_t number, std::int32_t difficulty,
               std::int32_t score, std::int32_t time, std::int32_t rank) {
    const VariableName scoreName = FormatVariableName("Result%sScore%02d_%d", kind, number, difficulty);
    const VariableName timeName = FormatVariableName("Result%sTime%02d_%d", kind, number, difficulty);
    const VariableName rankName = FormatVariableName("Result%sRank%02d_%d", kind, number, difficulty);
    game.SetVar(scoreName.text, std::max(game.GetVar(scoreName.text), score));
    const std::int32_t stored = game.GetVar(timeName.text);
    // A stored time of 0 means no result yet. From 0, a time of 300 is stored, then 250 replaces
    // it, and a later 400 changes nothing.
    if (stored == 0 || time < stored) {
        game.SetVar(timeName.text, time);
    }
    game.SetVar(rankName.text, std::max(game.GetVar(rankName.text), rank));
}

std::int32_t countFlags(const CGameCom& game, const char* pattern, std::int32_t count) {
    std::int32_t open = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        open += game.GetFlag(FormatVariableName(pattern, i).text) != 0 ? 1 : 0;
    }
    return open;
}

// The prefix "DestinationPos" gives the variables "DestinationPosX", "DestinationPosY" and
// "DestinationPosZ".
void setVector(CGameCom& game, const char* prefix, float x, float y, float z) {
    game.SetVarFloat(FormatVariableName("%sX", prefix).text, x);
    game.SetVarFloat(FormatVariableName("%sY", prefix).text, y);
    game.SetVarFloat(FormatVariableName("%sZ", prefix).text, z);
}

// Only 1 to 4 name a difficulty; 0 or 5, for example, gives the fallback.
std::int32_t clampedDifficulty(std::int32_t difficulty, std::int32_t fallback) {
    return difficulty >= 1 && difficulty <= 4 ? difficulty : fallback;
}

} // namespace

// Modes 1 and 5 select chapters, 2 and 3 missions; in other modes the call changes nothing.
// currentChapter follows chapter selections only.
void CGameCom::SetSelectingStageId(std::int32_t id) {
    if (gameMode == 1 || gameMode == 5) {
        SetVar("SelectingChapterId", id);
        currentChapter = id;
    } else if (gameMode == 2 || gameMode == 3) {
        SetVar("SelectingMissionId", id);
    }
}

std::int32_t CGameCom::GetSelectingChapterId() const {
    // A damaged save must not name a stage outside the lists (flow script names are made from it).
    return std::clamp(GetVar("SelectingChapterId"), 0, kChapterCount - 1);
}

std::int32_t CGameCom::GetSelectingStageId() const {
    if (gameMode == 1 || gameMode == 5) {
        return GetSelectingChapterId();
    }
    if (gameMode == 2 || gameMode == 3) {
        return std::clamp(GetVar("SelectingMissionId"), 0, kMissionCount - 1);
    }
    return 0;
}

// Puts both the saved story point and the continue fields of the context back to the start.
void CGameCom::ResetStoryProgress() {
    // No chapter has the number -1, so IsStoryPointChanged reports a change for whichever chapter
    // comes next.
    SetVar("StoryChapter", -1);
    SetVar("StoryFlowIndex", 1);
    SetVar("StoryRestartEvent", 0);
    SetVar("StoryArea", 0);
    continueFlowStep = 1;
    continueEvent = 0;
    continueArea = 0;
    SetSelectingStageId(0);
    // 0 is no valid difficulty, so the script uses the one held in the context. It must therefore
    // be set before this call, as SetStoryDifficulty does.
    SetChapterScript(1, 0);
    SetFlag("ContinueGame", 0);
}

// One difference in chapter, flow step or area is enough. The step is compared with "FlowStep",
// which StoreFlowStep writes.
bool CGameCom::IsStoryPointChanged(std::int32_t chapter) const {
    return chapter != GetVar("StoryChapter") || GetVar("StoryFlowIndex") != GetVar("FlowStep") ||
           GetVar("StoryArea") != currentArea;
}

void CGameCom::StoreFlowStep() {
    SetVar("FlowStep", continueFlowStep);
}

void CGameCom::SetStoryDifficulty(std::int32_t value) {
    const std::int32_t clamped = std::clamp(value, 0, 4);
    if (clamped != difficulty) {
        difficulty = gameMode == 4 ? 1 : clamped;
    }
    // Stores the difficulty that was really taken: in mode 4 a change to 3 is kept and saved as 1.
    SetVar("StoryDifficulty", difficulty);
    ResetStoryProgress();
}

void CGameCom::ApplyChapterSelection() {
    // Reading clamps the id and writing it back repairs the variable: in a chapter mode a stored
    // -5 becomes 0, and script chapter 1 is chosen, since ids count from 0 and scripts from 1.
    const std::int32_t chapter = GetSelectingStageId();
    SetSelectingStageId(chapter);
    // The saved story's difficulty first: the chapter script's level must be the one the story is
    // played at, not what a chapter select or practice left in the context.
    const std::int32_t stored = std::clamp(GetVar("StoryDifficulty"), 0, 4);
    if (stored != difficulty) {
        difficulty = gameMode == 4 ? 1 : stored;
    }
    SetChapterScript(chapter + 1, difficulty);
}

void CGameCom::SetChapterScript(std::int32_t chapter, std::int32_t value) {
    const std::int32_t used = clampedDifficulty(value, difficulty);
    // Difficulties 1, 2, 3 and 4 give levels 0, 1, 2 and 1: the fourth shares the scripts of the
    // second.
    const std::int32_t level = used == 3 ? 2 : (used == 2 || used == 4 ? 1 : 0);
    SetFlowScriptName(MakeFlowScriptName(chapter, level, 0).c_str());
}

void CGameCom::SetMissionScript(std::int32_t mission, std::int32_t value) {
    const std::int32_t used = clampedDifficulty(value, difficulty);
    // Missions have two levels: difficulty 2 gives 1, the others give 0. The last argument sets
    // the script family: 0 for chapters, 1 for missions, 2 for survival.
    SetFlowScriptName(MakeFlowScriptName(mission, used == 2 ? 1 : 0, 1).c_str());
}

void CGameCom::SetSurvivalScript(std::int32_t number) {
    SetFlowScriptName(MakeFlowScriptName(number, 0, 2).c_str());
}

void CGameCom::SetChapterResult(std::int32_t chapter, std::int32_t value, std::int32_t score,
                                std::int32_t time, std::int32_t rank) {
    setResult(*this, "Chapter", chapter, value, score, time, rank);
}

void CGameCom::SetMissionResult(std::int32_t mission, std::int32_t value, std::int32_t score,
                                std::int32_t time, std::int32_t rank) {
    setResult(*this, "Mission", mission, value, score, time, rank);
}

std::int32_t CGameCom::CountOpenChapters() const {
    return countFlags(*this, "OpenChapter%02d", kChapterCount);
}

std::int32_t CGameCom::CountOpenMissions() const {
    return countFlags(*this, "OpenMission%02d", kMissionCount);
}

void CGameCom::AddStatCount(std::int32_t index) {
    if (index < 0 || index >= kStatCount) {
        logOutside("statistic", index);
        return;
    }
    addSaturating(*this, kStatNames[index]);
}

void CGameCom::AddRecord(std::int32_t kind) {
    if (kind < 0 || kind >= kRecordKindCount) {
        logOutside("record kind", kind);
        return;
    }
    const char* name = kStatNames[kRecordTableStart + kind];
    addSaturating(*this, name);
    // Three record kinds carry an achievement. The counter is read back after counting, so the
    // call that raises it from 99 to 100 already asks for the unlock, and later calls ask again.
    const char* achievement = kind == 2   ? "Berserk100Times"
                              : kind == 3 ? "OverBerserk100Times"
                              : kind == 7 ? "CoolFinish100Times"
                                          : nullptr;
    if (achievement != nullptr && GetVar(name) >= 100) {
        NetworkSub::UnlockAchievement(achievement);
    }
}

std::int32_t CGameCom::GetRecord(std::int32_t kind) const {
    if (kind < 0 || kind >= kRecordKindCount) {
        logOutside("record kind", kind);
        return 0;
    }
    return GetVar(kStatNames[kRecordTableStart + kind]);
}

void CGameCom::AddCoolCount(std::int32_t kind) {
    if (kind < 0 || kind >= kCoolKindCount) {
        logOutside("cool kind", kind);
        return;
    }
    addSaturating(*this, kCoolNames[kind]);
}

// Adds only what still fits under the maximum: with a total of 95, a maximum of 100 and a count of
// 10, 5 are added. A negative count adds 0, and the sum is made in 64 bits so it cannot wrap.
void CGameCom::AddTotalKillEnemy(std::int32_t count) {
    const std::int64_t total = GetVar("TotalKillEnemy");
    const std::int64_t room = static_cast<std::int64_t>(GetVar("RecordKillEnemyMax")) - total;
    if (room > 0) {
        SetVar("TotalKillEnemy",
               static_cast<std::int32_t>(total + std::min<std::int64_t>(std::max(count, 0), room)));
    }
}

// Keeps the longest chain seen, limited to "RecordKillStreakMax"; a shorter one leaves the stored
// value alone.
void CGameCom::UpdateKillStreak(std::int32_t count) {
    const std::int32_t chain = std::min(std::max(count, 0), GetVar("RecordKillStreakMax"));
    if (GetVar("TotalKillStreak") < chain) {
        SetVar("TotalKillStreak", chain);
    }
}

// The current combo is overwritten each time, the best one only raised. "BestComboNum" is also
// entry 17 of the statistics table.
void CGameCom::SetComboNum(std::int32_t count) {
    SetVar("ComboNum", count);
    if (count > GetVar("BestComboNum")) {
        SetVar("BestComboNum", count);
    }
}

void CGameCom::AddRenzetuNum() {
    const std::int32_t chain = GetVar("RenzetuNum");
    // Stops just below the largest 32-bit value, so chain + 1 stays in range.
    if (chain >= 0x7FFFFFFE) {
        return;
    }
    SetVar("RenzetuNum", chain + 1);
    UpdateKillStreak(chain + 1);
    // chain is the value before this step, so the statistic is counted on the steps from 10 to 11,
    // from 20 to 21 and so on.
    if (chain != 0 && chain % 10 == 0) {
        AddStatCount(9);
    }
}

void CGameCom::StartComboTimingUi(float start0, float end0, float start1, float end1) {
    // The first argument is the end of the whole display: that of the second window if it has one
    // above 0, otherwise that of the first.
    StartComboTimingUi(end1 > 0.0f ? end1 : end0, start0, end0, start1, end1);
}

void CGameCom::SetBossGauge(std::int32_t bossId, float hpRate, std::int32_t gauge, float currentHp,
                            float maxHp) {
    // Set before the range check, so the mode is updated even when the gauge number is refused.
    bossGaugeMode = gameMode == 3 ? 1 : 0;
    if (gauge < 0 || gauge > 2) {
        return;
    }
    SetVar(FormatVariableName("DispBossID%d", gauge).text, bossId);
    SetVarFloat(FormatVariableName("BossHpRate%d", gauge).text, hpRate);
    SetVarFloat(FormatVariableName("BossCurHp%d", gauge).text, currentHp);
    SetVarFloat(FormatVariableName("BossMaxHp%d", gauge).text, maxHp);
}

// A boss id of -1 marks the gauge as hidden. Numbers other than 1 and 2 hide gauge 0, while
// SetBossGauge ignores numbers outside 0 to 2.
void CGameCom::HideBossGauge(std::int32_t gauge) {
    SetVar(gauge == 1 ? "DispBossID1" : gauge == 2 ? "DispBossID2" : "DispBossID0", -1);
}

void CGameCom::SetLockCursorPos(float x, float y, float z) {
    setVector(*this, "LockCursorPos", x, y, z);
}

void CGameCom::SetCoolFinishUiPos(float x, float y, float z) {
    setVector(*this, "CoolFinishUiPos", x, y, z);
}

void CGameCom::SetDestinationPos(float x, float y, float z) {
    setVector(*this, "DestinationPos", x, y, z);
}

void CGameCom::NotifyMissionSuccess() {
    // Written before the event goes out, so a handler already finds the success recorded.
    SetVar("MissionSuccess", 1);
    sendOn(eventObject, "ClearActionGame");
}

void CGameCom::ResumeSurvivalWave() {
    SetFlag("NextWaveSignal", 0);
    sendOn(eventObject, "ResumeSurvivalAction");
}

bool CGameCom::IsTutorialOpen(std::int32_t number) const {
    return GetFlag(FormatVariableName("OpenTutorial%02d", number).text) != 0;
}

void CGameCom::OpenTutorial(std::int32_t number) {
    SetFlag(FormatVariableName("OpenTutorial%02d", number).text, 1);
}

// A name already in the queue is ignored completely, and its fade and stop flags do not replace
// those set before. A null name is queued as an empty text.
void CGameCom::RequestRealTimeDemo(const char* name, std::uint32_t loopFade, std::uint32_t stopFlow) {
    const std::string text = name != nullptr ? name : "";
    if (std::find(queuedCutscenes.begin(), queuedCutscenes.end(), text) != queuedCutscenes.end()) {
        return;
    }
    queuedCutscenes.push_back(text);
    SetFlag("DemoLoopFade", loopFade);
    SetFlag("StopDemoFlow", stopFlow);
    cutscenePending = 1;
    // The queue, the flags and the pending mark are complete before any event is sent. The talk is
    // shut down through the boot hub first, then the cutscene starts through the event object.
    sendOn(bootHub, "ShutdownTalk");
    sendOn(eventObject, "StartDemo");
}

// Adds a pair of name and health rate at the end of the list; an earlier entry with the same name
// stays.
void CGameCom::PushPlayerHpRate(TPawn& pawn) {
    const tsd::string name = pawn.GetName();
    carriedHealth.emplace_back(std::string(name.c_str()), pawn.GetHpRate());
}

// The variable holds two things: bits 0 to 30 are the count, bit 31 tells that the item was
// obtained once. 0x80000003 means three held and obtained.
std::int32_t CGameCom::GetItemNum(std::int32_t item) const {
    return GetVar(FormatVariableName("ItemNum%02d", item).text) & 0x7FFFFFFF;
}

bool CGameCom::IsItemObtained(std::int32_t item) const {
    return (static_cast<std::uint32_t>(GetVar(FormatVariableName("ItemNum%02d", item).text)) & 0x80000000u) !=
           0;
}

std::int32_t CGameCom::GetItemNumMax(std::int32_t item) const {
    return GetVar(FormatVariableName("ItemNumMax%02d", item).text);
}

// Returns true only if the held count changes; asking for 5 with 3 held and a maximum of 3 gives
// false and writes nothing.
bool CGameCom::SetItemNum(std::int32_t item, std::int32_t count) {
    const VariableName name = FormatVariableName("ItemNum%02d", item);
    const std::uint32_t stored = static_cast<std::uint32_t>(GetVar(name.text));
    // The inner max keeps the upper bound at 0 or more, because std::clamp needs its bounds in
    // order.
    const std::int32_t clamped = std::clamp(count, 0, std::max(GetItemNumMax(item), 0));
    if (clamped == static_cast<std::int32_t>(stored & 0x7FFFFFFFu)) {
        return false;
    }
    // At 0 the old obtained mark is carried over, so using up the last item turns 0x80000001 into
    // 0x80000000 and the item still counts as obtained.
    const std::uint32_t held = count != 0 ? 0x80000000u : (stored & 0x80000000u);
    SetVar(name.text, static_cast<std::int32_t>(held | static_cast<std::uint32_t>(clamped)));
    bool all = true;
    // Runs after the write, so the item just received is included; items 0 to 6 must all carry the
    // mark.
    for (std::int32_t i = 0; i < 7 && all; ++i) {
        all = IsItemObtained(i);
    }
    if (all) {
        NetworkSub::UnlockAchievement("GetAllItems");
    }
    return true;
}
