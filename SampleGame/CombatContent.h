#pragma once
// The sample game's duel: a mission the first chapter's clear opens, where three duelists hold back
// while the heroine locks on, chains her combo, strikes one into a stun with a cool timing and ends it
// with a cool finish, then close in and strike her down: the game over, and its continue.

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

class StageDataTree;
class UnlockTableWriter;

// The mission's number in the survival and mission select (its third entry, after the survival run and
// the first mission) and its flow script.
inline constexpr int kCombatMission = 3;
inline constexpr const char* kCombatScript = "sm03_lv00spt";
inline constexpr const char* kCombatStageFile = "stage_duel";
inline constexpr const char* kCombatNextScript = "sm04_lv00spt";
// The duelists: placed at once (group 0), a metre or so apart four metres in front of the start point.
inline constexpr const char* kDuelistPawn = "zk03_duelman";
inline constexpr int kDuelistCount = 3;
inline constexpr float kDuelistHealth = 1000.0f;
// Seconds a duelist stays stunned, long enough for the finish to be started.
inline constexpr float kDuelistStunSeconds = 8.0f;
// Frames a duelist walks with the heroine before it starts to slash her when she is within two metres.
inline constexpr int kDuelistCalmFrames = 900;
// A duelist's body marker (its model's first vertex's x), and the action it plays while a heroine's cool
// finish carries it on her hold joint (her body's root "ido"), turned to face her.
inline constexpr float kDuelistMarker = 3960.0f;
inline constexpr const char* kDuelistFinishedAction = "Finished";
inline constexpr std::uint32_t kDuelistStamp = 13;
// The game-over question, whose second answer continues, and the cool-finish marker's two lines.
inline constexpr const char* kGameOverQuestion = "Leave the stage and give up?";
inline constexpr const char* kCoolFinishIcon[2] = {"COOL FINISH", "Attack + Jump"};

// The duelist's AI: it takes the heroine as its target and keeps a metre in front of her; after
// calmFrames it walks up to her and slashes whenever she is within two metres.
std::vector<std::uint8_t> DuelistAIData(std::int32_t calmFrames = kDuelistCalmFrames);
// The cool-finish document: each heroine finishes a duelist with "Finish", carrying it on her hold joint
// while it plays kDuelistFinishedAction.
std::vector<std::uint8_t> CombatCoolFinishDocument();

// Opens the mission when the first chapter has a rank.
void AddCombatUnlocks(UnlockTableWriter& table);
// Adds the mission, its duelists, the cool-finish document and the texts to the tree.
void AddCombatContent(StageDataTree& tree);

// The duel's road, played in the folder of a run that has cleared the first chapter (roads/first-chapter.txt
// first): the triangle button through the notices and the title to the main menu (kCombatMenuFrom), the
// survival entry and its select, two entries right onto the duel, the character select's start; the stage
// places the duelists at frame 1706. From kCombatFightFrom: L1 locks on (it toggles), three rounds of the
// combo, three strikes each followed by the attack button in its cool frame (the third stuns the duelists),
// then the finish: the attack button held and the jump button pressed. Once their calm is over the
// duelists strike her down; the game over asks its question five seconds after her fall, and the cancel
// button, tapped from kCombatAnswerFrom, continues: the mission starts again from its checkpoint, and from
// kCombatResumedFightFrom she fights two more rounds.
inline constexpr const char* kCombatRoadFile = "roads/combat.txt";
inline constexpr int kCombatRoadFrames = 4000;
inline constexpr int kCombatMenuFrom = 1020;
inline constexpr int kCombatFightFrom = 1720;
inline constexpr int kCombatSlashRounds = 3;
inline constexpr int kCombatStrikeRounds = 3;
// The attack button after a strike, in the strike's cool frame.
inline constexpr int kCombatCoolInputAt = 16;
inline constexpr int kCombatAnswerFrom = 3200;
inline constexpr int kCombatAnswerTo = 3760;
inline constexpr int kCombatResumedFightFrom = 3850;
std::string CombatRoad();

} // namespace TestSupport
