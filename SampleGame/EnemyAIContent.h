#pragma once
// The mission select's mission 6, the warband: a hold-out mission against foes whose AI data reaches past
// the approach the zombie knows. A caller who calls a band of imps round the heroine while few foes press
// her, the imps circling her and stepping aside when crowded, a rover who wanders the field and turns to
// her when she comes near, a coward who flees once hurt and keeps his distance, and a pack of two of
// whom only one at a time joins the battle group (the mission's flow allows one) and closes in, and a
// walker bound for a post past a wall, which it finds its way round.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

class StageDataTree;
class UnlockTableWriter;

inline constexpr std::int32_t kEnemyAIMission = 6;
inline constexpr const char* kEnemyAIScript = "sm06_lv00spt";
inline constexpr const char* kEnemyAIStageFile = "stage_sm06";

// The placement indices of the warband (the caller's band arrives with index 999).
inline constexpr std::int32_t kWarbandCaller = 0;
inline constexpr std::int32_t kWarbandGuard = 1;
inline constexpr std::int32_t kWarbandRover = 2;
inline constexpr std::int32_t kWarbandCoward = 3;
inline constexpr std::array<std::int32_t, 2> kWarbandPack = {4, 5};
inline constexpr std::int32_t kWarbandWalker = 6;
inline constexpr std::int32_t kWarbandPlaced = 7;
// The walker sets out from (-16, 27) for the post at (20, 27); the wall (10 metres long, standing from
// z = 24 to z = 34 at x = -12) bars its way, and the navigation mesh takes it round the wall's end. It
// walks at full speed: the way round takes it most of the mission.
inline constexpr float kWarbandWalkerFromX = -16.0f;
inline constexpr float kWarbandPostX = 20.0f;
inline constexpr float kWarbandPostZ = 27.0f;
inline constexpr float kWarbandWallX = -12.0f;
inline constexpr float kWarbandWallFromZ = 24.0f;
// The walker's body model is marked (its first vertex's x), so that a draw of it is told from the rover's
// of the same height.
inline constexpr float kWarbandWalkerMarker = 3960.0f;
// The heights (metres) of the foes' body models, one for each kind but the walker's.
inline constexpr float kWarbandCallerHeight = 2.0f;
inline constexpr float kWarbandImpHeight = 1.2f;
inline constexpr float kWarbandRoverHeight = 1.7f;
inline constexpr float kWarbandCowardHeight = 1.5f;
inline constexpr float kWarbandPackHeight = 1.8f;
inline constexpr float kWarbandWalkerHeight = 1.7f;
inline constexpr std::int32_t kWarbandBandIndex = 999;
// How many imps the caller calls at once, and how far round the heroine they land (metres).
inline constexpr std::int32_t kWarbandBand = 3;
inline constexpr float kWarbandBandRadius = 4.0f;
// The foes appear half a second in; the mission is won when the heroine has held out this many frames.
inline constexpr std::int32_t kWarbandHoldFrames = 1200;
// How long a pack member stays in the battle group (seconds) before it yields the place.
inline constexpr std::int32_t kWarbandPackTurnSeconds = 8;

// The warband's AI data by name.
std::vector<std::uint8_t> CallerAIData(std::int32_t impKind);
std::vector<std::uint8_t> ImpAIData();
std::vector<std::uint8_t> RoverAIData();
std::vector<std::uint8_t> CowardAIData();
std::vector<std::uint8_t> PackAIData();
std::vector<std::uint8_t> WalkerAIData();

// The mission's flow: the checkpoint, the wall, the battle group's limit of one and the warband half a
// second in;
// the mission won after kWarbandHoldFrames.
std::vector<std::uint8_t> WarbandCode();

// The first chapter's clear opens the mission.
void AddEnemyAIUnlock(UnlockTableWriter& table);
// The mission's script, stage file, foes and their AI data.
void AddEnemyAIMission(StageDataTree& tree);
// What the heroine does once the mission's stage has begun (after the mission list's road): she stands
// and slashes at whoever comes in front of her a few times.
std::string EnemyAIRoadSteps();
inline constexpr int kWarbandSlashFrom = 1760;
inline constexpr int kWarbandSlashTo = 1900;

} // namespace TestSupport
