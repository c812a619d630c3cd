// The sample game's third chapter played by input alone: the first two chapters cleared on the way,
// then the chapter where the stage's features show.
#include "Common/NameHashConstants.h"
#include "Game/Context/GameCom.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Stage/Talk.h"
#include "Game/Stage/Tutorial.h"
#include "SampleGame/SampleRoads.h"
#include "SampleGame/SampleStageTree.h"
#include "SampleGame/StageChapterContent.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Road;
using namespace TestSupport;

// What the chapter shows as it plays, as figures: the highest chapter-name state, the clock switched
// on and its seconds at the first and the last look, the destination marker and the point it marks,
// the talk's lines spoken, the frames a tutorial stood open, the jumpers placed and left, how near one
// came to the heroine (centimetres), the lowest health percentage among them, the frames they spent
// landing a leap, the frames the heroine spent slashing, the first boss gauge's kind and lowest health
// percentage. All read, never written.
Looker chapterFigures() {
    auto talkState = std::make_shared<int>(-1);
    return [talkState](const Look& look) {
        if (look.game == nullptr || look.sceneName != "stage" ||
            std::string(look.game->GetFlowScriptName().GetString()) != kFeatureChapter) {
            return;
        }
        CGameCom& game = *look.game;
        std::map<std::string, int>& seen = *look.figures;
        const auto most = [&](const char* name, int value) {
            seen[name] = seen.count(name) != 0 ? std::max(seen[name], value) : value;
        };
        const auto least = [&](const char* name, int value) {
            seen[name] = seen.count(name) != 0 ? std::min(seen[name], value) : value;
        };
        most("name-state", game.chapterNameState);
        if (game.GetFlag("EnableLimitTime") != 0) {
            const int seconds = static_cast<int>(game.GetVarFloat("LimitTime"));
            most("clock-first", seconds);
            least("clock-last", seconds);
        }
        if (game.GetFlag("IsDestinationUi") != 0) {
            seen["marker-x"] = static_cast<int>(std::lround(game.GetVarFloat("DestinationPosX")));
            seen["marker-z"] = static_cast<int>(std::lround(game.GetVarFloat("DestinationPosZ")));
        }
        if (const TTalk* talk = findTask<TTalk>(look.scene)) {
            const int state = talk->GetLineState();
            if (state == TTalk::kLinePlaying && *talkState != state) {
                most("talk-lines", 0);
                seen["talk-lines"] += 1;
            }
            *talkState = state;
        }
        most("tutorial-frames", 0);
        if (findTask<TTutorial>(look.scene) != nullptr) {
            seen["tutorial-frames"] += 1;
        }
        if (CEnemyManager* enemies = CEnemyManager::GetCurrent()) {
            most("jumpers", enemies->GetRemainGroup(1));
            seen["jumpers-left"] = enemies->GetRemainGroup(1);
            if (game.playerPawn != nullptr) {
                const Xellib::Vector4 her = game.playerPawn->GetTrans();
                for (TPawn* pawn : enemies->LivePawns(-1)) {
                    const Xellib::Vector4 at = pawn->GetTrans();
                    least("nearest", static_cast<int>(100.0f * std::hypot(at.x - her.x, at.z - her.z)));
                    least("jumper-percent", static_cast<int>(std::lround(pawn->GetHpRate() * 100.0f)));
                    const char* action = nullptr;
                    pawn->Send(NameHashConstants::GetActionName, &action);
                    if (action != nullptr && std::string(action) == "Jamp_out") {
                        most("landings", 0);
                        seen["landings"] += 1;
                    }
                }
            }
        }
        if (game.playerPawn != nullptr) {
            const char* action = nullptr;
            game.playerPawn->Send(NameHashConstants::GetActionName, &action);
            most("slash-frames", 0);
            if (action != nullptr && std::string(action).rfind("Slash", 0) == 0) {
                seen["slash-frames"] += 1;
            }
        }
        if (game.GetVar("DispBossID0") >= 0) {
            seen["boss-kind"] = game.GetVar("DispBossID0");
            least("boss-percent", static_cast<int>(std::lround(game.GetVarFloat("BossHpRate0") * 100.0f)));
        }
    };
}

// From a fresh game by pad alone: the first two chapters cleared and saved on the way (the second's
// cutscene skipped), the story's continue into the third. There the chapter's name is asked for and
// shown, the clock starts and runs down, the destination is marked, the talk speaks its lines and the
// tutorial stands open until the decide button takes her through it (the taps stop there: in play the
// decide button jumps); the jumpers leap to their point, land, close on her and take her slashes.
TEST(StageRoad, TheThirdChapterShowsItsNameTalkTutorialClockMarkerAndJumpers) {
    GameFolder folder;
    // Frames of this road: the second chapter's stage comes up at 2331 and its cutscene at 2491; the third
    // chapter's stage comes up at 3641, its flow opens the tutorial at 3797 and play starts at 3842.
    constexpr int kSecondChapterTapsTo = 2500;
    constexpr int kSecondChapterSkipAt = 2505;
    constexpr int kSecondChapterFightFrom = 2610;
    constexpr int kSecondChapterRounds = 14;
    constexpr int kSecondResultFrom = 3350;
    constexpr int kThirdChapterTapsTo = 3840;
    constexpr int kThirdChapterFightFrom = 3910;
    constexpr int kLimit = 4300;
    const std::string script = "0 -\n" + RoadTaps("Pad_R_Down", 10, kRoadSkipCutsceneAt, 30) +
                               SampleCutsceneSkipScript(kRoadSkipCutsceneAt) +
                               SampleFightScript(kRoadFightRounds, kRoadFightFrom) +
                               RoadTaps("Pad_R_Right", kRoadResultFrom, kRoadResultTo, 20) +
                               RoadTaps("Pad_R_Down", kRoadResultTo + 10, kSecondChapterTapsTo, 30) +
                               SampleCutsceneSkipScript(kSecondChapterSkipAt) +
                               SampleFightScript(kSecondChapterRounds, kSecondChapterFightFrom) +
                               RoadTaps("Pad_R_Right", kSecondResultFrom, kSecondResultFrom + 200, 20) +
                               RoadTaps("Pad_R_Down", kSecondResultFrom + 210, kThirdChapterTapsTo, 30) +
                               SampleFightScript(8, kThirdChapterFightFrom);
    std::ofstream(folder.root / "roads/stage.txt") << script;
    const RunReport run = playInProcess(folder.root, "roads/stage.txt", kLimit, {chapterFigures()});
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_EQ(undeclaredNames(run.log), std::vector<std::string>{});
    EXPECT_EQ(missingContent(run.log), std::vector<std::string>{});
    EXPECT_EQ(run.scenes, (std::vector<std::string>{"notice", "title", "menu", "stage", "result", "menu",
                                                    "stage", "result", "menu", "stage"}));
    EXPECT_EQ(run.notes.back(), std::string("stage ") + kFeatureChapter) << run.raw;

    const auto figure = [&](const char* name) {
        return run.figures.count(name) != 0 ? run.figures.at(name) : -1;
    };
    EXPECT_EQ(figure("name-state"), 2) << "asked for, then shown";
    EXPECT_EQ(figure("clock-first"), static_cast<int>(kChapterSeconds));
    EXPECT_LT(figure("clock-last"), figure("clock-first") - 5) << "the clock runs down";
    EXPECT_GT(figure("clock-last"), 0);
    EXPECT_EQ(figure("marker-x"), 2);
    EXPECT_EQ(figure("marker-z"), 25) << "the destination point";
    EXPECT_EQ(figure("talk-lines"), static_cast<int>(FeatureTalkLines().size()));
    EXPECT_GT(figure("tutorial-frames"), 10) << "open until the pad takes her through";
    EXPECT_LT(figure("tutorial-frames"), 200);
    EXPECT_EQ(figure("jumpers"), kJumperCount);
    EXPECT_GT(figure("landings"), 0) << "the jumpers leap to their point and come down";
    EXPECT_LT(figure("nearest"), 250) << "the jumpers close on her";
    EXPECT_LT(figure("jumper-percent"), 100) << "her slashes reach them";
    // One combo of two slashes lasts 60 frames; the fight's later rounds slash again.
    EXPECT_GT(figure("slash-frames"), 120) << "she keeps fighting after her first combo";
}

} // namespace
