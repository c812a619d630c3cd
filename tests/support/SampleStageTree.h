#pragma once

#include "tests/support/StageDataTree.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// The zombies of the sample fight.
inline constexpr int kSampleEnemyCount = 30;

// The sample data set tools/run.sh lays out: the fighting stage data tree whose first story chapter
// ("cp01_lv00spt") is a fight. The heroine starts at the start point; kSampleEnemyCount zombies stand
// in three rows of placement list 0 (group 0) in front of her; the chapter's flow (SampleFightCode)
// saves the checkpoint that sets play going, places the whole group and reports the mission's success
// once every zombie is down and gone. "game_common" holds the hit effect the attacks play.
StageDataTree SampleStageTree();

// The flow code of the fight: entry 0 counts "StageFrames"; step 1 saves the checkpoint, places group 0
// at once and goes to step 2; step 2 sets "MissionSuccess" and goes to step 3 (nothing) when no enemy is
// left.
std::vector<std::uint8_t> SampleFightCode();

// An input script (InputScript's text) that fights the sample stage from the frame given: round after
// round of kSampleFightRound frames, a short push of the left stick towards one of eight directions (she
// turns), then the attack button twice (Slash, then Slash2).
inline constexpr int kSampleFightRound = 50;
std::string SampleFightScript(int rounds, int from = 0);

} // namespace TestSupport
