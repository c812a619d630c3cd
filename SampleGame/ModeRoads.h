#pragma once
// Roads through the game modes that the first chapter's clear opens, each played in the folder of a run
// that has cleared it (roads/first-chapter.txt first). Every road begins the same way: the triangle
// button tapped through the notices and the title until frame 1000 (the main menu takes no triangle, so a
// slow boot that reaches the menu late still finds it waiting), then the pad walks the menu from frame
// 1020, with every screen's loads landing on their frame.

#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// The main menu's story entry, the story menu's chapter select, the first chapter and its question's
// yes; in the character select the cursor goes up onto the start button, and its question's yes starts
// the chapter (the stage begins near frame 1450).
inline constexpr const char* kChapterSelectRoad = "roads/chapter-select.txt";
// The main menu's survival entry: the tutorial the first visit shows is closed, the survival run (the
// list's first entry) and its question's yes, then the character select's start (the stage near 1450).
inline constexpr const char* kSurvivalRoad = "roads/survival.txt";
// The main menu's practice entry: the practice page's start button, then the character select's start
// (the arena near 1430).
inline constexpr const char* kPracticeRoad = "roads/practice.txt";
// The survival entry's first mission and its question's yes, then the character select's start (the
// stage near 1490).
inline constexpr const char* kMissionRoad = "roads/mission.txt";
// The survival entry, the mission list's cursor right to an entry (0 is the survival run; from 1180, one
// push each 20 frames), its question's yes (1420), then the character select's start (its yes at 1600;
// the stage has begun by 1700).
std::string MissionListRoad(int rights);
// The relay (mission 5) is the list's entry 4: the survival run and missions 1, 3 and 4 come before it.
inline constexpr int kRelayListEntry = 4;
inline constexpr const char* kRelayRoad = "roads/relay.txt";
// The missions after the relay (6 to 9), each the next entry: "roads/mission-6.txt" and so on (mission 6's
// goes on with the heroine's slashes, EnemyAIContent.h).
std::string MissionRoadFile(int mission);
inline constexpr int kModeRoadMenuFrom = 1020;
// The chapter select's road with the first heroine's equipment changed in the character select: the
// cursor down onto her costume, whose list's second entry is chosen, then her main weapon's second and
// her sub weapon's only one (from 1320, a panel each 180 frames: onto it, its list, down, decide);
// then up onto the start button (1920) and its question's yes (2020; the stage begins near 2150).
inline constexpr const char* kEquipRoad = "roads/equip.txt";
std::string EquipRoad();

std::string ChapterSelectRoad();
std::string SurvivalRoad();
std::string PracticeRoad();
std::string MissionRoad();
std::string RelayRoad();

// The road files by path under the game folder, and their texts.
std::vector<std::pair<std::string, std::string>> ModeRoads();

} // namespace TestSupport
