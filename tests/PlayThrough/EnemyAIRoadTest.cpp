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
#include "tests/PlayThrough/BodyLookers.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Road;
using namespace TestSupport;

int centimetresBetween(const DrawnBody& a, const DrawnBody& b) {
    return static_cast<int>(std::lround(std::hypot(a.x - b.x, a.z - b.z) * 100.0f));
}

// The foes of one kind as drawn in the frame: each place once (a body drawn again in the same place, as
// in a shadow pass, is the same foe).
std::vector<DrawnBody> drawnFoes(ID3D11DeviceContext* device, float height,
                                 float marker = FighterSpec{}.bodyMarker) {
    std::vector<DrawnBody> foes;
    for (const D3D11DrawRecord& draw : device->draws()) {
        if (!isBodyDraw(draw, height, marker)) {
            continue;
        }
        const DrawnBody body = drawnBodyOf(draw);
        if (std::none_of(foes.begin(), foes.end(),
                         [&](const DrawnBody& had) { return centimetresBetween(had, body) < 1; })) {
            foes.push_back(body);
        }
    }
    return foes;
}

// Foes of one kind told apart from frame to frame: each drawn body is the one drawn nearest it the frame
// before (within a metre), or a new one; numbered in the order first drawn.
class FoeTracks {
public:
    // The number of each body.
    std::vector<int> follow(const std::vector<DrawnBody>& bodies) {
        std::vector<std::pair<int, DrawnBody>> now;
        std::vector<int> numbers;
        for (const DrawnBody& body : bodies) {
            int number = -1;
            int best = 100;
            for (const auto& [had, at] : _last) {
                if (centimetresBetween(at, body) <= best) {
                    best = centimetresBetween(at, body);
                    number = had;
                }
            }
            number = number >= 0 ? number : _next++;
            now.emplace_back(number, body);
            numbers.push_back(number);
        }
        _last = std::move(now);
        return numbers;
    }

private:
    std::vector<std::pair<int, DrawnBody>> _last;
    int _next = 0;
};

// What the warband does, as figures, every place where the device drew it: the band live at most, the
// most of its imps drawn as it landed and how far from her they were drawn; the foes live at most; the frame
// the coward was first hurt, its distance from her then and the farthest it got after; the frame each pack
// member first came within 3.5 m of her; whether the walker went round the wall's end and how near it came
// to its post; the frames the wall stood and those its effect was drawn; the frame the result came up. The
// counts, the coward's hurt and the rover's way (off the screen) are the game's. Read, never written.
Looker warbandFigures() {
    auto pack = std::make_shared<FoeTracks>();
    return [pack](const Look& look) {
        if (look.game == nullptr) {
            return;
        }
        std::map<std::string, int>& seen = *look.figures;
        const auto most = [&](const std::string& name, int value) {
            seen[name] = seen.count(name) != 0 ? std::max(seen[name], value) : value;
        };
        const auto least = [&](const std::string& name, int value) {
            seen[name] = seen.count(name) != 0 ? std::min(seen[name], value) : value;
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
        if (look.sceneName != "stage" || look.device == nullptr ||
            std::string(game.GetFlowScriptName().GetString()) != kEnemyAIScript) {
            return;
        }
        seen["in-mission"] = 1;
        const CEnemyManager* enemies = CEnemyManager::GetCurrent();
        const std::optional<DrawnBody> her = drawnHeroine(look.device);
        if (enemies == nullptr || game.playerPawn == nullptr || !her) {
            return;
        }
        most("live", static_cast<int>(enemies->LivePawns(-1).size()));
        const std::vector<TPawn*> band = enemies->LivePawns(kWarbandBandIndex);
        most("band-live", static_cast<int>(band.size()));
        // The band as drawn as it lands: over the frames the device takes to draw the called imps, the most
        // imps drawn at once and how far from her the nearest of them stand.
        if (!band.empty()) {
            once("band-at", look.frame);
        }
        if (seen.count("band-at") != 0 && look.frame <= seen["band-at"] + 10) {
            std::vector<int> distances;
            for (const DrawnBody& imp : drawnFoes(look.device, kWarbandImpHeight)) {
                distances.push_back(centimetresBetween(imp, *her));
            }
            std::sort(distances.begin(), distances.end());
            if (static_cast<int>(distances.size()) >
                (seen.count("band-drawn") != 0 ? seen["band-drawn"] : 0)) {
                seen["band-drawn"] = static_cast<int>(distances.size());
                seen["band-landed-cm"] = distances[std::min<std::size_t>(distances.size(), kWarbandBand) - 1];
            }
        }
        // The rover as the game holds it: it roams off to her left, where the camera behind her never looks.
        if (const EnemyRecord* rover = enemies->FindLive(kWarbandRover)) {
            const Xellib::Vector4 at = rover->pawn->GetTrans();
            const Xellib::Vector4 mine = game.playerPawn->GetTrans();
            once("rover-x", static_cast<int>(std::lround(at.x * 100.0f)));
            once("rover-z", static_cast<int>(std::lround(at.z * 100.0f)));
            DrawnBody now;
            now.x = at.x;
            now.z = at.z;
            DrawnBody start;
            start.x = static_cast<float>(seen["rover-x"]) * 0.01f;
            start.z = static_cast<float>(seen["rover-z"]) * 0.01f;
            DrawnBody heroine;
            heroine.x = mine.x;
            heroine.z = mine.z;
            most("rover-moved-cm", centimetresBetween(now, start));
            least("rover-nearest-cm", centimetresBetween(now, heroine));
        }
        if (const EnemyRecord* coward = enemies->FindLive(kWarbandCoward);
            coward != nullptr && coward->pawn->GetHpRate() < 1.0f) {
            for (const DrawnBody& drawn : drawnFoes(look.device, kWarbandCowardHeight)) {
                const int distance = centimetresBetween(drawn, *her);
                once("coward-hurt-at", look.frame);
                once("coward-hurt-cm", distance);
                most("coward-fled-cm", distance);
            }
        }
        if (const CBarrierManager* barriers = GetBarrierManager();
            barriers != nullptr && barriers->Count() > 0) {
            seen["wall-frames"] += 1;
            const auto& draws = look.device->draws();
            seen["wall-shown-frames"] +=
                std::any_of(draws.begin(), draws.end(), [](const D3D11DrawRecord& draw) {
                    return ModelMarkerOf(draw) == static_cast<int>(kBarrierAbsMarker);
                });
        }
        for (const DrawnBody& walker : drawnFoes(look.device, kWarbandWalkerHeight, kWarbandWalkerMarker)) {
            most("walker-below-wall",
                 walker.x < kWarbandWallX + 1.0f && walker.z < kWarbandWallFromZ ? 1 : 0);
            DrawnBody post;
            post.x = kWarbandPostX;
            post.z = kWarbandPostZ;
            least("walker-post-cm", centimetresBetween(walker, post));
        }
        const std::vector<DrawnBody> members = drawnFoes(look.device, kWarbandPackHeight);
        const std::vector<int> numbers = pack->follow(members);
        for (std::size_t n = 0; n < members.size(); ++n) {
            if (centimetresBetween(members[n], *her) < 350) {
                once("pack-" + std::to_string(numbers[n]) + "-near-at", look.frame);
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
    EXPECT_GE(figure("band-drawn"), kWarbandBand) << "the band was not drawn as it landed\n" << run.raw;
    EXPECT_LE(figure("band-landed-cm"), static_cast<int>(kWarbandBandRadius * 100.0f) + 50);
    // The rover roams the field on its own: it never walks up to her.
    EXPECT_GE(figure("rover-moved-cm"), 150) << run.raw;
    EXPECT_LE(figure("rover-moved-cm"), 3000);
    EXPECT_GE(figure("rover-nearest-cm"), 200) << run.raw;
    // The coward, hurt by her slashes, gets well away from her.
    EXPECT_GE(figure("coward-hurt-at"), kWarbandSlashFrom) << run.raw;
    EXPECT_LE(figure("coward-hurt-at"), kWarbandSlashTo) << run.raw;
    EXPECT_GE(figure("coward-fled-cm"), figure("coward-hurt-cm") + 400)
        << "the coward was not drawn fleeing\n"
        << run.raw;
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
    EXPECT_GE(figure("walker-post-cm"), 0) << "the walker was never drawn\n" << run.raw;
    EXPECT_LE(figure("walker-post-cm"), 50) << "the walker was not drawn at its post\n" << run.raw;
    // The wall shows its looping effect all the while it stands (its first particle may take a frame).
    EXPECT_GT(figure("wall-frames"), kWarbandHoldFrames / 2) << run.raw;
    EXPECT_GE(figure("wall-shown-frames"), figure("wall-frames") - 2) << run.raw;
    // Holding out wins.
    EXPECT_GT(figure("result-at"), 0) << run.raw;
}

} // namespace
