#pragma once
// The mission select's mission 9: characters' abilities. Two gunners stand off the heroine and shoot
// homing bullets at her, then close in and keep shooting from close by until her slashes fell them. A
// gunner parries while it shoots: a slash that lands then is caught, and it answers with a shot.

#include <cstdint>
#include <string>

namespace TestSupport {

class StageDataTree;
class UnlockTableWriter;

inline constexpr std::int32_t kCharacterMission = 9;
inline constexpr const char* kCharacterScript = "sm09_lv00spt";
inline constexpr const char* kCharacterStageFile = "stage_sm09";
inline constexpr const char* kGunnerPawn = "zk09_gunner";
inline constexpr int kGunnerCount = 2;
inline constexpr float kGunnerHealth = 50.0f;
// The health one bullet takes, the bullet's speed (metres a frame) and its longest flight (frames).
inline constexpr int kBulletDamage = 5;
inline constexpr float kBulletSpeed = 0.15f;
inline constexpr float kBulletLife = 90.0f;
// The frames of a gunner's answer to a caught slash.
inline constexpr int kCounterFrames = 30;
// Frames the gunners shoot from where they stand before they close in.
inline constexpr int kGunnerStandOffFrames = 160;

// The first chapter's clear opens the mission.
void AddCharacterUnlock(UnlockTableWriter& table);
// The mission's script, stage file and foes.
void AddCharacterMission(StageDataTree& tree);

// The road: the first chapter, then back on the main menu the mission select's ninth mission, the
// character select's start; she waits out the gunners' first shots, then fights them.
inline constexpr const char* kCharacterRoad = "roads/character-mission.txt";
// The frame the stage has begun by, the frame she starts fighting and the frame the road ends the run at.
inline constexpr int kCharacterStageFrom = 3040;
inline constexpr int kCharacterFightFrom = kCharacterStageFrom + 260;
inline constexpr int kCharacterRoadFrames = 4300;
std::string CharacterRoad();

} // namespace TestSupport
