#pragma once
// The experience of the sample game: the orbs a felled zombie drops where it stood, which the heroine
// gathers by touching them while she fights, so a cleared chapter's result raises her level and opens the
// level-up allocation.

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

class StageDataTree;

// What one zombie's orb is worth in a story chapter at the easy and normal difficulties (the hit that
// fells it scales it by 1); a mission's orbs are worth nothing, its result pays in money alone. The thirty
// zombies of the first chapter make 300: from level 1 to level 3 on the sample level table (100 a level), so
// six status points.
inline constexpr float kZombieExperience = 10.0f;
// The reach of an orb: a heroine whose body comes this close (metres) picks it up.
inline constexpr float kOrbReach = 3.0f;

// The pawn script of a drop orb: an event volume of kOrbReach around it that the controlled heroine's
// body touches (the collision category given, "YellowOrb" or "RedOrb") and that picks the orb up with
// "AddItem".
std::vector<std::uint8_t> OrbPawnScript(const char* category);

// Adds the above to the tree: the zombies' experience, the two orb scripts "orb00_yellow" and
// "orb01_red", and the level-up panel's texts (the statuses' names, its key help and messages).
void AddLevelContent(StageDataTree& tree);

// The statuses' names the level-up panel shows ("STATUSUP_ITEM").
inline constexpr const char* kStatusNames[] = {"Health", "Power", "Defence"};
// The points the first chapter's level-up panel puts on each status, in the order spent.
inline constexpr int kLevelUpSpent[] = {3, 1, 2};

// Input script rows (InputScript's text) that answer the level-up of a result, from the frame its
// message comes up: decide reads the message and opens the allocation; decide spends a point on the
// status under the cursor and right moves to the next, kLevelUpSpent points on each; with none left,
// decide asks whether to keep them, right moves from "no" to "yes" and decide answers. It takes
// kLevelUpFrames frames.
inline constexpr int kLevelUpFrames = 240;
std::string LevelUpScript(int from);

// A run after the first chapter's save: through the notices and the title onto the main menu's
// equipment entry, into the preparation panel and its status page.
inline constexpr const char* kStatusRoad = "roads/status.txt";
inline constexpr int kStatusRoadFrames = 1240;
std::string StatusRoad();

} // namespace TestSupport
