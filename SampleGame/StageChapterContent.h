#pragma once
// The sample game's third chapter, where the stage's features come into play: its name and a talk
// as it opens, a tutorial, a time limit, a destination marker, jumping enemies that lock on to the
// heroine, then a boss with its gauge, and the clear logo at the end. Oru fights beside the heroine as
// her partner (player slot 2), and the player can switch to her.

#include "SampleGame/Writers/PlacementWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

class StageDataTree;

inline constexpr const char* kFeatureChapter = "cp03_lv00spt";
inline constexpr const char* kFeatureStageFile = "stage03";
// The jumping enemies (group 1), the next character kind after the zombie, and the boss (group 2).
inline constexpr const char* kJumperPawn = "zk01_jmpman";
inline constexpr const char* kBossPawn = "zk02_bossman";
inline constexpr int kJumperCount = 3;
inline constexpr float kJumperHealth = 75.0f;
inline constexpr float kBossHealth = 300.0f;
// The boss's place in the character-name list, which its gauge takes for its display id: the one the
// HUD shows on the triple gauge, with its icon.
inline constexpr std::int16_t kBossPlace = 30;
// The event points, known by their place in the stage's point list after the start point: where the
// jumpers leap to, where the boss leaps to, and the destination.
inline constexpr int kJumperPoint = 1;
inline constexpr int kBossPoint = 2;
inline constexpr int kDestinationPoint = 3;
// The talk the chapter opens with, its lines (voice cue and text by name) and the tutorial it opens.
inline constexpr const char* kChapterTalk = "talk_cp03";
inline constexpr int kChapterTutorial = 1;
// Seconds on the clock; the mission fails when it runs out.
inline constexpr float kChapterSeconds = 240.0f;

// The chapter's flow: step 1 asks for the chapter name, starts the clock, saves the checkpoint, marks
// the destination, starts the talk, opens the tutorial and places the jumpers; step 2 counts the clock
// down and, once every jumper is down, takes the marker away and places the boss; step 3 counts down
// and, once the boss is down, stops the clock and plays the clear logo; step 4 reports the mission's
// success when the logo has played. The clock running out fails the mission.
std::vector<std::uint8_t> FeatureChapterCode();
// An event point of a chapter's stage file (list 3, event type 1) by its identifier, on the ground.
PlacementEntryWriter ChapterEventPoint(std::int16_t identifier, float x, float z);

// The jumper's AI: it takes the heroine as its target and leaps to the jumper point; landed (level
// with her, condition 1; or out of a fall, condition 19) it walks up to her; wounded to half its
// health (condition 3) it backs away, circling her locked on, then comes back. Were she above or
// below it (condition 2) it would leap again.
std::vector<std::uint8_t> JumperAIData();
// The boss's AI: it takes the heroine as its target, leaps to the boss point, then walks up to her and
// slashes whenever she is within two metres.
std::vector<std::uint8_t> BossAIData();

// The talk pack with the chapter's talk.
std::vector<std::uint8_t> FeatureTalkPack();
// The talk's lines: voice cue name and text.
std::vector<std::pair<std::string, std::string>> FeatureTalkLines();

// Adds the chapter, its enemies, talk, texts and voices to the tree.
void AddFeatureChapter(StageDataTree& tree);

} // namespace TestSupport
