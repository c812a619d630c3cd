// The first chapter played by pad alone with the heroine's Strike, which cuts a zombie in two: the hit
// that completes the cut whooshes and widens her lens to the camera's own close-up while the world slows.
#include "SampleGame/SampleRoads.h"
#include "SampleGame/SampleStageTree.h"
#include "tests/PlayThrough/CloseUpLooker.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace Road;
using namespace TestSupport;

// The new game and its cutscene skipped as the first chapter's road does; from kStrikeFrom, every
// kStrikeEvery frames, she turns where she stands and strikes, as the zombies close in round her.
constexpr int kStrikeFrom = 1400;
constexpr int kStrikeEvery = 40;
constexpr int kStrikeTo = 1800;
constexpr int kCutLimit = 1900;

std::string cutScript() {
    std::string script = "# The first chapter's zombies struck with the Strike as they close in.\n0 -\n" +
                         RoadTaps("Pad_R_Down", 10, kRoadSkipCutsceneAt, 30) +
                         SampleCutsceneSkipScript(kRoadSkipCutsceneAt);
    // Round by round she turns towards one of eight directions (two frames of the stick) and strikes.
    static const float kDirections[8][2] = {{0, -1}, {0.7f, -0.7f}, {1, 0},  {0.7f, 0.7f},
                                            {0, 1},  {-0.7f, 0.7f}, {-1, 0}, {-0.7f, -0.7f}};
    char row[96];
    for (int frame = kStrikeFrom, round = 0; frame < kStrikeTo; frame += kStrikeEvery, ++round) {
        const float* d = kDirections[round % 8];
        std::snprintf(row, sizeof row, "%d - %.2f %.2f\n%d -\n", frame, d[0], d[1], frame + 2);
        script += row + RoadPush("Pad_R_Up", frame + 6);
    }
    return script;
}

// From a fresh game by pad alone: her Strike lands on a zombie and cuts it in two. The sound stand-in
// starts the completed break's whoosh, the lens she is drawn with widens to the camera's close-up on the
// frames after it and holds there for the close-up's hold in slowed world time, then comes back to rest.
TEST(CutRoad, AStrikeThatCutsAZombieInTwoWhooshesAndZoomsInSlowMotion) {
    GameFolder folder;
    std::ofstream(folder.root / "roads/cut.txt") << cutScript();
    const RunReport run =
        playInProcess(folder.root, "roads/cut.txt", kCutLimit, {closeUpFigures(kStrikeFrom, "cam_whoosh_1")});
    expectACleanRun(run);
    expectTheCloseUp(run);
    // The whoosh comes with a strike's hit (its frames 4 to 12, the strike pushed 6 frames into its round).
    const auto whoosh = run.figures.find("whoosh-at");
    ASSERT_NE(whoosh, run.figures.end());
    const int intoRound = (whoosh->second - kStrikeFrom) % kStrikeEvery;
    EXPECT_GE(intoRound, 6 + 4) << run.raw;
    EXPECT_LE(intoRound, 6 + 12 + 2) << run.raw;
    EXPECT_GT(run.enemiesDead, 0) << run.raw;
}

} // namespace
