// The duel mission played by pad alone after the first chapter's clear: the heroine's cool finish closes
// the camera in on her finishing blow and slows the world while it holds.
#include "Common/NameHashConstants.h"
#include "Game/Context/GameCom.h"
#include "Game/Pawn/Pawn.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "SampleGame/CombatContent.h"
#include "SampleGame/StageFighters.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace Road;
using namespace TestSupport;

// The finish is over well before the duelists' calm ends.
constexpr int kZoomRoadFrames = kCombatAnswerFrom;

int milli(float value) {
    return static_cast<int>(std::lround(value * 1000.0f));
}

// The lens the world is drawn with (milliradians): where it rests before the finish, the narrowest it
// gets, the frames it differs from its rest and where it is at the end; the frames the finishing move
// is on screen. All read, never written.
Looker zoomFigures() {
    struct State {
        bool rested = false;
        float rest = 0.0f;
    };
    auto state = std::make_shared<State>();
    return [state](const Look& look) {
        if (look.game == nullptr || look.sceneName != "stage" ||
            std::string(look.game->GetFlowScriptName().GetString()) != kCombatScript) {
            return;
        }
        XelEngine::ComponentManager* manager = XelEngine::findComponentManager();
        const Xellib::Camera* camera = manager != nullptr ? manager->getLayerCamera(1) : nullptr;
        if (camera == nullptr) {
            return;
        }
        std::map<std::string, int>& seen = *look.figures;
        const float fov = camera->getFov();
        if (!state->rested) {
            state->rested = true;
            state->rest = fov;
            seen["fov-rest-mrad"] = milli(fov);
            seen["fov-least-mrad"] = milli(fov);
        }
        seen["fov-least-mrad"] = std::min(seen["fov-least-mrad"], milli(fov));
        seen["fov-moved-frames"] += fov != state->rest ? 1 : 0;
        seen["fov-last-mrad"] = milli(fov);
        seen["fov-back-exactly"] = fov == state->rest ? 1 : 0;
        if (look.game->playerPawn != nullptr) {
            const char* action = nullptr;
            look.game->playerPawn->Send(NameHashConstants::GetActionName, &action);
            if (action != nullptr && std::string(action) == "Finish") {
                seen["finishing-frames"] += 1;
                if (fov != state->rest) {
                    seen["finishing-zoomed-frames"] += 1;
                }
            }
        }
    };
}

// From a fresh game by pad alone: the first chapter cleared, then the duel's road up to its finish. The
// finish narrows the lens to its close-up and brings it back exactly where it rested; while it holds the
// world runs at half speed, so the forty frames of the finishing move stay on screen the longer.
TEST(ZoomRoad, TheCoolFinishClosesTheCameraInAndSlowsTheWorld) {
    const ClearedGameFolder folder;
    ASSERT_TRUE(folder.cleared);
    const RunReport run = playInProcess(folder.root, kCombatRoadFile, kZoomRoadFrames, {zoomFigures()});
    expectACleanRun(run);
    const auto figure = [&run](const std::string& name) {
        const auto it = run.figures.find(name);
        return it != run.figures.end() ? it->second : -1;
    };
    ASSERT_GT(figure("finishing-frames"), 0) << run.raw;
    EXPECT_EQ(figure("fov-least-mrad"), milli(kFinishZoomFov)) << run.raw;
    EXPECT_GE(figure("fov-moved-frames"), kFinishZoomIn + kFinishZoomHold) << run.raw;
    EXPECT_EQ(figure("fov-moved-frames"), figure("finishing-zoomed-frames")) << "only while she finishes";
    EXPECT_EQ(figure("fov-back-exactly"), 1) << run.raw;
    // Forty frames of her finish at full speed; the hold at half speed adds half its frames.
    EXPECT_GE(figure("finishing-frames"), 40 + kFinishZoomHold / 2 - 2) << run.raw;
}

} // namespace
