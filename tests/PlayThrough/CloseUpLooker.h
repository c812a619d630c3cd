#pragma once
// The camera's own close-up as a player meets it: the whoosh the sound stand-in starts and the lens the
// heroine's body is drawn with, for the roads whose close-up request carries no record of its own (a just
// avoid, a completed break).

#include "tests/PlayThrough/BodyLookers.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace Road {

// The camera's own close-up: its lens and its hold in seconds of world time at a tenth of the speed.
inline constexpr float kDefaultZoomFov = 1.38f;
inline constexpr float kDefaultZoomHold = 1.0f / 30.0f;
inline constexpr float kDefaultZoomSlow = 0.1f;

inline int milli(float value) {
    return static_cast<int>(std::lround(value * 1000.0f));
}

// From the frame on in the stage, as figures: the first frame the sound stand-in started the cue
// ("whoosh-at"); the lens her body was drawn with (milliradians) at rest, at its widest, the first frame it
// left its rest, the frames it was drawn at the close-up's lens and whether it was last drawn at rest.
inline Looker closeUpFigures(int from, std::string cue) {
    struct State {
        bool rested = false;
        int rest = 0;
    };
    auto state = std::make_shared<State>();
    return [state, from, cue](const Look& look) {
        if (look.device == nullptr || look.sceneName != "stage" || look.frame < from) {
            return;
        }
        std::map<std::string, int>& seen = *look.figures;
        if (std::find(look.sounds.begin(), look.sounds.end(), cue) != look.sounds.end() &&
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

// The run's close-up: the whoosh started, the lens widened to the close-up's on the frames after it and
// held there for its hold in slowed world time (ten times its length on screen), then back at rest.
inline void expectTheCloseUp(const RunReport& run) {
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

} // namespace Road
