#pragma once
// The experience of the sample game: the first mission's foes drop orbs where they fall, which the heroine
// gathers by touching them while she fights, so the mission's result raises her level and opens the
// level-up allocation. The story chapters' zombies drop none: their results stay as they were.

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

class StageDataTree;

// The first mission's foes: zombies of a kind of their own ("zk03_orbman"), kMissionFoeCount of them in
// two rows in front of the start point. The orb each drops is worth kMissionFoeExperience in a mission at
// the normal difficulty (the hit that fells it scales it by 1), so the mission makes 300: from level 1 to
// level 3 on the sample level table (100 a level), six status points.
inline constexpr const char* kMissionFoePawn = "zk03_orbman";
inline constexpr int kMissionFoeCount = 10;
inline constexpr float kMissionFoeExperience = 30.0f;
inline constexpr const char* kMissionStageFile = "stage_sm01";
// The reach of an orb: a heroine whose body comes this close (metres) picks it up.
inline constexpr float kOrbReach = 3.0f;

// The pawn script of a drop orb: an event volume of kOrbReach around it that the controlled heroine's
// body touches (the collision category given, "YellowOrb" or "RedOrb") and that picks the orb up with
// "AddItem".
std::vector<std::uint8_t> OrbPawnScript(const char* category);

// Adds the above to the tree: the two orb scripts "orb00_yellow" and "orb01_red", the mission's foe kind
// and the first mission's stage file placing them (in place of the story chapter's field of zombies), and
// the level-up panel's texts (the statuses' names, its key help and messages).
void AddLevelContent(StageDataTree& tree);

// The statuses' names the level-up panel shows ("STATUSUP_ITEM").
inline constexpr const char* kStatusNames[] = {"Health", "Power", "Defence"};
// The points the mission's level-up panel puts on each status, in the order spent.
inline constexpr int kLevelUpSpent[] = {3, 1, 2};

// Input script rows (InputScript's text) that answer the level-up of a result, from the frame its
// message comes up: decide reads the message and opens the allocation; decide spends a point on the
// status under the cursor and right moves to the next, kLevelUpSpent points on each; with none left,
// decide asks whether to keep them, right moves from "no" to "yes" and decide answers. It takes
// kLevelUpFrames frames.
inline constexpr int kLevelUpFrames = 240;
std::string LevelUpScript(int from);

// A run after the first chapter's save: the mission road (ModeRoads.h) into the first mission, then from
// kMissionFightFrom the heroine fights its foes down, gathering their orbs; the cancel button skips the
// result's roll-ups, the level-up is answered from kMissionLevelUpAt (LevelUpScript), then the cancel
// button takes the way back to the menu, which saves.
inline constexpr const char* kMissionLevelRoad = "roads/mission-level.txt";
inline constexpr int kMissionFightFrom = 1540;
inline constexpr int kMissionFightRounds = 10;
inline constexpr int kMissionResultFrom = 2300;
inline constexpr int kMissionLevelUpAt = 2540;
inline constexpr int kMissionLevelRoadFrames = 3200;
std::string MissionLevelRoad();

// A run after the mission's save: through the notices and the title onto the main menu's equipment
// entry, into the preparation panel and its status page.
inline constexpr const char* kStatusRoad = "roads/status.txt";
inline constexpr int kStatusRoadFrames = 1240;
std::string StatusRoad();

} // namespace TestSupport
