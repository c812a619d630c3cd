// The relay, the mission select's fifth mission, played by pad alone after the first chapter's clear:
// its flow script runs every instruction and the stage and presentation commands the other stages leave
// alone, and the road checks what they change on screen.
#include "Game/Context/GameCom.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Stage/BarrierManager.h"
#include "Game/Stage/StageServices.h"
#include "Platform/D3D11/D3D11.h"
#include "SampleGame/EffectContent.h"
#include "SampleGame/HudContent.h"
#include "SampleGame/ModeRoads.h"
#include "SampleGame/SampleRoads.h"
#include "SampleGame/ScriptContent.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Road;
using namespace TestSupport;

// The HUD's information window and clear logo widgets.
constexpr int kRelayInfo = 37;
constexpr int kRelayClearLogo = 92;
constexpr int kRelayClock = 33;
constexpr int kRelayMarker = 93;

bool relayDrewWidget(const Look& look, int widget) {
    for (const D3D11DrawRecord& draw : look.device->draws()) {
        if (ModelMarkerOf(draw) - static_cast<int>(HudModelMarker(0)) == widget) {
            return true;
        }
    }
    return false;
}

// What the relay shows as its script runs, as figures: the frames the information window stood open,
// the heroine's place (centimetres) once the script has moved her, the destination marker's point, the
// clock switched on, the zombies live at most and at the end, the barriers standing at most, the frames
// the barrier stood and its loop and way-out effects were drawn (in and out of their time), the music
// the stage played, the frames the clear logo was drawn and the frame the result came up. Read, never
// written.
Looker relayFigures() {
    auto pictures = std::make_shared<HudPictures>();
    return [pictures](const Look& look) {
        if (look.game == nullptr || look.device == nullptr) {
            return;
        }
        CGameCom& game = *look.game;
        std::map<std::string, int>& seen = *look.figures;
        const auto most = [&](const char* name, int value) {
            seen[name] = seen.count(name) != 0 ? std::max(seen[name], value) : value;
        };
        const auto count = [&](const char* name, bool when) {
            most(name, 0);
            seen[name] += when ? 1 : 0;
        };
        if (look.sceneName == "result" && seen.count("in-relay") != 0 && seen.count("result-at") == 0) {
            look.figure("result-at", look.frame);
        }
        if (look.sceneName != "stage" || std::string(game.GetFlowScriptName().GetString()) != kRelayScript) {
            return;
        }
        seen["in-relay"] = 1;
        // The information window's texts as drawn: its sub text (slot 0), then its main text.
        const ShownElement* info =
            look.screen != nullptr ? look.screen->element(hudMarker(kRelayInfo)) : nullptr;
        if (info != nullptr && info->texts.size() == 2 && info->texts[0].alpha > 0.0f &&
            info->texts[1].alpha > 0.0f) {
            count("info-frames", true);
            const std::string shown = "info " + info->texts[1].text + " / " + info->texts[0].text;
            if (std::find(look.notes->begin(), look.notes->end(), shown) == look.notes->end()) {
                look.note(shown);
            }
        }
        // The destination marker's distance and the clock's digits, as drawn.
        const ShownElement* marker =
            look.screen != nullptr ? look.screen->element(hudMarker(kRelayMarker)) : nullptr;
        count("marker-drawn-frames",
              marker != nullptr && !marker->texts.empty() && marker->texts.front().text.back() == 'm');
        pictures->learn(look.scene);
        count("clock-frames",
              pictures->writtenNumber(look.device, kRelayClock, "time_count", {"ui_action_time_num_"}) >= 0);
        if (game.GetVar("FlowStep") == 2 && seen.count("her-x") == 0 && game.playerPawn != nullptr) {
            const Xellib::Vector4 her = game.playerPawn->GetTrans();
            seen["her-x"] = static_cast<int>(std::lround(her.x * 100.0f));
            seen["her-z"] = static_cast<int>(std::lround(her.z * 100.0f));
        }
        if (game.GetFlag("IsDestinationUi") != 0) {
            seen["marker-x"] = static_cast<int>(std::lround(game.GetVarFloat("DestinationPosX")));
            seen["marker-z"] = static_cast<int>(std::lround(game.GetVarFloat("DestinationPosZ")));
        }
        if (CBarrierManager* barriers = GetBarrierManager()) {
            // Before the barrier rises nothing of it may show; after it fell, only its way out.
            const bool raised = seen.count("barriers") != 0 && seen["barriers"] > 0;
            const bool standing = barriers->Count() > 0;
            most("barriers", static_cast<int>(barriers->Count()));
            int loops = 0;
            int outs = 0;
            for (const D3D11DrawRecord& draw : look.device->draws()) {
                loops += ModelMarkerOf(draw) == static_cast<int>(kBarrierLoopMarker) ? 1 : 0;
                outs += ModelMarkerOf(draw) == static_cast<int>(kBarrierOutMarker) ? 1 : 0;
            }
            count("barrier-loop-frames", standing && loops > 0);
            count("barrier-loop-idle-frames", !standing && loops > 0);
            count("barrier-out-frames", raised && !standing && outs > 0);
            count("barrier-out-unfallen-frames", (standing || !raised) && outs > 0);
            count("barrier-standing-frames", standing);
        }
        const std::string music = playingOnTrack(2);
        if (!music.empty() && seen.count("music-" + music) == 0) {
            seen["music-" + music] = look.frame;
        }
        count("logo-frames", relayDrewWidget(look, kRelayClearLogo));
    };
}

class ScriptRoad : public ::testing::Test {};

// From the first chapter's clear, the relay by pad: the script works the signal out with every operand
// type and every comparison and the information window shows it; the heroine is moved to her point and
// the relay is marked; the clock, the music and the zombies come and go; the clear logo plays and the
// mission's success brings the result.
TEST_F(ScriptRoad, TheRelaysScriptShowsItsSignalMovesTheHeroineAndEndsInTheClearLogo) {
    const ClearedGameFolder folder;
    ASSERT_TRUE(folder.cleared);
    const RunReport run = playInProcess(folder.root, kRelayRoad, 2400, {relayFigures()});
    expectACleanRun(run);
    EXPECT_EQ(run.log.find("lamia:"), std::string::npos) << tail(run.log);
    const auto figure = [&run](const std::string& name) {
        const auto it = run.figures.find(name);
        return it != run.figures.end() ? it->second : -1;
    };
    EXPECT_EQ(figure("in-relay"), 1) << run.raw;
    const auto noted = [&run](const std::string& note) {
        return std::find(run.notes.begin(), run.notes.end(), note) != run.notes.end();
    };
    EXPECT_TRUE(noted(std::string("info ") + kRelayInfoTitle + " / Signal " + std::to_string(kRelaySignal) +
                      " received"))
        << run.raw;
    EXPECT_GT(figure("info-frames"), 0);
    EXPECT_EQ(std::count_if(run.notes.begin(), run.notes.end(),
                            [](const std::string& note) { return note.rfind("info ", 0) == 0; }),
              1)
        << "the window shows nothing else: " << run.raw;
    EXPECT_GT(figure("marker-drawn-frames"), 0) << run.raw;
    EXPECT_EQ(figure("her-x"), -400);
    EXPECT_EQ(figure("her-z"), 600);
    EXPECT_EQ(figure("marker-x"), 4);
    EXPECT_EQ(figure("marker-z"), 20);
    EXPECT_GT(figure("clock-frames"), 0);
    EXPECT_EQ(run.enemiesSeen, kRelayZombies + 2);
    EXPECT_EQ(run.maxLive, kRelayZombies + 2);
    EXPECT_EQ(figure("barriers"), 1);
    // The barrier's loop shows while it stands (its first particle may need a frame or two), and only
    // then: the device lags the game by the one frame in which it fell; its way out shows once it has
    // fallen, and only then.
    EXPECT_GE(figure("barrier-loop-frames"), figure("barrier-standing-frames") - 2) << run.raw;
    EXPECT_GT(figure("barrier-loop-frames"), 30);
    EXPECT_LE(figure("barrier-loop-idle-frames"), 1);
    EXPECT_GT(figure("barrier-out-frames"), 0) << run.raw;
    EXPECT_EQ(figure("barrier-out-unfallen-frames"), 0);
    EXPECT_GE(figure("music-bgm_05"), 0) << run.raw;
    EXPECT_GT(figure("logo-frames"), 0);
    EXPECT_GT(figure("result-at"), 0) << run.raw;
}

} // namespace
