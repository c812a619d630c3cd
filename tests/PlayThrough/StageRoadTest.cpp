// The sample game's third chapter played by input alone: the first two chapters cleared on the way,
// then the chapter where the stage's features show.
#include "Common/NameHashConstants.h"
#include "Game/Camera/GameCamera.h"
#include "Game/Context/GameCom.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Stage/Tutorial.h"
#include "Menu/ChapterInfo.h"
#include "Platform/D3D11/D3D11.h"
#include "SampleGame/SampleRoads.h"
#include "SampleGame/SampleStageTree.h"
#include "SampleGame/StageChapterContent.h"
#include "Ui/Action/ActUiBase.h"
#include "Ui/Action/ActUiCtrl.h"
#include "Ui/Action/ChapterClearUi.h"
#include "tests/PlayThrough/RoadHarness.h"
#include "tests/PlayThrough/ThirdChapterRoad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Road;
using namespace TestSupport;

// What the chapter does as it plays, as figures: the frames a tutorial stood open, the jumpers placed and
// left, how near one came to the heroine (centimetres), the lowest health percentage among them, the frames
// they spent landing a leap, how far (centimetres) a jumper at half health or less drew back from her over
// the 45 frames after it fell there, the frames the heroine spent slashing, the first boss gauge's kind and
// lowest health percentage. All read, never written.
Looker chapterFigures() {
    // Each jumper at half health or less: the frame it fell there and how far it then stood from her.
    auto hurt = std::make_shared<std::map<const TPawn*, std::pair<int, float>>>();
    return [hurt](const Look& look) {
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
                    const float apart = std::hypot(at.x - her.x, at.z - her.z);
                    if (pawn->GetHpRate() <= 0.5f && hurt->count(pawn) == 0) {
                        (*hurt)[pawn] = {look.frame, apart};
                    } else if (hurt->count(pawn) != 0 && hurt->at(pawn).first >= 0 &&
                               look.frame >= hurt->at(pawn).first + 45) {
                        most("retreat", static_cast<int>(100.0f * (apart - hurt->at(pawn).second)));
                        hurt->at(pawn).first = -1;
                    }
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

// HUD widgets: the talk window, the clock, the destination marker and the chapter name.
constexpr int kTalkWindow = 31;
constexpr int kClock = 33;
constexpr int kMarker = 93;
constexpr int kChapterName = 97;

// The seconds the clock's digit pictures show (HH MM SS in draw order); -1 when it drew none.
int clockSeconds(const HudPictures& pictures, ID3D11DeviceContext* device) {
    const int written = pictures.writtenNumber(device, kClock, "time_count", {"ui_action_time_num_"});
    return written < 0 ? -1 : written / 10000 * 3600 + written / 100 % 100 * 60 + written % 100;
}

// The chapter's words and numbers as the screen shows them, each set against the game's own value of the
// frame or the one before (the draw shows the update before it): the chapter name's label and title
// against the chapter entry the game describes, the clock's digits against the time left, the destination
// marker's "%dm" against her distance from the point and its place against the camera's projection of the
// point, the talk window's lines in the order drawn. Frames counted only where the texts were seen
// (alpha above 0).
Looker screenFigures() {
    // The game's values of the two frames before: the widgets read the game in the update before the
    // flow's, and the draw shows that update.
    struct Before {
        int seconds = -1;
        int metres = -1;
        float pointX = 0.0f;
        bool pointOnScreen = false;
    };
    struct Last {
        HudPictures pictures;
        std::string label;
        std::string title;
        Before before[2];
        std::string line;
    };
    auto last = std::make_shared<Last>();
    return [last](const Look& look) {
        if (look.game == nullptr || look.screen == nullptr || look.sceneName != "stage" ||
            std::string(look.game->GetFlowScriptName().GetString()) != kFeatureChapter) {
            return;
        }
        CGameCom& game = *look.game;
        const Screen& screen = *look.screen;
        std::map<std::string, int>& seen = *look.figures;
        const auto count = [&](const std::string& name) { seen[name] += 1; };
        last->pictures.learn(look.scene);
        if (last->label.empty()) {
            CChapterInfo entry;
            entry.Setup(game, HudStageChapter(game), game.difficulty);
            last->label = entry.idText;
            last->title = entry.titleText != nullptr ? entry.titleText : "";
        }
        // The chapter name: its label and title, and nothing else.
        if (const ShownElement* name = screen.element(hudMarker(kChapterName))) {
            const std::vector<std::string> texts = screen.textsOf(hudMarker(kChapterName));
            const bool seenNow = std::any_of(name->texts.begin(), name->texts.end(),
                                             [](const ShownText& text) { return text.alpha > 0.0f; });
            if (texts == std::vector<std::string>{last->label, last->title} && seenNow) {
                if (seen.count("name-frames") == 0) {
                    look.figure("name-first", look.frame);
                }
                count("name-frames");
            } else if (!texts.empty() && seenNow) {
                count("name-wrong");
                look.note("chapter name drawn as " + (texts.empty() ? "" : texts.front()));
            }
        }
        // The clock: HH MM SS in digit pictures, the whole seconds left.
        const int left = static_cast<int>(game.GetVarFloat("LimitTime"));
        if (const int shown = clockSeconds(last->pictures, look.device); shown >= 0) {
            if (seen.count("clock-first") == 0) {
                look.figure("clock-first", shown);
            }
            look.figure("clock-last", shown);
            count("clock-frames");
            if (shown != left && shown != last->before[0].seconds && shown != last->before[1].seconds) {
                count("clock-wrong");
                look.note("clock drawn " + std::to_string(shown) + " at frame " + std::to_string(look.frame) +
                          ", the game's " + std::to_string(left));
            }
        }
        Before now;
        now.seconds = game.GetFlag("EnableLimitTime") != 0 ? left : -1;
        // The destination marker: her distance from the point in whole metres, drawn over the point; it
        // keeps its last distance while it fades out.
        int& metres = now.metres;
        float& pointX = now.pointX;
        bool& pointOnScreen = now.pointOnScreen;
        metres = last->before[0].metres;
        if (game.playerPawn != nullptr && game.GetFlag("IsDestinationUi") != 0) {
            const Xellib::Vector4 point{game.GetVarFloat("DestinationPosX"),
                                        game.GetVarFloat("DestinationPosY"),
                                        game.GetVarFloat("DestinationPosZ"), 1.0f};
            const Xellib::Vector4 her = game.playerPawn->GetTrans();
            metres = static_cast<int>(std::sqrt((point.x - her.x) * (point.x - her.x) +
                                                (point.y - her.y) * (point.y - her.y) +
                                                (point.z - her.z) * (point.z - her.z)));
            Xellib::Vector4 projected;
            if (const CGameCamera* camera = GetCurrentGameCamera();
                camera != nullptr && camera->worldToScreenChecked(projected, point)) {
                pointX = projected.x;
                pointOnScreen = projected.x > 20.0f && projected.x < 1900.0f;
            }
        }
        for (const ShownText& text : screen.element(hudMarker(kMarker)) != nullptr
                                         ? screen.element(hudMarker(kMarker))->texts
                                         : std::vector<ShownText>{}) {
            count("marker-frames");
            const int shown = std::atoi(text.text.c_str());
            if (text.text != std::to_string(shown) + "m" ||
                (shown != metres && shown != last->before[0].metres && shown != last->before[1].metres)) {
                count("marker-wrong");
                look.note("marker drawn \"" + text.text + "\" at frame " + std::to_string(look.frame) +
                          ", the game's " + std::to_string(metres) + "m");
            }
            // Over the point as the camera sees it (this frame's camera or the one before).
            // The text's own bearing and spacing put its centre up to 12 pixels right of its place.
            const bool onScreen =
                pointOnScreen && last->before[0].pointOnScreen && last->before[1].pointOnScreen;
            const auto near = [&](float x) { return std::fabs(text.centre() - x) <= 12.0f; };
            if (onScreen) {
                count("marker-placed-frames");
                if (!near(pointX) && !near(last->before[0].pointX) && !near(last->before[1].pointX)) {
                    count("marker-misplaced");
                    look.note("marker drawn at x " + std::to_string(text.centre()) + ", the point at " +
                              std::to_string(pointX));
                }
            }
        }
        last->before[1] = last->before[0];
        last->before[0] = now;
        // The talk window: each line it drew, once, in order.
        for (const std::string& line : screen.textsOf(hudMarker(kTalkWindow))) {
            if (line != last->line) {
                last->line = line;
                look.note("talk " + line);
            }
            count("talk-frames");
        }
    };
}

// HUD widgets: Oru's main weapon gauge and her sub box, the first single boss gauge's bar, the first
// triple boss gauge's icon and bar, the clear logo.
constexpr int kOruGauge = 47;
constexpr int kOruBox = 53;
constexpr int kSingleBossBar = 60;
constexpr int kBossIcon = 75;
constexpr int kBossBar = 78;
constexpr int kClearLogo = 92;

// The HUD widgets a frame's draws drew: each HUD element model's first vertex names its widget.
std::set<int> hudWidgetsDrawn(const Look& look) {
    std::set<int> drawn;
    for (const D3D11DrawRecord& draw : look.device->draws()) {
        if (const int widget = hudWidgetOf(draw); widget >= 0) {
            drawn.insert(widget);
        }
    }
    return drawn;
}

// The fill Oru's drawn weapon gauge shows, read off the element as the draw takes it: the gauge moves
// its texture by half its wear.
float weaponFill(CActUiBase& gauge) {
    const UI_JOINT_PARAM* param = gauge.GetJointParam(gauge.GetJointIndex("weapon_frame_gauge"));
    return param != nullptr ? (0.5f - param->UvOffset.x) / 0.5f : -1.0f;
}

// The boss's end and Oru's turn as a player sees them: the frame the player first controls Oru, the
// frames she spends slashing, her main weapon's wear at its highest (percent), the frames her weapon
// gauge and box were drawn and those where the gauge's fill was not the game's wear; the frames the
// boss bar was drawn, with the health the sync before the first of them saw and the fill the last of them
// showed (percent), the boss's lowest health short of none, and the frames where the drawn fill, once it
// had filled up, was not the health the sync saw (the draw of a frame shows what the sync before it
// copied, while the frame's update runs beside it: both as the look before this one found them); the
// frames the boss icon was drawn with its picture (the first triple gauge's, "boss_icon_02") and those a
// single gauge's bar was drawn; the frame the boss went down, the frames the clear logo was drawn and those
// of each of its pictures, and the frame the result came up. All read, never written.
Looker bossFigures() {
    struct Last {
        float wear = 0.0f;
        float boss = 1.0f;
        float bossFill = 0.0f;
        bool barCaughtUp = false;
        bool inChapter = false;
        HudPictures pictures;
    };
    auto last = std::make_shared<Last>();
    return [last](const Look& look) {
        if (look.game == nullptr || look.device == nullptr) {
            return;
        }
        std::map<std::string, int>& seen = *look.figures;
        if (look.sceneName == "result" && last->inChapter && seen.count("result-at") == 0) {
            look.figure("result-at", look.frame);
        }
        if (look.sceneName != "stage" ||
            std::string(look.game->GetFlowScriptName().GetString()) != kFeatureChapter) {
            return;
        }
        last->inChapter = true;
        CGameCom& game = *look.game;
        const auto count = [&](const std::string& name) { seen[name] += 1; };
        const std::set<int> drawn = hudWidgetsDrawn(look);
        CActUiCtrl* hud = CActUiCtrl::GetInstance();
        const float wear = game.GetVarFloat("Player2CurKegareRate1");
        const bool oru = game.GetFlag("UsePlayer1") == 0 && game.GetVar("Player2ID") == 2;
        if (oru && seen.count("oru-from") == 0) {
            look.figure("oru-from", look.frame);
        }
        if (oru && game.playerPawn != nullptr) {
            const char* action = nullptr;
            game.playerPawn->Send(NameHashConstants::GetActionName, &action);
            if (action != nullptr && std::string(action).rfind("Slash", 0) == 0) {
                count("oru-slash-frames");
            }

            seen["oru-wear"] = std::max(seen["oru-wear"], static_cast<int>(std::lround(wear * 100.0f)));
            if (drawn.count(kOruGauge) != 0 && hud != nullptr) {
                count("oru-gauge-frames");
                const float fill = weaponFill(*hud->GetWidget(kOruGauge));
                if (std::fabs(fill - wear) > 0.01f && std::fabs(fill - last->wear) > 0.01f) {
                    count("oru-gauge-wrong");
                }
            }
            if (drawn.count(kOruBox) != 0) {
                count("oru-box-frames");
            }
        }
        last->wear = wear;
        const float boss = game.GetVarFloat("BossHpRate0");
        if (boss > 0.0f) {
            const int alive = static_cast<int>(std::lround(boss * 100.0f));
            seen["boss-lowest-alive"] =
                seen.count("boss-lowest-alive") != 0 ? std::min(seen["boss-lowest-alive"], alive) : alive;
        }
        if (drawn.count(kBossBar) != 0 && hud != nullptr) {
            // The sync the draw shows ran before the update that ended this frame: the bar's fill and the
            // health are the ones the look before found.
            const float fill = last->bossFill;
            if (seen.count("boss-bar-frames") == 0) {
                look.figure("boss-bar-first", static_cast<int>(std::lround(last->boss * 100.0f)));
            }
            count("boss-bar-frames");
            look.figure("boss-bar-last", static_cast<int>(std::lround(fill * 100.0f)));
            // The bar fills up once as it comes in; from then on it shows the boss's health.
            const bool shows = std::fabs(fill - last->boss) <= 0.01f;
            last->barCaughtUp = last->barCaughtUp || shows;
            if (last->barCaughtUp && !shows) {
                count("boss-bar-wrong");
            }
        }
        last->boss = boss;
        last->bossFill = hud != nullptr ? hud->GetTripleBossGauge(0).displayedRate : 0.0f;
        last->pictures.learn(look.scene);
        for (const D3D11DrawRecord& draw : look.device->draws()) {
            const int widget = hudWidgetOf(draw);
            const HudPictures::Picture* picture =
                widget == kBossIcon || widget == kClearLogo ? last->pictures.of(draw) : nullptr;
            if (picture != nullptr && picture->pack == "boss_icon") {
                count("boss-icon-" + picture->name);
            }
            if (picture != nullptr && picture->pack == "clear_logo") {
                count("logo-" + picture->name);
            }
        }
        if (drawn.count(kSingleBossBar) != 0) {
            count("single-boss-bar-frames");
        }
        if (game.GetVar("FlowStep") >= 4 && seen.count("boss-down") == 0) {
            look.figure("boss-down", look.frame);
        }
        if (drawn.count(kClearLogo) != 0) {
            count("logo-frames");
        }
    };
}

// From a fresh game by pad alone: the first two chapters cleared and saved on the way (the second's
// cutscene skipped), the story's continue into the third. There the chapter's name is asked for and
// shown, the clock starts and runs down, the destination is marked, the talk speaks its lines and the
// tutorial stands open until the decide button takes her through it (the taps stop there: in play the
// decide button jumps); the jumpers leap to their point, land, close on her and take her slashes. Then
// the left pad's down button hands the fight to Oru, her partner in this chapter: her weapon gauge and
// box are drawn, the gauge fills with her blade's wear as her slashes land, and she fells the jumpers
// and the boss, whose gauge is drawn and falls with its health to nothing. The clear logo is drawn and
// the result comes up.
TEST(StageRoad, TheThirdChapterShowsItsFeaturesAndOruFellsTheBossToTheClearLogoAndResult) {
    GameFolder folder;
    // Frames of this road: the second chapter's stage comes up at 2331 and its cutscene at 2491; the third
    // chapter's stage comes up at 3641, its flow opens the tutorial at 3797 and play starts at 3842. Oru
    // takes over at 4037, the boss goes down at 4515 and the result comes up at 4699.
    constexpr int kThirdChapterFightFrom = 3910;
    constexpr int kSwitchAt = 4015;
    constexpr int kOruFightFrom = 4040;
    constexpr int kOruRounds = 10;
    constexpr int kLimit = 4740;
    const std::string script = ThirdChapterScript() + SampleFightScript(2, kThirdChapterFightFrom) +
                               RoadPush("Pad_L_Down", kSwitchAt) +
                               SampleFightScript(kOruRounds, kOruFightFrom);
    std::ofstream(folder.root / "roads/stage.txt") << script;
    const RunReport run = playInProcess(folder.root, "roads/stage.txt", kLimit,
                                        {chapterFigures(), bossFigures(), screenFigures()});
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_EQ(undeclaredNames(run.log), std::vector<std::string>{});
    EXPECT_EQ(missingContent(run.log), std::vector<std::string>{});
    EXPECT_EQ(run.scenes, (std::vector<std::string>{"notice", "title", "menu", "stage", "result", "menu",
                                                    "stage", "result", "menu", "stage", "result"}));
    EXPECT_NE(std::find(run.notes.begin(), run.notes.end(), std::string("stage ") + kFeatureChapter),
              run.notes.end())
        << run.raw;

    const auto figure = [&](const char* name) {
        return run.figures.count(name) != 0 ? run.figures.at(name) : -1;
    };
    // The chapter's name, as the chapter entry gives it, for the length of its "oneshot".
    EXPECT_GT(figure("name-frames"), 5) << run.raw;
    EXPECT_GT(figure("name-first"), kSecondResultFrom + 210) << "drawn once the chapter's flow asks for it";
    EXPECT_LT(figure("name-first"), kThirdChapterTapsTo);
    EXPECT_EQ(figure("name-wrong"), -1) << run.raw;
    // The clock: drawn from the chapter's time on, running down, always the time left.
    EXPECT_EQ(figure("clock-first"), static_cast<int>(kChapterSeconds)) << run.raw;
    EXPECT_LT(figure("clock-last"), figure("clock-first") - 5) << "the clock runs down";
    EXPECT_GT(figure("clock-last"), 0);
    EXPECT_GT(figure("clock-frames"), 500);
    EXPECT_EQ(figure("clock-wrong"), -1) << run.raw;
    // The destination marker: her distance from the point, drawn over it.
    EXPECT_GT(figure("marker-frames"), 100) << run.raw;
    EXPECT_EQ(figure("marker-wrong"), -1) << run.raw;
    EXPECT_GT(figure("marker-placed-frames"), 50) << run.raw;
    EXPECT_EQ(figure("marker-misplaced"), -1) << run.raw;
    // The talk's lines, each drawn in the talk window, in order.
    std::vector<std::string> talk;
    for (const std::string& note : run.notes) {
        if (note.rfind("talk ", 0) == 0) {
            talk.push_back(note.substr(5));
        }
    }
    std::vector<std::string> lines;
    for (const auto& [cue, line] : FeatureTalkLines()) {
        lines.push_back(line);
    }
    EXPECT_EQ(talk, lines) << run.raw;
    EXPECT_GT(figure("tutorial-frames"), 10) << "open until the pad takes her through";
    EXPECT_LT(figure("tutorial-frames"), 200);
    EXPECT_EQ(figure("jumpers"), kJumperCount);
    EXPECT_GT(figure("landings"), 0) << "the jumpers leap to their point and come down";
    EXPECT_LT(figure("nearest"), 250) << "the jumpers close on her";
    EXPECT_LT(figure("jumper-percent"), 100) << "her slashes reach them";
    EXPECT_GT(figure("retreat"), 50) << "a jumper at half health backs away from her";
    // One combo of two slashes lasts 60 frames; the fight's later rounds slash again.
    EXPECT_GT(figure("slash-frames"), 120) << "she keeps fighting after her first combo";

    // The switch: Oru arrives once the heroine's "Change_in" has played out, and fights.
    EXPECT_GT(figure("oru-from"), kSwitchAt);
    EXPECT_LT(figure("oru-from"), kSwitchAt + 60);
    EXPECT_GT(figure("oru-slash-frames"), 120) << "her slashes, combo after combo";
    EXPECT_EQ(figure("oru-wear"), 100) << "each hit she lands wears her blade";
    EXPECT_GT(figure("oru-gauge-frames"), 300) << "her weapon gauge is drawn while she fights";
    EXPECT_GT(figure("oru-box-frames"), 300);
    EXPECT_EQ(figure("oru-gauge-wrong"), -1) << "the gauge shows her blade's wear";
    // The boss: its place in the name list puts it on the triple gauge, drawn with its icon from full
    // health down to none; then its end, the logo and the result.
    EXPECT_EQ(figure("boss-kind"), kBossPlace);
    EXPECT_GT(figure("boss-icon-boss_icon_02"), 100) << "the icon of the first triple gauge";
    EXPECT_EQ(figure("single-boss-bar-frames"), -1) << "the single gauges stay hidden";
    EXPECT_EQ(figure("boss-bar-first"), 100);
    // The update that empties the bar hides it too, so the last fill drawn is the boss's last health
    // short of none, whatever the timing of the draw beside that update.
    EXPECT_EQ(figure("boss-bar-last"), figure("boss-lowest-alive")) << "down to its last hit";
    EXPECT_GT(figure("boss-lowest-alive"), 0);
    EXPECT_GT(figure("boss-bar-frames"), 100);
    EXPECT_EQ(figure("boss-bar-wrong"), -1) << "the bar shows the boss's health";
    EXPECT_GT(figure("boss-down"), figure("oru-from"));
    EXPECT_GT(figure("logo-frames"), 0) << "the clear logo is drawn";
    // The chapter ends on the play task's own clear, which picks the logo its score record names: the
    // second of the two.
    EXPECT_GT(figure("logo-clear_logo_01"), 0);
    EXPECT_EQ(figure("logo-clear_logo_00"), -1);
    EXPECT_GT(figure("result-at"), figure("boss-down"));
}

} // namespace
