// One damaged file at a time, played by the sample game's first road through the program's own WinMain:
// whatever the damage, the run never crashes or hangs, says what it refused, leaves no save worse than
// before and brings the player back to a screen that plays on by input.
#include "Game/Save/SaveDataManager.h"
#include "SampleGame/SampleRoads.h"
#include "SampleGame/SampleStageTree.h"
#include "SampleGame/StageDataTree.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Road;
using TestSupport::kFirstChapterRoad;

// The result scene reads a variable the damaged declarations lack: it is taken out, the player is back in
// the main menu with one line saying so, and the road's own quit from the menu ends the run in order.
// Nothing the result would have saved is written over the save the new game made.
TEST(DamageRoad, AResultSceneTakenOutGoesBackToTheMenuAndTheRoadQuitsFromIt) {
    GameFolder folder;
    TestSupport::StageDataTree damaged = TestSupport::SampleStageTree();
    damaged.boot.undeclared = {"ExcLv3OpenLevel"};
    damaged.write(folder.root);
    const RunReport run = playInProcess(folder.root, kFirstChapterRoad, TestSupport::kRoadQuitAt + 300);
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_NE(run.log.find("task TResultScene taken out"), std::string::npos) << tail(run.log);
    EXPECT_NE(run.log.find("scene controller: the scene was taken out; back to the menu"), std::string::npos)
        << tail(run.log);
    EXPECT_EQ(run.scenes, (std::vector<std::string>{"notice", "title", "menu", "stage", "result", "menu"}));
    EXPECT_LT(run.frames, TestSupport::kRoadQuitAt + 300) << "the menu's quit ended the run, not the limit";
    std::vector<std::uint8_t> save = run.save;
    EXPECT_TRUE(TSaveDataManager::CheckSaveImage(save.data(), save.size()));
}

} // namespace
