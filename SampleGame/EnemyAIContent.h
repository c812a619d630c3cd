#pragma once
// The mission select's mission 6: the enemies' AI: foes whose AI data uses the conditions and actions no
// other sample foe uses.

#include <cstdint>

namespace TestSupport {

class StageDataTree;
class UnlockTableWriter;

inline constexpr std::int32_t kEnemyAIMission = 6;
inline constexpr const char* kEnemyAIScript = "sm06_lv00spt";
inline constexpr const char* kEnemyAIStageFile = "stage_sm06";

// The first chapter's clear opens the mission.
void AddEnemyAIUnlock(UnlockTableWriter& table);
// The mission's script, stage file and foes.
void AddEnemyAIMission(StageDataTree& tree);

} // namespace TestSupport
