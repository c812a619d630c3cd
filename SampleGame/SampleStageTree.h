#pragma once

#include "SampleGame/StageDataTree.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

class FlowCodeWriter;

// The zombies of the sample fight.
inline constexpr int kSampleEnemyCount = 30;

// The sample data set tools/run.sh lays out: the fighting stage data tree whose first story chapter
// ("cp01_lv00spt") is a fight. The heroine starts at the start point; kSampleEnemyCount zombies stand
// in three rows of placement list 0 (group 0) in front of her; the chapter's flow (SampleFightCode)
// saves the checkpoint that sets play going, places the whole group and reports the mission's success
// once every zombie is down and gone. "game_common" holds the hit effect the attacks play.
StageDataTree SampleStageTree();
// Replaces the tree's enemies with count zombies: the sample fight's three rows of ten first, then rows
// of 28 across the floor in front of and behind the start point (up to 310 on the floor).
void PlaceSampleZombies(StageDataTree& tree, int count);

// The flow code of the fight: entry 0 counts "StageFrames"; step 1 asks for the opening cutscene
// (kSampleCutscene, holding the flow while it plays) and goes to step 4, which waits while the cutscene
// plays and then goes to step 5; step 5 saves the checkpoint, places group 0 at once and goes to step 2;
// step 2 sets "MissionSuccess" and goes to step 3 (nothing) when no enemy is left. From the start: the
// stage's first frame sets the flow to step 1 whatever flow step the save held.
std::vector<std::uint8_t> SampleFightCode(bool fromTheStart = false);
// Steps 2 and 3 of a fight: step 2 sets "MissionSuccess" and goes to step 3 (nothing) once no enemy is
// left.
void WinWhenAllAreGone(FlowCodeWriter& code);

// The cutscene the chapter opens with: its "demo_info" record names the package "pkg_" + its name
// (the file "Demo/pkg_demo_cp01_open.cat") and its one cast "Eko", played by the pawn script "Eko" (the
// heroine's fighter script). Over kSampleCutsceneFrames frames the camera moves in behind the heroine
// while she plays the motion "ev_eko_ready"; she ends where she stands at the start point. A skip fades
// to black first.
inline constexpr const char* kSampleCutscene = "demo_cp01_open";
// The cutscene's cast, and the pawn script that plays her (the first heroine's fighter).
inline constexpr const char* kCutsceneCast = "Eko";
inline constexpr int kSampleCutsceneFrames = 180;
// The cutscene's package file (a data pack holding the cutscene package) and its "demo_info" record.
std::vector<std::uint8_t> SampleCutsceneFile();
std::vector<std::uint8_t> SampleCutsceneInfo();

// Input script rows (InputScript's text) that skip the cutscene: L1 and R1 ("Pad_L1+Pad_R1") pressed
// together at the frame and let go two frames later. The chord counts while the cutscene plays and more
// than 60 of its frames remain: the frame must fall within its first kSampleCutsceneFrames - 60 (120)
// frames. The skip fades to black and stops the cutscene 19 frames after the press; the flow then places
// the zombies at once while play fades back in over 30 frames. In the sample run (a new game, every load
// landing on its frame) the cutscene plays from frame 1181 of the run.
std::string SampleCutsceneSkipScript(int frame);

// An input script (InputScript's text) that fights the sample stage from the frame given: round after
// round of kSampleFightRound frames, a push of the left stick for two frames towards one of eight
// directions (she turns where she stands, as the zombies close in from all sides), then the attack
// button twice (Slash, then Slash2).
inline constexpr int kSampleFightRound = 50;
std::string SampleFightScript(int rounds, int from = 0);

} // namespace TestSupport
