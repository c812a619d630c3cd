#pragma once
// The mission select's mission 9: characters' abilities: foes that shoot and catch, and the buffs gems and
// rings give.

#include <cstdint>

namespace TestSupport {

class StageDataTree;
class UnlockTableWriter;

inline constexpr std::int32_t kCharacterMission = 9;
inline constexpr const char* kCharacterScript = "sm09_lv00spt";
inline constexpr const char* kCharacterStageFile = "stage_sm09";

// The first chapter's clear opens the mission.
void AddCharacterUnlock(UnlockTableWriter& table);
// The mission's script, stage file and foes.
void AddCharacterMission(StageDataTree& tree);

} // namespace TestSupport
