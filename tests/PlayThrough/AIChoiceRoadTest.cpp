// The third chapter's jumpers choose by the heroine's height, played by pad alone: they leap to their
// point, and once level with her they walk up to her; when she jumps above them, they leap again.
#include "tests/PlayThrough/BodyLookers.h"
#include "tests/PlayThrough/RoadHarness.h"
#include "tests/PlayThrough/ThirdChapterRoad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Road;
using namespace TestSupport;

// The first three chapters by pad alone up to the third's play, where she stands; the jump button at
// jumpAt (none when 0).
std::string choiceScript(int jumpAt) {
    return ThirdChapterScript() + (jumpAt > 0 ? RoadPush("Pad_R_Down", jumpAt) : std::string());
}

constexpr int kJumpAt = 4000;
constexpr int kLimit = 4120;

// The jumpers and the heroine as the device drew them in the third chapter, as figures: the frames from
// ten to fifty after the jump button's frame on which no jumper was drawn moved (by 5 mm or more), the
// nearest a jumper was drawn to her (centimetres) forty frames after it and at the end, and the highest she
// was drawn after it.
Looker choiceFigures() {
    struct State {
        std::vector<DrawnBody> last;
    };
    auto state = std::make_shared<State>();
    return [state](const Look& look) {
        if (look.device == nullptr || look.sceneName != "stage" || look.frame < kJumpAt) {
            return;
        }
        const std::optional<DrawnBody> her = drawnHeroine(look.device);
        const std::vector<DrawnBody> jumpers = drawnBodies(look.device, 1.7f);
        if (!her || jumpers.empty()) {
            return;
        }
        std::map<std::string, int>& seen = *look.figures;
        seen["her-top-cm"] = std::max(seen["her-top-cm"], static_cast<int>(std::lround(her->y * 100)));
        const auto same = [](const DrawnBody& one, const DrawnBody& other) {
            return std::hypot(one.x - other.x, one.z - other.z) < 0.005f;
        };
        const bool held = jumpers.size() == state->last.size() &&
                          std::equal(jumpers.begin(), jumpers.end(), state->last.begin(), same);
        if (look.frame > kJumpAt + 10 && look.frame <= kJumpAt + 50) {
            seen["held-frames"] += held ? 1 : 0;
        }
        state->last = jumpers;
        int nearest = 1 << 30;
        for (const DrawnBody& body : jumpers) {
            nearest = std::min(
                nearest, static_cast<int>(std::lround(std::hypot(body.x - her->x, body.z - her->z) * 100)));
        }
        if (look.frame == kJumpAt + 40) {
            look.figure("apart-at-pause", nearest);
        }
        look.figure("apart-at-end", nearest);
    };
}

// From a fresh game by pad alone, the third chapter: the jumpers go to their point, then walk up to her
// where she stands. When she jumps she is no longer level with them: they stop closing in and leap where
// they stand, drawn still while their jump lasts; level with her again, they walk up to her. A second
// player who does not jump sees them close in without a stop, nearer to her by then.
TEST(AIChoiceRoad, TheJumpersLeapAgainWhenSheJumpsAboveThemAndCloseInOnceLevel) {
    GameFolder jumps;
    GameFolder stands;
    std::ofstream(jumps.root / "roads/choice.txt") << choiceScript(kJumpAt);
    std::ofstream(stands.root / "roads/choice.txt") << choiceScript(0);
    const pid_t jumpRun = startRun(jumps.root, "roads/choice.txt", kLimit, {choiceFigures()});
    const pid_t standRun = startRun(stands.root, "roads/choice.txt", kLimit, {choiceFigures()});
    const RunReport run = finishRun(jumpRun, jumps.root);
    const RunReport control = finishRun(standRun, stands.root);
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_TRUE(endedInOrder(control)) << tail(control.log);
    const auto figure = [](const RunReport& report, const std::string& name) {
        const auto it = report.figures.find(name);
        return it != report.figures.end() ? it->second : -1;
    };
    EXPECT_GT(figure(run, "her-top-cm"), 50) << run.raw;
    EXPECT_LT(figure(control, "her-top-cm"), 5) << control.raw;
    EXPECT_GE(figure(run, "held-frames"), 25) << run.raw;
    EXPECT_LT(figure(control, "held-frames"), figure(run, "held-frames") / 2) << control.raw;
    EXPECT_GT(figure(run, "apart-at-pause"), figure(control, "apart-at-pause") + 50)
        << run.raw << control.raw;
    EXPECT_LT(figure(run, "apart-at-end"), figure(run, "apart-at-pause") - 100) << run.raw;
}

} // namespace
