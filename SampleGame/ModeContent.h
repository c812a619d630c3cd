#pragma once
// What the game modes behind the main menu need in the sample game: the unlocks a cleared first chapter
// earns, the stages the modes start and the character select with its preview pawns.

#include "SampleGame/Writers/ScreenWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

class FlowCodeWriter;
class StageDataTree;
class UnlockTableWriter;
struct FighterSpec;

// The main menu's unlocks: a first run's menu opens the story entry; the first chapter's result (when chapter
// 0 has a rank) opens the main menu's other six entries, the chapter select with its first chapter at the
// normal difficulty, the survival select with its survival run, first mission and the lantern bearer's
// mission (PawnContent.h), and the zombie as a practice foe.
void AddModeUnlocks(UnlockTableWriter& table);

// The first heroine's second costume, main weapon and sub weapon (ids of the character select's table),
// which the first chapter's clear opens beside her first costume and main weapon. Her first sub weapon
// stays shut: its flag is also the stage's sign that she carries it. Each selects a part of her pawn
// scripts, a small model whose first vertex's x marks it, so a draw tells which one it is.
inline constexpr std::int32_t kSecondCostume = 3;
inline constexpr std::int32_t kSecondMainWeapon = 1;
inline constexpr std::int32_t kSecondSubWeapon = 3;
inline constexpr float kSecondCostumeMarker = 3930.0f;
inline constexpr float kSecondMainWeaponMarker = 3931.0f;
inline constexpr float kSecondSubWeaponMarker = 3932.0f;
// Their names in the select's lists, after her first costume's and main weapon's.
inline constexpr const char* kFirstCostumeName = "Eko's suit";
inline constexpr const char* kSecondCostumeName = "Eko's coat";
inline constexpr const char* kFirstMainWeaponName = "Eko's sword";
inline constexpr const char* kSecondMainWeaponName = "Eko's spear";
inline constexpr const char* kSecondSubWeaponName = "Eko's rifle";
// The first heroine's fighter ("pl00_eko") gets the parts and models of her second equipment; any other
// is left as it is.
void DressFirstHeroine(FighterSpec& spec);

// The practice stage's field and flow script.
inline constexpr const char* kPracticeField = "bg06_arena";
inline constexpr const char* kPracticeScript = "test_00spt";
// The mission flow scripts: the crowd placed at once, the mission won once all are down and gone (the
// first one on a stage of its own with the foes of LevelContent.h, the others on the zombies' field). The
// select's first mission starts "sm01" (normal and hard); its entries describe the next number's script, so
// "sm02" is there too.
inline constexpr const char* kMissionScripts[] = {"sm01_lv00spt", "sm01_lv01spt", "sm02_lv00spt"};
std::vector<std::uint8_t> MissionCode();
// The first chapter's clear opens the mission in the select.
void AddMissionUnlock(UnlockTableWriter& table, std::int32_t mission);
// "sm06_lv00spt" for mission 6: the mission select's script name of a mission at the normal difficulty.
std::string MissionScript(std::int32_t mission);
// Entry 0 of a mode's flow: counts "StageFrames"; the stage starts at step 1 whatever step the last
// one left behind in the save.
void CountStageFrames(FlowCodeWriter& code);
// The practice stage's flow: the checkpoint that sets play going; the stage places the foe itself.
std::vector<std::uint8_t> PracticeCode();

// "CharacterSelect": the select window, the heroine and weapon panels, the start button, the backdrop and
// title plate, their icon and title pictures and the texts it shows (the heroines' names come with the
// result screen's).
struct CharacterSelectScreenWriter : ScreenWriter {
    CharacterSelectScreenWriter();
};

// Adds the above to the tree: the screen, the preview pawn scripts "menu_pl00_eko", "menu_pl01_venn" and
// "menu_pl02_oru" (the heroines' fighters, the first dressed as above, as is her stage fighter), the practice
// field with its look and script, the mission scripts, the character select's flags and the start settings of
// the practice foe and the preview camera.
void AddModeContent(StageDataTree& tree);

} // namespace TestSupport
