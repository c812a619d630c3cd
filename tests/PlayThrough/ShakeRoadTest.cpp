// The survival select's eighth mission played by pad alone after the first chapter's clear: each slash of
// the wisp throws its burst, which shakes the view and the heroine's pad.
#include "Game/Context/GameCom.h"
#include "Platform/Input/Testing.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "SampleGame/EffectContent.h"
#include "SampleGame/ModeRoads.h"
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

constexpr int kShakeRoadFrames = 2200;
// A jolt of the view: the eye's move this frame differs from its move the frame before by more than this
// (metres); the camera's own easing never comes near it.
constexpr float kJolt = 0.05f;

// What the player feels and sees in the mission: the motor speeds the pad was last sent (the XInput
// stand-in), the longest run of frames they turn and how many runs; the frames the view jolts and the
// largest jolt in millimetres. All read, never written.
Looker shakeFigures() {
    struct State {
        int motorRun = 0;
        int joltRun = 0;
        bool haveEye = false;
        Xellib::Vector4 eye{};
        Xellib::Vector4 move{};
    };
    auto state = std::make_shared<State>();
    return [state](const Look& look) {
        if (look.game == nullptr || look.sceneName != "stage" ||
            std::string(look.game->GetFlowScriptName().GetString()) != kEffectScript) {
            return;
        }
        std::map<std::string, int>& seen = *look.figures;
        const XINPUT_VIBRATION motors = Platform::Input::Testing::xinputVibration(0);
        const int speed = std::max<int>(motors.wLeftMotorSpeed, motors.wRightMotorSpeed);
        seen["motor-most"] = std::max(seen["motor-most"], speed);
        seen["motor-left-right-differ"] += motors.wLeftMotorSpeed != motors.wRightMotorSpeed ? 1 : 0;
        if (speed > 0 && state->motorRun == 0) {
            seen["motor-runs"] += 1;
        }
        state->motorRun = speed > 0 ? state->motorRun + 1 : 0;
        seen["motor-longest-run"] = std::max(seen["motor-longest-run"], state->motorRun);

        XelEngine::ComponentManager* manager = XelEngine::findComponentManager();
        const Xellib::Camera* camera = manager != nullptr ? manager->getLayerCamera(1) : nullptr;
        if (camera == nullptr) {
            return;
        }
        const Xellib::Vector4 eye = camera->getEyePosition();
        const Xellib::Vector4 move{eye.x - state->eye.x, eye.y - state->eye.y, eye.z - state->eye.z, 0.0f};
        if (state->haveEye) {
            const float jolt = std::sqrt((move.x - state->move.x) * (move.x - state->move.x) +
                                         (move.y - state->move.y) * (move.y - state->move.y) +
                                         (move.z - state->move.z) * (move.z - state->move.z));
            seen["jolt-most-mm"] =
                std::max(seen["jolt-most-mm"], static_cast<int>(std::lround(jolt * 1000.0f)));
            seen["jolt-frames"] += jolt > kJolt ? 1 : 0;
        }
        state->haveEye = true;
        state->eye = eye;
        state->move = move;
    };
}

// From a fresh game by pad alone: the first chapter cleared and saved, then the survival select's eighth
// mission. Every burst turns both motors of the pad at its power for its frames, then stops them, and
// jolts the view; between bursts the pad is still.
TEST(ShakeRoad, TheWispsBurstShakesTheViewAndThePad) {
    const ClearedGameFolder folder;
    ASSERT_TRUE(folder.cleared);
    const RunReport run = playInProcess(folder.root, MissionRoadFile(kEffectMission).c_str(),
                                        kShakeRoadFrames, {shakeFigures()});
    expectACleanRun(run);
    const auto figure = [&run](const std::string& name) {
        const auto it = run.figures.find(name);
        return it != run.figures.end() ? it->second : -1;
    };
    EXPECT_EQ(figure("motor-most"), static_cast<int>(kPadShakePower * 65535.0f)) << run.raw;
    EXPECT_EQ(figure("motor-left-right-differ"), 0);
    EXPECT_GE(figure("motor-runs"), 2) << "each burst, and still between them";
    EXPECT_EQ(figure("motor-longest-run"), static_cast<int>(kPadShakeFrames));
    // The stage's first frames place the camera with a jump or two; the bursts jolt it far more often.
    EXPECT_GE(figure("jolt-frames"), 2 * static_cast<int>(kCameraShakeFrames)) << run.raw;
}

} // namespace
