// The heroine's moves played by pad alone in the first chapter: the dash button's step and dash, the jump
// button's jump, and the big parkour jump the floor's marked strip gives a dash over it, each read off her
// body as the device drew it.
#include "SampleGame/MovesRoad.h"
#include "SampleGame/StageFighters.h"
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

int centi(float value) {
    return static_cast<int>(std::lround(value * 100.0f));
}

// Her drawn body through the road, as figures: the farthest she was drawn moved in one frame
// (millimetres) while she runs and between two frames drawn in the dash's lean; the frames her chest was
// drawn leaning to her side (a step), forward as deep as the dash, back as in the jump and as in the
// parkour jump; the highest she was drawn in each jump's lean (centimetres) and where (z, centimetres)
// she was first drawn in the parkour jump's lean.
Looker drawnMoves() {
    struct State {
        std::optional<DrawnBody> last;
    };
    auto state = std::make_shared<State>();
    return [state](const Look& look) {
        if (look.device == nullptr || look.sceneName != "stage") {
            return;
        }
        const std::optional<DrawnBody> body = drawnHeroine(look.device);
        if (!body) {
            return;
        }
        std::map<std::string, int>& seen = *look.figures;
        const auto most = [&seen](const std::string& name, int value) {
            seen[name] = seen.count(name) != 0 ? std::max(seen[name], value) : value;
        };
        const auto near = [](float lean, float wanted) { return std::fabs(lean - wanted) < 0.05f; };
        const bool dashing = near(body->forwardLean, kHeroineDashLean);
        const bool leaping = near(body->forwardLean, kHeroineLeapLean);
        const bool vaulting = near(body->forwardLean, kHeroineVaultLean);
        if (state->last) {
            const int step = static_cast<int>(
                std::lround(std::hypot(body->x - state->last->x, body->z - state->last->z) * 1000.0f));
            if (look.frame > kMovesRunFrom + 20 && look.frame <= kMovesDashFrom) {
                most("run-step-mm", step);
            } else if (dashing && near(state->last->forwardLean, kHeroineDashLean)) {
                most("dash-step-mm", step);
            }
        }
        state->last = body;
        seen["step-lean-frames"] += near(body->sideLean, kHeroineStepLean) ? 1 : 0;
        seen["dash-lean-frames"] += dashing ? 1 : 0;
        seen["leap-lean-frames"] += leaping ? 1 : 0;
        seen["vault-lean-frames"] += vaulting ? 1 : 0;
        if (leaping) {
            most("leap-top-cm", centi(body->y));
        }
        if (vaulting) {
            most("vault-top-cm", centi(body->y));
            if (seen.count("vault-from-z-cm") == 0) {
                look.figure("vault-from-z-cm", centi(body->z));
            }
        }
    };
}

// From a fresh game by pad alone, in the first chapter's stage: she runs; with the dash button held as
// well she steps (her chest drawn leaning to her side), then dashes on, leaning forward and covering more
// ground each frame than the run. Her dash takes her onto the floor's marked strip, which gives her the
// big parkour jump where it lies: she is drawn in its lean from over the strip, high off the floor. The
// jump button lifts her off the floor in her jump's lean, less high than the parkour jump.
TEST(MovesRoad, SheStepsDashesVaultsFromTheParkourStripAndJumps) {
    const GameFolder folder;
    const RunReport run = playInProcess(folder.root, kMovesRoad, kMovesRoadFrames, {drawnMoves()});
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_EQ(undeclaredNames(run.log), std::vector<std::string>{});
    EXPECT_EQ(unexpectedRefusals(run.log), std::vector<std::string>{});
    const auto figure = [&run](const std::string& name) {
        const auto it = run.figures.find(name);
        return it != run.figures.end() ? it->second : -1;
    };
    ASSERT_GT(figure("run-step-mm"), 0) << run.raw;
    EXPECT_GE(figure("step-lean-frames"), kHeroineStepFrames / 2) << run.raw;
    EXPECT_GT(figure("dash-lean-frames"), 30) << run.raw;
    EXPECT_GT(figure("dash-step-mm"), figure("run-step-mm") * 12 / 10) << run.raw;
    EXPECT_GE(figure("vault-lean-frames"), 20) << run.raw;
    EXPECT_GE(figure("vault-from-z-cm"), centi(kParkourStripFrom)) << run.raw;
    EXPECT_LE(figure("vault-from-z-cm"), centi(kParkourStripTo) + 100) << run.raw;
    EXPECT_GE(figure("leap-lean-frames"), 15) << run.raw;
    EXPECT_GT(figure("leap-top-cm"), 50) << run.raw;
    EXPECT_GT(figure("vault-top-cm"), figure("leap-top-cm") * 3 / 2) << run.raw;
}

} // namespace
