#include "SampleGame/ModeRoads.h"

#include "SampleGame/EffectContent.h"
#include "SampleGame/EnemyAIContent.h"
#include "SampleGame/SampleRoads.h"

namespace TestSupport {

namespace {

constexpr const char* kDecide = "Pad_R_Down";

// Through the notices and the title to the main menu, whichever frame it comes up on.
std::string toTheMenu() {
    return "0 -\n" + RoadTaps("Pad_R_Up", 10, kModeRoadMenuFrom - 20, 30);
}

// Rows of pushes, each a button at a frame.
std::string pushes(const std::vector<std::pair<const char*, int>>& rows) {
    std::string text;
    for (const auto& [button, frame] : rows) {
        text += RoadPush(button, frame);
    }
    return text;
}

// In the character select, from the frame given: up onto the start button, decide, and yes.
std::string startFromTheSelect(int frame) {
    return pushes({{"Pad_L_Up", frame}, {kDecide, frame + 40}, {kDecide, frame + 100}});
}

} // namespace

std::string ChapterSelectRoad() {
    return "# After the first chapter's clear: the story's chapter select, the first chapter, the character\n"
           "# select's start.\n" +
           toTheMenu() +
           pushes(
               {{kDecide, 1020}, {"Pad_L_Down", 1080}, {kDecide, 1120}, {kDecide, 1180}, {kDecide, 1240}}) +
           startFromTheSelect(1320);
}

std::string SurvivalRoad() {
    return "# After the first chapter's clear: survival, its tutorial closed, the survival run, the "
           "character\n"
           "# select's start.\n" +
           toTheMenu() +
           pushes(
               {{"Pad_L_Down", 1020}, {kDecide, 1060}, {kDecide, 1120}, {kDecide, 1180}, {kDecide, 1240}}) +
           startFromTheSelect(1320);
}

std::string PracticeRoad() {
    return "# After the first chapter's clear: practice, its start button, the character select's start.\n" +
           toTheMenu() +
           pushes({{"Pad_L_Down", 1020},
                   {"Pad_L_Down", 1040},
                   {"Pad_L_Down", 1060},
                   {kDecide, 1100},
                   {"Pad_L_Up", 1180},
                   {kDecide, 1220}}) +
           startFromTheSelect(1300);
}

std::string MissionRoad() {
    return "# After the first chapter's clear: the survival select's first mission, the character select's\n"
           "# start.\n" +
           toTheMenu() +
           pushes({{"Pad_L_Down", 1020},
                   {kDecide, 1060},
                   {kDecide, 1120},
                   {"Pad_L_Right", 1180},
                   {kDecide, 1220},
                   {kDecide, 1280}}) +
           startFromTheSelect(1360);
}

std::string MissionListRoad(int rights) {
    std::vector<std::pair<const char*, int>> rows = {{"Pad_L_Down", 1020}, {kDecide, 1060}, {kDecide, 1120}};
    for (int n = 0; n < rights; ++n) {
        rows.emplace_back("Pad_L_Right", 1180 + 20 * n);
    }
    rows.insert(rows.end(), {{kDecide, 1360}, {kDecide, 1420}});
    return "# After the first chapter's clear: the mission list's entry " + std::to_string(rights) +
           " (0 is the survival run), its question's yes, the character select's start.\n" + toTheMenu() +
           pushes(rows) + startFromTheSelect(1500);
}

std::string EquipRoad() {
    std::vector<std::pair<const char*, int>> rows = {
        {kDecide, 1020}, {"Pad_L_Down", 1080}, {kDecide, 1120}, {kDecide, 1180}, {kDecide, 1240}};
    // Costume, main weapon, sub weapon: onto the panel, its list, down to the second entry (the sub
    // weapon's list has one), decide.
    int frame = 1320;
    for (const bool second : {true, true, false}) {
        rows.insert(rows.end(), {{"Pad_L_Down", frame}, {kDecide, frame + 40}});
        if (second) {
            rows.emplace_back("Pad_L_Down", frame + 80);
        }
        rows.emplace_back(kDecide, frame + 120);
        frame += 180;
    }
    // From the sub weapon's panel up to the heroine's.
    for (int up = 0; up < 3; ++up) {
        rows.emplace_back("Pad_L_Up", frame + 20 * up);
    }
    return "# After the first chapter's clear: the story's chapter select, the first chapter; in the "
           "character\n# select the heroine's second costume and weapons, then the start.\n" +
           toTheMenu() + pushes(rows) + startFromTheSelect(frame + 60);
}

std::string RelayRoad() {
    return MissionListRoad(kRelayListEntry);
}

std::string MissionRoadFile(int mission) {
    return "roads/mission-" + std::to_string(mission) + ".txt";
}

std::vector<std::pair<std::string, std::string>> ModeRoads() {
    return {{kChapterSelectRoad, ChapterSelectRoad()},
            {kEquipRoad, EquipRoad()},
            {kSurvivalRoad, SurvivalRoad()},
            {kPracticeRoad, PracticeRoad()},
            {kMissionRoad, MissionRoad()},
            {kRelayRoad, RelayRoad()},
            {MissionRoadFile(6), MissionListRoad(kRelayListEntry + 1) + EnemyAIRoadSteps()},
            {MissionRoadFile(7), MissionListRoad(kRelayListEntry + 2)},
            {MissionRoadFile(8), MissionListRoad(kRelayListEntry + 3) + EffectRoadSteps()},
            {MissionRoadFile(9), MissionListRoad(kRelayListEntry + 4)}};
}

} // namespace TestSupport
