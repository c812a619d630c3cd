#include "SampleGame/SampleRoads.h"

#include "SampleGame/CharacterContent.h"
#include "SampleGame/CombatContent.h"
#include "SampleGame/ExtrasRoad.h"
#include "SampleGame/LevelContent.h"
#include "SampleGame/ModeRoads.h"
#include "SampleGame/MovesRoad.h"
#include "SampleGame/MovieContent.h"
#include "SampleGame/PawnContent.h"
#include "SampleGame/PresentationContent.h"
#include "SampleGame/SampleStageTree.h"
#include "SampleGame/ShopContent.h"

#include <fstream>
#include <stdexcept>
#include <utility>

namespace TestSupport {

// Presses of a button: down for two frames every `every` frames from `from` until `to`.
std::string RoadTaps(const char* button, int from, int to, int every) {
    std::string text;
    for (int frame = from; frame < to; frame += every) {
        text += std::to_string(frame) + " " + button + "\n" + std::to_string(frame + 2) + " -\n";
    }
    return text;
}

// One push of a button for two frames at the frame.
std::string RoadPush(const char* button, int frame) {
    return std::to_string(frame) + " " + button + "\n" + std::to_string(frame + 2) + " -\n";
}

std::string FirstChapterRoad() {
    return "# The first chapter by pad alone: through the title and the menu into a new game, the opening\n"
           "# cutscene skipped, the thirty zombies felled, the result saved, then quit from the menu.\n"
           "0 -\n" +
           RoadTaps("Pad_R_Down", 10, kRoadSkipCutsceneAt, 30) +
           SampleCutsceneSkipScript(kRoadSkipCutsceneAt) +
           SampleFightScript(kRoadFightRounds, kRoadFightFrom) +
           RoadTaps("Pad_R_Right", kRoadResultFrom, kRoadResultTo, 20) + RoadPush("Pad_L_Up", kRoadQuitAt) +
           RoadPush("Pad_R_Down", kRoadQuitAt + 40);
}

std::string FirstChapterThenMissionRoad(int rights, int gap, int decideAt) {
    constexpr const char* kDecide = "Pad_R_Down";
    constexpr int kFrom = kRoadQuitAt;
    std::string text = FirstChapterRoad();
    text = text.substr(0, text.find(std::to_string(kRoadQuitAt) + " "));
    text += RoadPush("Pad_L_Down", kFrom) + RoadPush(kDecide, kFrom + 40) + RoadPush(kDecide, kFrom + 100);
    for (int n = 0; n < rights; ++n) {
        text += RoadPush("Pad_L_Right", kFrom + 160 + gap * n);
    }
    const int decide = kFrom + decideAt;
    return text + RoadPush(kDecide, decide) + RoadPush(kDecide, decide + 60) +
           RoadPush("Pad_L_Up", decide + 140) + RoadPush(kDecide, decide + 180) +
           RoadPush(kDecide, decide + 240);
}

std::string NextChapterRoad() {
    // There the chapter's cutscene plays to its end; once she has control, Start opens the pause.
    constexpr int kPauseAt = 1300;
    return "# After the first chapter's save: the story's continue starts the next chapter, where Start\n"
           "# opens the pause.\n"
           "0 -\n" +
           RoadTaps("Pad_R_Down", 10, kRoadReloadTapsTo, 30) + RoadPush("Pad_Start", kPauseAt);
}

std::vector<std::pair<std::string, std::string>> SampleRoads() {
    std::vector<std::pair<std::string, std::string>> roads = {{kFirstChapterRoad, FirstChapterRoad()},
                                                              {kNextChapterRoad, NextChapterRoad()},
                                                              {kShopRoad, ShopRoad()},
                                                              {kShopAfterRestartRoad, ShopAfterRestartRoad()},
                                                              {kExtrasRoad, ExtrasRoad()},
                                                              {kGalleryOpenRoad, GalleryOpenRoad()},
                                                              {kGalleryPagesRoad, GalleryPagesRoad()},
                                                              {kGalleryScrollRoad, GalleryScrollRoad()},
                                                              {kCombatRoadFile, CombatRoad()},
                                                              {kMissionLevelRoad, MissionLevelRoad()},
                                                              {kStatusRoad, StatusRoad()}};
    // The game modes the first chapter's clear opens.
    for (auto& road : ModeRoads()) {
        roads.push_back(std::move(road));
    }
    roads.emplace_back(kPawnMissionRoad, PawnMissionRoad());
    roads.emplace_back(kPresentationRoad, PresentationMissionRoad());
    roads.emplace_back(kCharacterRoad, CharacterRoad());
    roads.emplace_back(kBuffsRoad, BuffsRoad());
    roads.emplace_back(kBuffsAfterRestartRoad, BuffsAfterRestartRoad());
    roads.emplace_back(kGemsRoad, GemsRoad());
    roads.emplace_back(kGemsPlainRoad, GemsPlainRoad());
    roads.emplace_back(kMovesRoad, MovesRoad());
    roads.emplace_back(kJustAvoidRoad, JustAvoidRoad());
    roads.emplace_back(kPrologueRoad, PrologueRoad());
    return roads;
}

void WriteSampleGame(const std::filesystem::path& folder) {
    SampleStageTree().write(folder);
    for (const auto& [path, text] : SampleRoads()) {
        const std::filesystem::path file = folder / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out << text;
        if (!out) {
            throw std::runtime_error("cannot write " + file.string());
        }
    }
}

} // namespace TestSupport
