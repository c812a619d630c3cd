#pragma once
// The sample game's roads: input scripts (InputScript's text) that play a fresh game folder by pad alone,
// frame by frame, as the program plays them with SABRELUNE_INPUT (every load landing on its frame).
// sabrelune_sample_data lays them out under "roads/" beside "GameData/"; the play-through roads play the
// same files.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// From the boot to a saved result and out: the decide button through the notices, the title (frame 763),
// the main menu's story entry (frame 841) and the new game until the stage has begun (frame 1021; the
// taps go on a little, for a run that answers a refused save first). The chapter's opening cutscene plays
// from frame 1181 and the L1 + R1 chord skips it; from frame 1300 the heroine fights where she stands,
// turning round the crowd between her combos, until every zombie is down. The result comes up at frame
// 2045: the cancel button skips its roll-ups and takes the way back to the menu, which saves (the menu is
// back at frame 2162; the taps go on past a later result and do nothing there). There the cursor goes up
// from the story entry onto quit, and the decide button ends the program.
inline constexpr const char* kFirstChapterRoad = "roads/first-chapter.txt";
inline constexpr int kRoadSkipCutsceneAt = 1195;
inline constexpr int kRoadFightFrom = 1300;
inline constexpr int kRoadFightRounds = 12;
inline constexpr int kRoadResultFrom = 2040;
inline constexpr int kRoadResultTo = 2240;
inline constexpr int kRoadQuitAt = 2400;
// A second run in the same folder: the decide button through the notices, the title, the main menu's
// story entry and the story menu's continue; the next chapter's stage begins at frame 931.
inline constexpr const char* kNextChapterRoad = "roads/next-chapter.txt";
inline constexpr int kRoadReloadTapsTo = 940;

// Rows of a road: presses of a button down for two frames every `every` frames from `from` until `to`,
// and one push of a button for two frames at a frame.
std::string RoadTaps(const char* button, int from, int to, int every);
std::string RoadPush(const char* button, int frame);

std::string FirstChapterRoad();
std::string NextChapterRoad();
// The first chapter's road up to its quit, then on the main menu: survival, its tutorial closed, `rights`
// pushes right along the mission list from 160 frames after the quit frame, `gap` frames apart, the
// mission decided `decideAt` frames after the quit frame and its question's yes, then the character
// select's start (up onto the start button 140 frames after deciding, decide, yes).
std::string FirstChapterThenMissionRoad(int rights, int gap, int decideAt);

// The road files by path under the game folder, and their texts.
std::vector<std::pair<std::string, std::string>> SampleRoads();

// The whole sample game under the folder: its data tree (SampleStageTree) and its roads.
void WriteSampleGame(const std::filesystem::path& folder);

} // namespace TestSupport
