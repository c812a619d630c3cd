// The survival select's eighth mission played by pad alone after the first chapter's clear: the wisp
// walks up to the heroine and slashes her, each slash trailing its looping effect and throwing its burst;
// the right stick turns the camera round her at the speed the options pick.
#include "Game/Context/GameCom.h"
#include "Platform/D3D11/D3D11.h"
#include "Runtime/Private/Effect/FxShader.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "SampleGame/EffectContent.h"
#include "SampleGame/ModeRoads.h"
#include "SampleGame/OptionContent.h"
#include "SampleGame/SampleRoads.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "tests/PlayThrough/RoadHarness.h"
#include "tests/support/EffectDraws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Road;
using namespace TestSupport;

constexpr int kMissionFrames = 2400;
// Frames the camera takes to come to rest after the stick's release (it moves a fifth of the way a frame).
constexpr int kCameraSettles = 40;

// An effect draw by its look on the device: the fixed shader it used and its topology.
std::string shapeOf(const D3D11DrawRecord& draw) {
    for (std::int32_t i = 0; i < Fx::fxShaderDx11::kFixedCount; ++i) {
        const Fx::ShaderPair pair = Fx::fxShaderDx11::fixedEntry(i);
        if (usesShader(draw, pair.code, pair.variant)) {
            return "fixed" + std::to_string(i) +
                   (draw.topology == D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP ? " strip" : " list");
        }
    }
    return "listed";
}

// The draw's own picture starts with this texel: the texture in the slot its shape takes its picture from
// (the scene-colour quads take their second texture first); the colour-only shapes ("fixed0") take none,
// whatever a draw before left bound.
bool ownPictureIs(const D3D11DrawRecord& draw, const std::array<std::uint8_t, 4>& texel) {
    const std::string shape = shapeOf(draw);
    if (shape.rfind("fixed0 ", 0) == 0) {
        return false;
    }
    const std::size_t slot = shape.rfind("fixed9 ", 0) == 0 ? 1 : 0;
    D3D11DrawRecord own = draw;
    own.state.ps.resources.fill(nullptr);
    own.state.ps.resources[slot] = draw.state.ps.resources[slot];
    return samplesTexel(own, texel);
}

// What the mission shows: each effect-draw shape, the first time it is drawn (a note); the frames the
// effect model was drawn, its runs (a run is the trail of one slash: it starts and it ends), its longest
// run and the most times it was drawn in one frame (one draw a particle of its emitter). All read, never
// written.
Looker effectFigures() {
    auto shapes = std::make_shared<std::set<std::string>>();
    auto run = std::make_shared<int>(0);
    return [shapes, run](const Look& look) {
        if (look.game == nullptr || look.device == nullptr || look.sceneName != "stage" ||
            std::string(look.game->GetFlowScriptName().GetString()) != kEffectScript) {
            return;
        }
        std::map<std::string, int>& seen = *look.figures;
        int models = 0;
        for (const D3D11DrawRecord& draw : look.device->draws()) {
            models += ModelMarkerOf(draw) == static_cast<int>(kEffectModelMarker) ? 1 : 0;
            if (isEffectDraw(draw) && shapes->insert(shapeOf(draw)).second) {
                look.note("shape " + shapeOf(draw));
            }
            if (isEffectDraw(draw) && samplesTexel(draw, kWispTexel)) {
                seen["wisp-texture-draws"] += 1;
            }
            // The burst's kinds by their own pictures, with the shape each was drawn in.
            for (const int kind : kBurstKinds) {
                if (isEffectDraw(draw) && ownPictureIs(draw, BurstTexel(kind)) &&
                    shapes->insert("kind " + std::to_string(kind) + " " + shapeOf(draw)).second) {
                    look.note("kind " + std::to_string(kind) + " " + shapeOf(draw));
                }
            }
        }
        seen["model-frames"] += models > 0 ? 1 : 0;
        seen["model-most"] = std::max(seen["model-most"], models);
        if (models > 0 && *run == 0) {
            seen["model-runs"] += 1;
        }
        *run = models > 0 ? *run + 1 : 0;
        seen["model-longest-run"] = std::max(seen["model-longest-run"], *run);
    };
}

// Where the player looks: the angle (milliradians) the camera's view turned round the vertical, in the
// sense of its yaw, summed frame by frame: from the frame before the right stick is pushed right until the
// frame it is pushed left ("camera-turn"), and from there until the camera has settled ("camera-back").
// All read, never written.
Looker cameraTurn() {
    auto last = std::make_shared<float>(0.0f);
    auto turned = std::make_shared<double>(0.0);
    return [last, turned](const Look& look) {
        constexpr int kSettled = kCameraBackFrom + kCameraTurnTo - kCameraTurnFrom + kCameraSettles;
        XelEngine::ComponentManager* manager = XelEngine::findComponentManager();
        // The game camera the world is drawn with.
        const Xellib::Camera* camera = manager != nullptr ? manager->getLayerCamera(1) : nullptr;
        if (look.sceneName != "stage" || camera == nullptr || look.frame < kCameraTurnFrom - 1 ||
            look.frame > kSettled) {
            return;
        }
        const Xellib::Vector4 eye = camera->getEyePosition();
        const Xellib::Vector4 target = camera->getTarget();
        const float heading = std::atan2(target.x - eye.x, target.z - eye.z);
        if (look.frame >= kCameraTurnFrom) {
            *turned += std::remainder(static_cast<double>(heading) - *last, 2.0 * std::numbers::pi);
            look.figure(look.frame <= kCameraBackFrom ? "camera-turn-mrad" : "camera-back-mrad",
                        static_cast<int>(std::lround(*turned * 1000.0)));
        }
        if (look.frame == kCameraBackFrom) {
            *turned = 0.0;
        }
        *last = heading;
    };
}

// From a fresh game by pad alone: the first chapter cleared and saved, then on the main menu the survival
// select's eighth mission and the character select's start. The wisp slashes the heroine again and again:
// each slash draws its trail (the effect model among its quads), which ends with the swing, and its burst
// of every other shape.
TEST(EffectRoad, TheWispsSlashesTrailALoopThatEndsAndThrowABurstOfEveryShape) {
    const ClearedGameFolder folder;
    ASSERT_TRUE(folder.cleared);
    const RunReport run = playInProcess(folder.root, MissionRoadFile(kEffectMission).c_str(), kMissionFrames,
                                        {effectFigures(), cameraTurn()});
    expectACleanRun(run);
    EXPECT_EQ(run.log.find("effect models of \"game_common\""), std::string::npos) << tail(run.log);

    const auto figure = [&run](const std::string& name) {
        const auto it = run.figures.find(name);
        return it != run.figures.end() ? it->second : -1;
    };
    const auto noted = [&run](const std::string& note) {
        return std::find(run.notes.begin(), run.notes.end(), note) != run.notes.end();
    };
    // The shapes by the fixed shader and topology their kinds draw with: the quads, facing quads and
    // stretched quads; rings and spirals as strips; flat quads, beams and shards (and the shards' skirt
    // strips); the ribbons' strips and the flat quads' glow; the switched sprites; the shaded sprites
    // with a second texture; the scene-colour sprites; the scene-colour quads; the effect model.
    for (const char* shape :
         {"fixed1 list", "fixed1 strip", "fixed0 list", "fixed0 strip", "fixed4 strip", "fixed4 list",
          "fixed6 list", "fixed7 list", "fixed8 list", "fixed9 list", "fixed10 list"}) {
        EXPECT_TRUE(noted(std::string("shape ") + shape)) << shape << "\n" << run.raw;
    }
    // The burst's textured kinds, each told by its own picture, in the shapes their kinds draw: the kinds
    // that share a shader and topology differ on the screen by what they sample. The stretched quads (kind
    // 5) draw only particles with a size and a velocity.
    std::vector<std::string> kinds;
    for (const std::string& note : run.notes) {
        if (note.rfind("kind ", 0) == 0) {
            kinds.push_back(note);
        }
    }
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"kind 1 fixed6 list", "kind 10 fixed4 list", "kind 11 fixed1 strip",
                                        "kind 12 fixed8 list", "kind 14 fixed9 list", "kind 16 fixed1 list",
                                        "kind 18 fixed4 strip", "kind 19 fixed4 strip", "kind 2 fixed7 list",
                                        "kind 5 fixed1 list", "kind 6 fixed1 strip", "kind 7 fixed1 strip"}))
        << run.raw;
    EXPECT_GE(figure("model-runs"), 2) << run.raw;
    EXPECT_LE(figure("model-longest-run"), kTrailTo - kTrailFrom + 20) << "the trail ends with the swing";
    EXPECT_GE(figure("model-most"), 2) << "the model's emitter holds several particles at once";
    EXPECT_GT(figure("wisp-texture-draws"), 0) << "the effects sample the picture of their pack";
    // Full right, then as long full left, at the fresh game's speed level: the yaw speed (negative: the
    // left-right reverse is off) times 2.5 radians a second.
    const double turn =
        -static_cast<double>(kCameraSpeeds[2]) * 2.5 * (kCameraTurnTo - kCameraTurnFrom) / 60.0 * 1000.0;
    EXPECT_NEAR(figure("camera-turn-mrad"), turn, 30.0) << run.raw;
    EXPECT_NEAR(figure("camera-back-mrad"), -turn, 30.0) << run.raw;
}

} // namespace
