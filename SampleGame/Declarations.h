#pragma once
// Every script variable and flag the sample game reads or writes, in groups, with a new game's values:
// one list that the sample set and the test fixtures are both built from. The sample set declares every
// group (the boot tree DeclareBootVariables, the stage tree DeclareStageVariables); a fixture declares
// the groups its screens and tasks use. A name the game reads or writes that no group declares is logged
// as not declared, and the play-through roads fail on it.

#include "SampleGame/Writers/ScriptVariableWriter.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TestSupport {

// How many of each of the items 0 to 6 one may hold.
inline constexpr std::int32_t kSampleItemMax = 9;
// The items' strengths: the power gem multiplies the heroine's attack for its time.
inline constexpr float kSamplePowerGemRate = 1.5f;

// The boot's, the save's and the scenes' own: play totals and caps, the languages, the weapons' new
// commands (commands 1 and 3 of Eko's main weapon and command 0 of Venn's sub weapon new), the quest
// records and ranks, the common screen's switches, the item counts of items 0 to 7 and the groups of
// DeclareStatusVariables and DeclarePauseVariables.
void DeclareBootVariables(ScriptVariablePackWriter& pack);

// The values a stage tree sets in DeclareStageVariables.
struct StageVariableSettings {
    std::int32_t clearSceneFlow = 0;
    std::int32_t maxSurvivalWave = 3;
    std::uint8_t useTalkSystem = 0;
    // Score weights by name; the others are 0 (DeclareResultVariables).
    std::map<std::string, std::int32_t> scoreWeights;
};
// What a stage reads and writes, played by the player controller and ending at the result scene: the
// groups of the menu, the player, the HUD, the result and the player slots, the flow's and the
// cutscenes' values, the kill caps, the survival waves and a new game's default keys.
void DeclareStageVariables(ScriptVariablePackWriter& pack, const StageVariableSettings& settings);

// Declares the variables the menu scene and its mode tasks read: the continue and first-character
// flags, the notice and opening flags (tutorials, music, illustrations, profiles, menu entries,
// chapters, missions, difficulties, practice enemies), the gallery's looked-at words, the story's
// selection and progress, the chapter and mission records, ranks and unlock times, the survival record,
// the play time and the money, each 0 ("StoryChapter" -1, "StoryFlowIndex" 1, "OpenCharacter00" 1).
void DeclareMenuVariables(ScriptVariablePackWriter& pack);

// The character select's flags: "OpenCharacter00".."02" (character 0 open) and every costume and weapon
// flag of the unlock table, open when its id is among the given ones (costume ids for kind 0, weapon ids
// for kinds 1 and 2).
void DeclareCharaSelectFlags(ScriptVariablePackWriter& pack, const std::vector<std::int32_t>& openCostumes,
                             const std::vector<std::int32_t>& openWeapons);
// The sample game's character select: every costume and weapon flag, each heroine's first costume and
// main weapon open.
void DeclareModeVariables(ScriptVariablePackWriter& pack);
// Declares the relay mission's working variables, one of each operand type.
void DeclareRelayVariables(ScriptVariablePackWriter& pack);
// Declares the fifteen flags a red-black aura enemy's defeat marks ("KillRedBlack00".."14"), each 0.
void DeclareAuraFlags(ScriptVariablePackWriter& pack);

// Declares the variables the player controller and its monitor read and write: the lock-on and
// cool-finish HUD values, the combo and hit counters, the item counts and the player flags, each 0.
void DeclarePlayerVariables(ScriptVariablePackWriter& pack);
// Declares the HUD variables the player pawns feed, for both players (CPlayerSlot's 24 names): flags,
// ids (-1) and rates (0).
void DeclarePlayerSlotVariables(ScriptVariablePackWriter& pack);
// Declares what the action HUD reads and writes beside the player slots' variables: its display
// switches (the HUD shown, the real-time cutscene and reload switches clear), the weapon gauges' display
// copies, the talk, information and time values, and those of DeclareHudWidgetVariables.
void DeclareHudVariables(ScriptVariablePackWriter& pack);
// The counters', cool-timing gauge's, item's, mail's, chapter-clear's, destination's and boss gauges'
// values: switches on, windows of 60 frames, time scales 1, item, clear type and boss ids -1 (none), bars
// of 1000, the rest 0.
void DeclareHudWidgetVariables(ScriptVariablePackWriter& pack);

// Declares every variable the result scene reads and writes: money, the statistics and records, the
// score weights, the result hand-over values, the story position, the chapter, mission and survival
// results, the clear times and the EXC levels and flags, each with a zero default ("MoneyMax" 9999999,
// the EXC levels 10 and 20, "MoneyAchieveGoal" 1000000).
// The score weights ("TimeScore%d", "CoolCombinationScore%d", "ViolentScore%d") named in weights take
// the values given.
void DeclareResultVariables(ScriptVariablePackWriter& pack,
                            const std::map<std::string, std::int32_t>& weights = {});

// The shop's variables: the unlock flags "OpenShopItem00".."05" and "OpenShopRing00".."17" (clear), the
// item counts "ItemNum00".."06" (0) with their maximum "ItemNumMax00".."06", the ring counts
// "RingNum00".."17" (0), "PlayerMoney" and "MoneyMax", "BigPurchase" and "UsePlayer1" (set).
void DeclareShopVariables(ScriptVariablePackWriter& pack, std::int32_t itemMax = kSampleItemMax,
                          std::int32_t bigPurchase = 5);

// The status page's variables with the shop's: the eight status ranges ("StatusHpMax" 98,
// "StatusHpMin" 0, ...), "CharacterCursor" (0) and the nine equipped rings "Chara%dEquipRing%d" (-1).
void DeclareStatusVariables(ScriptVariablePackWriter& pack);

// The pause screen's: the skill list's switches "OpenAction03" and "OpenAction04" (clear), the grid's
// chosen entry "ActivePauseMenuIdx", "CharacterCursor" and "TutorialEvent" (0); for its item page the
// items' strengths ("CureGem_Heal", "PowerGam_AtkRate" kSamplePowerGemRate, ...) and the rates of the
// gems used ("Player1ItemRate1".."Player2ItemRate3", 0).
void DeclarePauseVariables(ScriptVariablePackWriter& pack);

} // namespace TestSupport
