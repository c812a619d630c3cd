// The duel mission played by pad alone after the first chapter's clear: the heroine's cool finish carries
// the stunned duelist on her hold joint (her body's root), turned to face her, while she finishes it and
// puts it down after, as the device drew it.
#include "Common/NameHashConstants.h"
#include "Game/Character/CharacterComponent.h"
#include "Game/Context/GameCom.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Presentation/CharacterModelComponent.h"
#include "Platform/D3D11/D3D11.h"
#include "SampleGame/CombatContent.h"
#include "SampleGame/StageFighters.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Road;
using namespace TestSupport;

// The finish is over well before the duelists' calm ends.
constexpr int kCoolFinishRoadFrames = kCombatAnswerFrom;

struct Place {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A drawn body: where and which way it faces (its world matrix's z axis, flattened).
struct Body {
    Place at;
    Place facing;
};

float facingDot(const Place& a, const Place& b) {
    const float la = std::sqrt(a.x * a.x + a.z * a.z);
    const float lb = std::sqrt(b.x * b.x + b.z * b.z);
    return la > 0.0f && lb > 0.0f ? (a.x * b.x + a.z * b.z) / (la * lb) : 0.0f;
}

float apart(const Place& a, const Place& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Where the device drew each duelist's body: the translation of the model's world matrix ("Local", slot 0
// registers 4-7, rows acting on column vectors).
std::vector<Body> drawnDuelists(const Look& look) {
    std::vector<Body> places;
    for (const D3D11DrawRecord& draw : look.device->draws()) {
        const D3D11DrawRecord::Contents& slot0 = draw.vsConstants[0];
        if (ModelMarkerOf(draw) != static_cast<int>(kDuelistMarker) || slot0 == nullptr ||
            slot0->size() < 32 * sizeof(float)) {
            continue;
        }
        float local[16];
        std::memcpy(local, slot0->data() + 16 * sizeof(float), sizeof local);
        places.push_back({{local[3], local[7], local[11]}, {local[2], local[6], local[10]}});
    }
    return places;
}

// The heroine's hold joint in the world, as her model holds it now; false without her.
bool holdJoint(CGameCom& game, Body& out) {
    if (game.playerPawn == nullptr) {
        return false;
    }
    CCharacterComponent* character = nullptr;
    game.playerPawn->Send(CHashWrap("GetCharacterComponent"), &character);
    if (character == nullptr || character->modelComponent == nullptr) {
        return false;
    }
    Xellib::Matrix44 joint;
    character->modelComponent->getJointMatrix(joint, "ido");
    out = {{joint.m[0][3], joint.m[1][3], joint.m[2][3]}, {joint.m[0][2], joint.m[1][2], joint.m[2][2]}};
    return true;
}

// Frame by frame in the duel: whether she plays her finishing move, and whether a duelist was drawn at
// her hold joint (as it was this frame or the one before: the draw shows the update before it), and whether
// it faced her there. All read, never written.
Looker bindFigures() {
    struct State {
        Body lastHold;
        bool hadHold = false;
    };
    auto state = std::make_shared<State>();
    return [state](const Look& look) {
        if (look.game == nullptr || look.device == nullptr || look.sceneName != "stage" ||
            std::string(look.game->GetFlowScriptName().GetString()) != kCombatScript) {
            return;
        }
        std::map<std::string, int>& seen = *look.figures;
        Body hold;
        if (!holdJoint(*look.game, hold)) {
            return;
        }
        const char* action = nullptr;
        look.game->playerPawn->Send(NameHashConstants::GetActionName, &action);
        const bool finishing = action != nullptr && std::string(action) == "Finish";
        seen["finishing-frames"] += finishing ? 1 : 0;
        bool held = false;
        bool facing = false;
        for (const Body& duelist : drawnDuelists(look)) {
            for (const Body* at : {&hold, state->hadHold ? &state->lastHold : nullptr}) {
                if (at != nullptr && apart(duelist.at, at->at) < 0.05f) {
                    held = true;
                    facing = facing || facingDot(duelist.facing, at->facing) < -0.99f;
                }
            }
            seen["duelist-drawn-frames"] += 1;
        }
        state->lastHold = hold;
        state->hadHold = true;
        seen["held-frames"] += held ? 1 : 0;
        seen["held-while-finishing"] += held && finishing ? 1 : 0;
        seen["facing-frames"] += facing ? 1 : 0;
        if (held && seen.count("held-first") == 0) {
            seen["held-first"] = look.frame;
        }
        if (held) {
            seen["held-last"] = look.frame;
        }
    };
}

// From a fresh game by pad alone: the first chapter cleared, then the duel's road up to its finish. Her
// finishing move carries the stunned duelist on her hold joint, turned round to face her; it is drawn
// there only while she finishes, and it is let go after.
TEST(CoolFinishRoad, TheFinishCarriesTheDuelistOnHerHoldJointAndPutsItDown) {
    const ClearedGameFolder folder;
    ASSERT_TRUE(folder.cleared);
    const RunReport run = playInProcess(folder.root, kCombatRoadFile, kCoolFinishRoadFrames, {bindFigures()});
    expectACleanRun(run);
    const auto figure = [&run](const std::string& name) {
        const auto it = run.figures.find(name);
        return it != run.figures.end() ? it->second : -1;
    };
    ASSERT_GT(figure("finishing-frames"), 0) << run.raw;
    ASSERT_GT(figure("duelist-drawn-frames"), 0) << run.raw;
    EXPECT_GE(figure("held-frames"), 20) << run.raw;
    // Held only while she finishes: the bind is made as her move's order is posted, a frame before she
    // plays it, and the draw shows the frame before its look.
    EXPECT_GE(figure("held-while-finishing"), figure("held-frames") - 4) << run.raw;
    // Turned round to face her from the frame after it is first carried.
    EXPECT_GE(figure("facing-frames"), figure("held-frames") - 1) << run.raw;
    EXPECT_LT(figure("held-last"), kCoolFinishRoadFrames - 10) << "put down after the finish\n" << run.raw;
}

} // namespace
