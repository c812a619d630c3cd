// The survival run played by pad alone after the first chapter's clear: its waves come one after the
// other, each announced on the screen, and the last one ends in the result.
#include "Game/Context/GameCom.h"
#include "Platform/D3D11/D3D11.h"
#include "SampleGame/ModeRoads.h"
#include "SampleGame/StageDataTree.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Road;
using namespace TestSupport;

constexpr int kWaveRoadFrames = 5800;
// The HUD's information widget, which announces each wave.
constexpr int kInfoWidget = 37;

// In the stage: each run of frames the information widget is drawn (an announcement) with the frame it
// began, and the flow script of each wave as it changes. All read, never written.
Looker waveFigures() {
    struct State {
        bool shown = false;
        std::string script;
    };
    auto state = std::make_shared<State>();
    return [state](const Look& look) {
        if (look.game == nullptr || look.device == nullptr || look.sceneName != "stage") {
            return;
        }
        const std::string script = look.game->GetFlowScriptName().GetString();
        if (script != state->script) {
            state->script = script;
            look.note("script " + script);
        }
        bool shown = false;
        for (const D3D11DrawRecord& draw : look.device->draws()) {
            shown = shown || hudWidgetOf(draw) == kInfoWidget;
        }
        if (shown && !state->shown) {
            look.note("announced " + std::to_string(look.frame));
            (*look.figures)["announcements"] += 1;
        }
        state->shown = shown;
    };
}

// From a fresh game by pad alone: the first chapter cleared, then the survival run. Each of its three
// waves lasts its time, is announced on the HUD and runs its own script; after the third the run ends in
// its result.
TEST(WaveRoad, TheSurvivalRunsWavesFollowEachOtherIntoTheResult) {
    const ClearedGameFolder folder;
    ASSERT_TRUE(folder.cleared);
    const RunReport run = playInProcess(folder.root, kSurvivalRoad, kWaveRoadFrames, {waveFigures()});
    expectACleanRun(run);
    EXPECT_TRUE(notesInOrder(run, {"script sv01_lv00spt", "announced", "script sv02_lv00spt", "announced",
                                   "script sv03_lv00spt", "announced"}))
        << run.raw;
    EXPECT_EQ(run.figures.count("announcements") != 0 ? run.figures.at("announcements") : 0, 3) << run.raw;
    EXPECT_EQ(run.scenes, (std::vector<std::string>{"notice", "title", "menu", "stage", "result"}));
}

} // namespace
