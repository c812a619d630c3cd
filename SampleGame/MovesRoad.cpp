#include "SampleGame/MovesRoad.h"

#include "SampleGame/CombatContent.h"
#include "SampleGame/SampleStageTree.h"
#include "SampleGame/StageDataTree.h"

#include "SampleGame/SampleRoads.h"
#include <algorithm>
#include <sstream>
#include <utility>
#include <vector>

namespace TestSupport {

void AddMovesContent(StageDataTree& tree) {
    for (auto& [sheet, cues] : tree.boot.cueSheets) {
        if (sheet == "system") {
            cues.push_back({"cam_whoosh_1", 0.5});
            cues.push_back({"cam_whoosh_2", 0.5});
        }
    }
}

std::string MovesRoad() {
    const auto row = [](int frame, const char* held) { return std::to_string(frame) + " " + held + "\n"; };
    return "# The first chapter's stage: a run to her right, then a dash on the dash button (a step first) "
           "onto\n"
           "# the floor's parkour strip, and a jump.\n"
           "0 -\n" +
           RoadTaps("Pad_R_Down", 10, kRoadSkipCutsceneAt, 30) +
           SampleCutsceneSkipScript(kRoadSkipCutsceneAt) + row(kMovesRunFrom, "- 1.00 0.00") +
           row(kMovesDashFrom, "Pad_R2 1.00 0.00") + row(kMovesStopAt, "-") +
           RoadPush("Pad_R_Down", kMovesJumpAt);
}

} // namespace TestSupport

namespace TestSupport {

std::string JustAvoidRoad() {
    // The duel's rows by frame, with the pushes put in among them.
    std::vector<std::pair<int, std::string>> rows;
    std::istringstream duel(CombatRoad());
    for (std::string line; std::getline(duel, line);) {
        if (!line.empty() && line.front() != '#') {
            rows.emplace_back(std::stoi(line), line);
        }
    }
    for (int frame = kJustAvoidFrom; frame <= kJustAvoidTo; frame += kJustAvoidEvery) {
        rows.emplace_back(frame, std::to_string(frame) + " Pad_R2");
        rows.emplace_back(frame + 2, std::to_string(frame + 2) + " -");
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& one, const auto& other) { return one.first < other.first; });
    std::string text =
        "# The duel, with the dash button pushed while the duelists slash her: her steps catch a slash.\n";
    for (const auto& [frame, line] : rows) {
        text += line + "\n";
    }
    return text;
}

} // namespace TestSupport
