#pragma once
// The mission select's mission 7: the standard bearer, an enemy whose looks run on their own. She carries a
// pennant on her back whose cloth hangs on a soft-body chain (with bust springs and body colliders) and
// swings as she walks; a ward she casts on the heroine's place that makes her flare up on whoever stands
// in it; a blood stain that stays on the field after her. The heroine's lock-on makes her blink; her first
// hit tears the pennant (the part's model swapped); when she falls her body is thrown and tumbles, then
// darkens and dissolves.

#include <cstdint>
#include <string>

namespace TestSupport {

class StageDataTree;
class UnlockTableWriter;

inline constexpr std::int32_t kPresentationMission = 7;
inline constexpr const char* kPresentationScript = "sm07_lv00spt";
inline constexpr const char* kPresentationStageFile = "stage_sm07";
inline constexpr const char* kBearerPawn = "zk07_bearer";
inline constexpr float kBearerHealth = 60.0f;
// Her models, each a small body whose first vertex's x is its marker: her body, the pennant and the torn
// pennant.
inline constexpr float kBearerMarker = 3910.0f;
inline constexpr float kPennantMarker = 3911.0f;
inline constexpr float kTornPennantMarker = 3912.0f;
// Each of her motions blends in from her pose before over this many frames, so that she eases from her
// stride (her chest leant forward) into her stance; the stamp her packages are cached under.
inline constexpr int kBearerBlendFrames = 12;
inline constexpr std::uint32_t kBearerStamp = 12;

// The first chapter's clear opens the mission.
void AddPresentationUnlock(UnlockTableWriter& table);
// The mission's script, stage file, its foe (her enemy kind, pawn script, models, AI) and the pennant's
// soft-body data.
void AddPresentationMission(StageDataTree& tree);

// The road: the first chapter, then back on the main menu the mission select's seventh mission, the
// character select's start; the heroine waits for the bearer, locks on to her and fights.
inline constexpr const char* kPresentationRoad = "roads/presentation-mission.txt";
// The stage begins near frame 3000 and the bearer comes near 3190.
inline constexpr int kPresentationLockOnAt = 3240;
inline constexpr int kPresentationFightFrom = 3320;
inline constexpr int kPresentationRoadFrames = 4100;
std::string PresentationMissionRoad();

} // namespace TestSupport
