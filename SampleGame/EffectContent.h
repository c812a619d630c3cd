#pragma once
// The mission select's mission 8: the effect kit: effects drawn with every shape, model and emitter kind.

#include <cstdint>

namespace TestSupport {

class StageDataTree;
class UnlockTableWriter;

inline constexpr std::int32_t kEffectMission = 8;
inline constexpr const char* kEffectScript = "sm08_lv00spt";
inline constexpr const char* kEffectStageFile = "stage_sm08";

// The first chapter's clear opens the mission.
void AddEffectUnlock(UnlockTableWriter& table);
// The mission's script, stage file and foes.
void AddEffectMission(StageDataTree& tree);

} // namespace TestSupport
