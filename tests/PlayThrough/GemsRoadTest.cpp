// The rapid and magic gems a player buys and uses, played by pad alone after the first chapter's clear:
// both are used from the pause's item page in the next chapter, and the rapid gem makes the heroine run
// faster.
#include "Game/Context/GameCom.h"
#include "Game/Pawn/Pawn.h"
#include "Menu/PauseUiCtrl.h"
#include "SampleGame/ShopContent.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace Road;
using namespace TestSupport;

// In the next chapter's stage: the item page's cell under the cursor and the gems' counts at each change;
// the heroine's farthest step in one frame (millimetres) while the stick is held before the rapid gem and
// after it. All read, never written.
Looker gemFigures() {
    struct State {
        bool placed = false;
        Xellib::Vector4 at{};
        int rapid = -1;
        int magic = -1;
        std::string page;
    };
    auto state = std::make_shared<State>();
    return [state](const Look& look) {
        if (look.game == nullptr || look.sceneName != "stage" || look.game->playerPawn == nullptr) {
            return;
        }
        CGameCom& game = *look.game;
        std::map<std::string, int>& seen = *look.figures;
        const int rapid = game.GetItemNum(kSampleRapidGem);
        const int magic = game.GetItemNum(kSampleMagicGem);
        if (rapid != state->rapid || magic != state->magic) {
            state->rapid = rapid;
            state->magic = magic;
            look.note("gems " + std::to_string(rapid) + " " + std::to_string(magic));
        }
        if (const CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance();
            pause != nullptr && pause->itemPage.state == CItemPage::kActive) {
            const std::string line = "item page " + std::string(pause->itemPage.itemName.data());
            if (line != state->page) {
                state->page = line;
                look.note(line);
            }
        }
        const Xellib::Vector4 at = look.game->playerPawn->GetTrans();
        if (state->placed) {
            const int step =
                static_cast<int>(std::lround(std::hypot(at.x - state->at.x, at.z - state->at.z) * 1000.0));
            const auto within = [&look](int from) {
                return look.frame > from && look.frame <= from + kGemsRunFrames;
            };
            if (within(kGemsRunBefore)) {
                seen["step-before-mm"] = std::max(seen["step-before-mm"], step);
            } else if (within(kGemsRunAfter)) {
                seen["step-after-mm"] = std::max(seen["step-after-mm"], step);
            }
        }
        state->placed = true;
        state->at = at;
    };
}

// From a fresh game by pad alone: the first chapter cleared, a rapid gem and a magic gem bought, and in the
// next chapter the magic gem used from the item page (down onto it), then the rapid gem (right twice). A
// second player plays the same without using the rapid gem: before it the two run alike, after it the
// rapid gem's run covers more ground each frame.
TEST(GemsRoad, BothGemsAreUsedFromThePauseAndTheRapidGemSpeedsHerRun) {
    const ClearedGameFolder gems;
    const ClearedGameFolder plain;
    ASSERT_TRUE(gems.cleared && plain.cleared);
    const pid_t gemsRun = startRun(gems.root, kGemsRoad, kGemsRoadFrames, {gemFigures()});
    const pid_t plainRun = startRun(plain.root, kGemsPlainRoad, kGemsRoadFrames, {gemFigures()});
    const RunReport run = finishRun(gemsRun, gems.root);
    const RunReport control = finishRun(plainRun, plain.root);
    expectACleanRun(run);
    expectACleanRun(control);
    const auto figure = [](const RunReport& report, const std::string& name) {
        const auto it = report.figures.find(name);
        return it != report.figures.end() ? it->second : -1;
    };
    EXPECT_TRUE(
        notesInOrder(run, {"gems 1 1", "item page Magic Gem", "gems 1 0", "item page Rapid Gem", "gems 0 0"}))
        << run.raw;
    EXPECT_TRUE(notesInOrder(control, {"gems 1 1", "gems 1 0", "item page Cure Gem"})) << control.raw;
    EXPECT_GT(figure(run, "step-before-mm"), 0) << run.raw;
    EXPECT_EQ(figure(run, "step-before-mm"), figure(control, "step-before-mm"));
    EXPECT_GT(figure(run, "step-after-mm"), figure(control, "step-after-mm") * 11 / 10)
        << run.raw << control.raw;
}

} // namespace
