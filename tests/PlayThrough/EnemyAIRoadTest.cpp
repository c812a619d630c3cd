// The warband, the mission select's sixth mission, played by pad alone after the first chapter's clear:
// the heroine holds out where she stands and slashes at whoever comes in front of her, and the road
// watches what the foes' AI makes them do: the caller's band lands round her, the rover roams, the coward
// flees once hurt, the pack closes in one member at a time, and the mission ends in the result.
#include "Game/Context/GameCom.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Stage/BarrierManager.h"
#include "Game/Stage/StageServices.h"
#include "Platform/D3D11/D3D11.h"
#include "SampleGame/EffectContent.h"
#include "SampleGame/EnemyAIContent.h"
#include "SampleGame/ModeRoads.h"
#include "SampleGame/SampleRoads.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Road;
using namespace TestSupport;

int centimetresBetween(const Xellib::Vector4& a, const Xellib::Vector4& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return static_cast<int>(std::lround(std::sqrt(dx * dx + dz * dz) * 100.0f));
}

// What the warband does, as figures: the band live at most and how far from her its members landed; the
// foes live at most; how far the rover got from where it stood and how near it came to her; the frame the
// coward was first hurt, its distance from her then and the farthest it got after; the frame each pack member
// first came within 3.5 m of her; whether the walker went round the wall's end and how near it came to its
// post; the frames the wall stood and those its effect was drawn; the frame the result came up. Read, never
// written.
Looker warbandFigures() {
    return [](const Look& look) {
        if (look.game == nullptr) {
            return;
        }
        std::map<std::string, int>& seen = *look.figures;
        const auto most = [&](const std::string& name, int value) {
            seen[name] = seen.count(name) != 0 ? std::max(seen[name], value) : value;
        };
        const auto once = [&](const std::string& name, int value) {
            if (seen.count(name) == 0) {
                seen[name] = value;
            }
        };
        if (look.sceneName == "result" && seen.count("in-mission") != 0) {
            once("result-at", look.frame);
        }
        const CGameCom& game = *look.game;
        if (look.sceneName != "stage" ||
            std::string(game.GetFlowScriptName().GetString()) != kEnemyAIScript) {
            return;
        }
        seen["in-mission"] = 1;
        const CEnemyManager* enemies = CEnemyManager::GetCurrent();
        if (enemies == nullptr || game.playerPawn == nullptr) {
            return;
        }
        const Xellib::Vector4 her = game.playerPawn->GetTrans();
        most("live", static_cast<int>(enemies->LivePawns(-1).size()));
        const std::vector<TPawn*> band = enemies->LivePawns(kWarbandBandIndex);
        most("band-live", static_cast<int>(band.size()));
        if (!band.empty() && seen.count("band-at") == 0) {
            seen["band-at"] = look.frame;
            for (TPawn* imp : band) {
                most("band-landed-cm", centimetresBetween(imp->GetTrans(), her));
            }
        }
        if (const EnemyRecord* rover = enemies->FindLive(kWarbandRover)) {
            const Xellib::Vector4 at = rover->pawn->GetTrans();
            once("rover-x", static_cast<int>(std::lround(at.x * 100.0f)));
            once("rover-z", static_cast<int>(std::lround(at.z * 100.0f)));
            const Xellib::Vector4 start{seen["rover-x"] * 0.01f, at.y, seen["rover-z"] * 0.01f, 1.0f};
            most("rover-moved-cm", centimetresBetween(at, start));
            const int apart = centimetresBetween(at, her);
            seen["rover-nearest-cm"] =
                seen.count("rover-nearest-cm") != 0 ? std::min(seen["rover-nearest-cm"], apart) : apart;
        }
        if (const EnemyRecord* coward = enemies->FindLive(kWarbandCoward)) {
            const int distance = centimetresBetween(coward->pawn->GetTrans(), her);
            if (coward->pawn->GetHpRate() < 1.0f) {
                once("coward-hurt-at", look.frame);
                once("coward-hurt-cm", distance);
                most("coward-fled-cm", distance);
            }
        }
        if (const CBarrierManager* barriers = GetBarrierManager();
            barriers != nullptr && barriers->Count() > 0 && look.device != nullptr) {
            seen["wall-frames"] += 1;
            const auto& draws = look.device->draws();
            seen["wall-shown-frames"] +=
                std::any_of(draws.begin(), draws.end(), [](const D3D11DrawRecord& draw) {
                    return ModelMarkerOf(draw) == static_cast<int>(kBarrierAbsMarker);
                });
        }
        if (const EnemyRecord* walker = enemies->FindLive(kWarbandWalker)) {
            const Xellib::Vector4 at = walker->pawn->GetTrans();
            most("walker-below-wall", at.x < kWarbandWallX + 1.0f && at.z < kWarbandWallFromZ ? 1 : 0);
            const int fromPost = centimetresBetween(at, {kWarbandPostX, at.y, kWarbandPostZ, 1.0f});
            seen["walker-post-cm"] =
                seen.count("walker-post-cm") != 0 ? std::min(seen["walker-post-cm"], fromPost) : fromPost;
        }
        for (std::size_t n = 0; n < kWarbandPack.size(); ++n) {
            const EnemyRecord* member = enemies->FindLive(kWarbandPack[n]);
            if (member != nullptr && centimetresBetween(member->pawn->GetTrans(), her) < 350) {
                once("pack-" + std::to_string(n) + "-near-at", look.frame);
            }
        }
    };
}

class EnemyAIRoad : public ::testing::Test {};

// From the first chapter's clear, the warband by pad: the band the caller calls lands round her, the rover
// leaves its place, the coward she slashes runs, the pack's second member closes in only once the first
// has had its turn, and holding out wins the mission.
TEST_F(EnemyAIRoad, TheWarbandsFoesCallRoamFleeAndTakeTurnsUntilSheHasHeldOut) {
    const std::string road = MissionRoadFile(kEnemyAIMission);
    const ClearedGameFolder folder;
    ASSERT_TRUE(folder.cleared);
    const RunReport run = playInProcess(folder.root, road.c_str(), 3400, {warbandFigures()});
    expectACleanRun(run);
    const auto figure = [&run](const std::string& name) {
        const auto it = run.figures.find(name);
        return it != run.figures.end() ? it->second : -1;
    };
    ASSERT_EQ(figure("in-mission"), 1) << run.raw;

    // The band: called once, landing round her.
    EXPECT_EQ(figure("band-live"), kWarbandBand) << run.raw;
    EXPECT_EQ(run.enemiesSeen, kWarbandPlaced + kWarbandBand);
    EXPECT_EQ(figure("live"), kWarbandPlaced + kWarbandBand);
    EXPECT_LE(figure("band-landed-cm"), static_cast<int>(kWarbandBandRadius * 100.0f) + 50);
    // The rover roams the field on its own: it never walks up to her.
    EXPECT_GE(figure("rover-moved-cm"), 150) << run.raw;
    EXPECT_LE(figure("rover-moved-cm"), 3000);
    EXPECT_GE(figure("rover-nearest-cm"), 200) << run.raw;
    // The coward, hurt by her slashes, gets well away from her.
    EXPECT_GE(figure("coward-hurt-at"), kWarbandSlashFrom) << run.raw;
    EXPECT_LE(figure("coward-hurt-at"), kWarbandSlashTo) << run.raw;
    EXPECT_GE(figure("coward-fled-cm"), figure("coward-hurt-cm") + 400) << run.raw;
    // The pack: one member closes in, the other only after its turn, give or take the two seconds a waiting
    // member may take to ask again and the difference of their walks in.
    const int first = figure("pack-0-near-at");
    const int second = figure("pack-1-near-at");
    ASSERT_GT(first, 0) << run.raw;
    ASSERT_GT(second, 0) << run.raw;
    EXPECT_GE(std::abs(second - first), (kWarbandPackTurnSeconds - 2) * 60) << run.raw;
    EXPECT_LE(std::abs(second - first), (kWarbandPackTurnSeconds + 2) * 60) << run.raw;
    // The walker gets round the wall's end and on to its post: its walk ends within a quarter metre of it
    // (half a metre allows for a shove by a passing foe).
    EXPECT_EQ(figure("walker-below-wall"), 1) << run.raw;
    EXPECT_LE(figure("walker-post-cm"), 50) << run.raw;
    // The wall shows its looping effect all the while it stands (its first particle may take a frame).
    EXPECT_GT(figure("wall-frames"), kWarbandHoldFrames / 2) << run.raw;
    EXPECT_GE(figure("wall-shown-frames"), figure("wall-frames") - 2) << run.raw;
    // Holding out wins.
    EXPECT_GT(figure("result-at"), 0) << run.raw;
}

} // namespace
