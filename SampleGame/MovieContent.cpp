#include "SampleGame/MovieContent.h"

#include "SampleGame/SampleRoads.h"
#include "SampleGame/StageDataTree.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

std::string PrologueRoad(int pushAt, const char* buttons) {
    std::vector<std::pair<int, std::string>> rows = {
        {870, "Pad_R_Down"},  {950, "Pad_R_Down"},  {1000, "Pad_L_Up"},    {1030, "Pad_L_Up"},
        {1060, "Pad_R_Down"}, {1150, "Pad_R1"},     {1170, "Pad_R1"},      {1190, "Pad_L_Down"},
        {1205, "Pad_L_Down"}, {1230, "Pad_R_Down"}, {1260, "Pad_L_Up"},    {1290, "Pad_R_Down"},
        {1330, "Pad_R_Down"}, {1370, "Pad_R_Down"}, {1420, "Pad_R_Right"}, {1470, "Pad_L_Down"},
        {1490, "Pad_L_Down"}, {1530, "Pad_R_Down"}, {1575, "Pad_L_Up"},    {1600, "Pad_R_Down"},
        {1630, "Pad_R_Down"}, {1650, "Pad_L_Left"}, {1670, "Pad_R_Down"},  {1700, "Pad_R_Down"},
        {1730, "Pad_R_Down"}, {pushAt, buttons}};
    std::sort(rows.begin(), rows.end(),
              [](const auto& one, const auto& other) { return one.first < other.first; });
    std::string script =
        "# A new story in the prologue's language: the options' text language first, then the\n"
        "# prologue, skipped by the shoulder buttons together.\n"
        "0 -\n" +
        RoadTaps("Pad_R_Down", 10, 830, 30);
    for (const auto& [frame, button] : rows) {
        script += RoadPush(button.c_str(), frame);
    }
    return script;
}

void AddMovieContent(StageDataTree& tree) {
    std::vector<BootDataTree::Movie>& movies = tree.boot.movies;
    BootDataTree::Movie prologue;
    prologue.name = kPrologueMovie;
    prologue.fileName = kPrologueFile;
    prologue.width = kMovieWidth;
    prologue.height = kMovieHeight;
    prologue.volume = 0.8f;
    prologue.frames = kPrologueFrames;
    movies.push_back(prologue);
    for (const char* name : {"StaffRoll", "EN_StaffRoll", "TW_StaffRoll", "CH_StaffRoll", "KO_StaffRoll"}) {
        BootDataTree::Movie roll = prologue;
        roll.name = name;
        roll.fileName = kStaffRollFile;
        roll.volume = 1.0f;
        roll.frames = kStaffRollFrames;
        movies.push_back(roll);
    }
    // The prologue's music outlasts its picture: the sound runs by the clock and the picture by frames, so
    // on a machine slower than the frame rate the music still plays until the movie's end or its skip
    // stops it.
    auto& sheets = tree.boot.cueSheets;
    const auto sheet =
        std::find_if(sheets.begin(), sheets.end(), [](const auto& s) { return s.first == "prologue"; });
    const CueSpec cue{"prologue", static_cast<double>(kPrologueFrames) / 60.0 * 10.0};
    if (sheet != sheets.end()) {
        sheet->second.push_back(cue);
    } else {
        sheets.push_back({"prologue", {cue}});
    }
}

} // namespace TestSupport
