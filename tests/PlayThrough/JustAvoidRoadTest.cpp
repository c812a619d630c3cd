// The duel played by pad alone after the first chapter's clear, with the heroine stepping while the
// duelists slash her: a step that catches a slash is a just avoid, which whooshes, widens the lens to the
// camera's own close-up and slows the world while it holds.
#include "SampleGame/MovesRoad.h"
#include "tests/PlayThrough/BodyLookers.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace Road;
using namespace TestSupport;

// The camera's own close-up (the request a just avoid sends carries none): its lens and its hold in
// seconds of world time at a tenth of the speed.
constexpr float kDefaultZoomFov = 1.38f;
constexpr float kDefaultZoomHold = 1.0f / 30.0f;
constexpr float kDefaultZoomSlow = 0.1f;

int milli(float value) {
    return static_cast<int>(std::lround(value * 1000.0f));
}

// From the first push on, as figures: the first frame the sound stand-in started the just avoid's whoosh;
// the lens her body was drawn with (milliradians) at rest, at its widest, the first frame it left its
// rest, the frames it was drawn at the close-up's lens and whether it was last drawn at rest again.
Looker justAvoidFigures() {
    struct State {
        bool rested = false;
        int rest = 0;
    };
    auto state = std::make_shared<State>();
    return [state](const Look& look) {
        if (look.device == nullptr || look.sceneName != "stage" || look.frame < kJustAvoidFrom) {
            return;
        }
        std::map<std::string, int>& seen = *look.figures;
        if (std::find(look.sounds.begin(), look.sounds.end(), "cam_whoosh_2") != look.sounds.end() &&
            seen.count("whoosh-at") == 0) {
            look.figure("whoosh-at", look.frame);
        }
        const std::optional<DrawnBody> body = drawnHeroine(look.device);
        if (!body) {
            return;
        }
        const int fov = milli(body->fov);
        if (!state->rested) {
            state->rested = true;
            state->rest = fov;
            look.figure("fov-rest-mrad", fov);
        }
        seen["fov-widest-mrad"] = std::max(seen["fov-widest-mrad"], fov);
        if (fov != state->rest && seen.count("fov-moved-at") == 0) {
            look.figure("fov-moved-at", look.frame);
        }
        seen["fov-held-frames"] += std::abs(fov - milli(kDefaultZoomFov)) <= 1 ? 1 : 0;
        look.figure("fov-at-rest", fov == state->rest ? 1 : 0);
    };
}

// From a fresh game by pad alone: the first chapter cleared, then the duel's road, its finish and the
// duelists closing in to slash her; meanwhile the dash button, pushed again and again, steps her. A step
// catches a slash: the whoosh plays, the lens she is drawn with widens to the close-up's on the frames
// after it, and holds there for the close-up's hold in slowed world time, ten times its length on screen,
// then comes back to its rest.
TEST(JustAvoidRoad, AStepThatCatchesASlashWhooshesAndZoomsInSlowMotion) {
    const ClearedGameFolder folder;
    ASSERT_TRUE(folder.cleared);
    const RunReport run =
        playInProcess(folder.root, kJustAvoidRoad, kJustAvoidTo + 160, {justAvoidFigures()});
    expectACleanRun(run);
    const auto figure = [&run](const std::string& name) {
        const auto it = run.figures.find(name);
        return it != run.figures.end() ? it->second : -1;
    };
    ASSERT_GT(figure("whoosh-at"), 0) << run.raw;
    EXPECT_EQ(figure("fov-widest-mrad"), milli(kDefaultZoomFov)) << run.raw;
    EXPECT_GE(figure("fov-moved-at"), figure("whoosh-at")) << run.raw;
    EXPECT_LE(figure("fov-moved-at"), figure("whoosh-at") + 2) << run.raw;
    // The hold is two frames of world time; at a tenth of the speed it stands about twenty on screen.
    const int hold = static_cast<int>(std::lround(kDefaultZoomHold * 60.0f / kDefaultZoomSlow));
    EXPECT_GE(figure("fov-held-frames"), hold - 3) << run.raw;
    EXPECT_EQ(figure("fov-at-rest"), 1) << run.raw;
}

} // namespace
