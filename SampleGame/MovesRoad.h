#pragma once
// The heroine's moves on the dash and jump buttons, played in the first chapter by pad alone, and her
// just avoid of the duelists' slashes.

#include <string>

namespace TestSupport {

class StageDataTree;

// The whooshes of a completed break and of a just avoid (cues "cam_whoosh_1" and "cam_whoosh_2" of the
// system sheet).
void AddMovesContent(StageDataTree& tree);

// The first chapter's road up to its stage (the opening cutscene skipped), then from kMovesRunFrom: a run
// to her right (the camera turns her path back towards the floor's parkour strip); from kMovesDashFrom
// the dash button held as well: she steps, dashes on and reaches the strip; both let go at kMovesStopAt;
// the jump button at kMovesJumpAt.
inline constexpr const char* kMovesRoad = "roads/moves.txt";
inline constexpr int kMovesRunFrom = 1300;
inline constexpr int kMovesDashFrom = 1360;
inline constexpr int kMovesStopAt = 1450;
inline constexpr int kMovesJumpAt = 1480;
inline constexpr int kMovesRoadFrames = 1560;

std::string MovesRoad();

// The duel's road (roads/combat.txt) with the dash button pushed every kJustAvoidEvery frames from
// kJustAvoidFrom to kJustAvoidTo, as the duelists, whose calm is over, slash her (their first slash
// begins at frame 3098): each push starts a step, whose first frames catch a slash that meets her.
inline constexpr const char* kJustAvoidRoad = "roads/just-avoid.txt";
inline constexpr int kJustAvoidFrom = 3094;
inline constexpr int kJustAvoidTo = 3110;
inline constexpr int kJustAvoidEvery = 8;
std::string JustAvoidRoad();

} // namespace TestSupport
