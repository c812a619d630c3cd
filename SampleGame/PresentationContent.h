#pragma once
// The mission select's mission 7: presentation components: objects whose particle physics, blink, physics and
// event collision run.

#include <cstdint>

namespace TestSupport {

class StageDataTree;
class UnlockTableWriter;

inline constexpr std::int32_t kPresentationMission = 7;
inline constexpr const char* kPresentationScript = "sm07_lv00spt";
inline constexpr const char* kPresentationStageFile = "stage_sm07";

// The first chapter's clear opens the mission.
void AddPresentationUnlock(UnlockTableWriter& table);
// The mission's script, stage file and foes.
void AddPresentationMission(StageDataTree& tree);

} // namespace TestSupport
