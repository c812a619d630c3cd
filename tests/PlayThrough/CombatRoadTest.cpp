// The duel mission played by pad alone, after the first chapter's clear opened it: the heroine locks on to
// a duelist, chains a long combo, strikes with a cool timing and ends a stunned duelist with a cool finish;
// then the duelists strike her down, the game over asks its question and the pad continues the mission.
// Everything asserted is what the device was given (the HUD's widgets by their models, their digits by
// their pictures, the texts the font shaders drew) or the game's own values, read and never written.
#include "Common/NameHashConstants.h"
#include "Game/Camera/GameCamera.h"
#include "Game/Context/GameCom.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Stage/GameOver.h"
#include "Platform/D3D11/D3D11.h"
#include "SampleGame/CombatContent.h"
#include "SampleGame/SampleRoads.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Road;

// HUD widgets by number.
constexpr int kHealthDigits = 5;
constexpr int kComboCounter = 35;
constexpr int kCoolTimingBar = 82;
constexpr int kCoolTimingZone = 83;
constexpr int kLockonCursor = 90;
constexpr int kCoolFinishMarker = 91;
constexpr int kGameOverFirst = 95;
constexpr int kGameOverSecond = 96;
constexpr int kMusicTrack = 2;
constexpr int kSystemSoundTrack = 5;

// A figure's name as the report carries it: one word.
std::string figureName(std::string name) {
    std::replace(name.begin(), name.end(), ' ', '-');
    return name;
}

// Watches the duel frame by frame. Figures: frames each thing was seen; numbers drawn against the game's of
// the frame or the one before (the draw thread shows the update before it). Notes mark the road's steps.
class DuelLooker {
public:
    Looker looker() {
        return [this](const Look& look) { see(look); };
    }

private:
    void count(const Look& look, const std::string& name) { look.figure(figureName(name), ++_counts[name]); }
    void lowest(const Look& look, const std::string& name, int value) {
        const auto found = _lowest.find(name);
        if (found == _lowest.end() || value < found->second) {
            _lowest[name] = value;
            look.figure(figureName(name), value);
        }
    }
    void highest(const Look& look, const std::string& name, int value) {
        const auto found = _highest.find(name);
        if (found == _highest.end() || value > found->second) {
            _highest[name] = value;
            look.figure(figureName(name), value);
        }
    }
    void step(const Look& look, const std::string& what) {
        if (_steps.insert(what).second) {
            look.note(what);
            look.figure(figureName("frame " + what), look.frame);
        }
    }
    // Counts a number drawn that is neither the game's value of the frame nor of the one before.
    void compare(const Look& look, const std::string& what, int shown, int now, int before) {
        count(look, what + " drawn");
        if (shown != now && shown != before) {
            count(look, what + " wrong");
            look.note(what + " drawn " + std::to_string(shown) + " at " + std::to_string(look.frame) +
                      ", the game's " + std::to_string(now));
        }
    }

    void see(const Look& look) {
        if (look.game == nullptr || look.device == nullptr || look.sceneName != "stage" ||
            std::string(look.game->GetFlowScriptName().GetString()) != TestSupport::kCombatScript) {
            return;
        }
        CGameCom& game = *look.game;
        _pictures.learn(look.scene);
        std::set<int> drawn;
        for (const D3D11DrawRecord& draw : look.device->draws()) {
            drawn.insert(hudWidgetOf(draw));
        }
        const auto shows = [&drawn](int widget) { return drawn.count(widget) != 0; };
        const int hp = static_cast<int>(std::ceil(game.GetVarFloat("Player1CurHp")));
        const int combo = game.GetVar("ComboNum");
        const bool over = findTask<TGameOver>(look.scene) != nullptr;
        if (over) {
            step(look, "game over");
        } else if (_steps.count("game over") != 0) {
            step(look, "continued");
            // The fallen heroine stays until the stage has restarted and built her again.
            if (hp > 0) {
                step(look, "back in play");
            }
        }
        const std::string phase = _steps.count("back in play") != 0 ? "after " : "";

        // The heroine's health, as its digits show it.
        if (shows(kHealthDigits)) {
            const int shown = _pictures.writtenNumber(look.device, kHealthDigits, "hpgauge_num",
                                                      {"num_hp_", "num_hp_red_", "num_hp_max_"});
            if (shown >= 0) {
                compare(look, "health", shown, hp, _last.hp);
                lowest(look, phase + "health drawn lowest", shown);
                highest(look, phase + "health drawn highest", shown);
            }
        }
        // The combo: its digits (ones first) and the longest chain of hits the game counted.
        if (shows(kComboCounter)) {
            const int ones = _pictures.writtenNumber(look.device, kComboCounter, "renzetu_count",
                                                     {"ui_action_renzetsu_num_"});
            // A count that gains a digit may show its new digits on the old number of joints for two frames.
            const std::size_t width = std::to_string(combo).size();
            if (ones >= 0 && width == std::to_string(_last.combo).size() && width == _widthBefore) {
                // The digits are drawn ones first.
                compare(look, phase + "combo", ones, reversed(combo), reversed(_last.combo));
            }
        }
        if (combo < _last.combo || _chainBase < 0) {
            _chainBase = combo;
        }
        highest(look, phase + "combo chain", combo - _chainBase);

        if (CEnemyManager* enemies = CEnemyManager::GetCurrent()) {
            const std::vector<TPawn*> foes = enemies->LivePawns(-1);
            highest(look, phase + "foes", static_cast<int>(foes.size()));
            // The lock-on cursor drawn where a duelist stands.
            if (game.GetFlag("IsLockonCursor") != 0 && shows(kLockonCursor)) {
                const float x = game.GetVarFloat("LockCursorPosX");
                const float z = game.GetVarFloat("LockCursorPosZ");
                float nearest = std::numeric_limits<float>::max();
                for (TPawn* foe : foes) {
                    const Xellib::Vector4 at = foe->GetTrans();
                    nearest = std::min(nearest, std::hypot(at.x - x, at.z - z));
                }
                count(look, nearest < 0.3f ? "cursor on a duelist" : "cursor elsewhere");
            }
            seeCursorPlace(look, game);
        }
        if (game.GetFlag("EnableComboTiming") != 0 && shows(kCoolTimingBar)) {
            count(look, "timing bar");
            if (shows(kCoolTimingZone)) {
                count(look, "timing zone");
            }
            if (game.GetFlag("SuccessComboTimming") != 0) {
                count(look, "timing hit");
            }
        }
        if (game.GetFlag("IsDispCoolFinish") != 0 && shows(kCoolFinishMarker)) {
            count(look, "finish marker");
            step(look, "finish marker");
        }
        if (playingOnTrack(kSystemSoundTrack) == "cool_finish_start") {
            count(look, "finish sound");
        }
        if (game.playerPawn != nullptr) {
            const char* action = nullptr;
            game.playerPawn->Send(NameHashConstants::GetActionName, &action);
            if (action != nullptr && std::string(action) == "Finish") {
                count(look, "finishing");
            }
            if (action != nullptr && std::string(action).rfind("Death", 0) == 0) {
                step(look, "down");
            }
        }
        if (over && shows(kGameOverFirst) && shows(kGameOverSecond)) {
            count(look, "game over shown");
            if (playingOnTrack(kMusicTrack) == "jin_01") {
                count(look, "game over music");
            }
        }
        lowest(look, phase + "hp", hp);
        highest(look, phase + "hp highest", hp);
        _widthBefore = std::to_string(_last.combo).size();
        _last = {hp, combo};
    }

    // Where the draw put the lock-on cursor, against the camera's projection of the point it marks (this
    // frame's or the two before: the widget reads the point in the update before the draw's), limited to
    // the screen's edges as the cursor is.
    void seeCursorPlace(const Look& look, CGameCom& game) {
        Xellib::Vector4 projected{};
        const CGameCamera* camera = GetCurrentGameCamera();
        const Xellib::Vector4 point{game.GetVarFloat("LockCursorPosX"), game.GetVarFloat("LockCursorPosY"),
                                    game.GetVarFloat("LockCursorPosZ"), 1.0f};
        std::pair<float, float> now{1e9f, 1e9f};
        if (game.GetFlag("IsLockonCursor") != 0 && camera != nullptr &&
            camera->worldToScreenChecked(projected, point)) {
            now = {std::clamp(projected.x - 960.0f, -940.0f, 940.0f),
                   std::clamp(540.0f - projected.y, -520.0f, 520.0f)};
        }
        const ShownElement* cursor =
            look.screen != nullptr ? look.screen->element(hudMarker(kLockonCursor)) : nullptr;
        DrawnJoint drawn;
        if (cursor != nullptr && !cursor->draws.empty() && drawnJointOf(*cursor->draws.front(), drawn)) {
            const auto near = [&drawn](const std::pair<float, float>& at) {
                return std::hypot(drawn.x - at.first, drawn.y - at.second) <= 2.0f;
            };
            if (near(now) || near(_cursorBefore[0]) || near(_cursorBefore[1])) {
                count(look, "cursor placed");
            } else {
                count(look, "cursor misplaced");
                if (_counts["cursor misplaced"] <= 3) {
                    look.note("cursor drawn at " + std::to_string(drawn.x) + "," + std::to_string(drawn.y) +
                              ", the point at " + std::to_string(now.first) + "," +
                              std::to_string(now.second));
                }
            }
        }
        _cursorBefore[1] = _cursorBefore[0];
        _cursorBefore[0] = now;
    }

    static int reversed(int value) {
        int turned = 0;
        for (; value > 0; value /= 10) {
            turned = turned * 10 + value % 10;
        }
        return turned;
    }

    HudPictures _pictures;
    struct Values {
        int hp = -1;
        int combo = -1;
    } _last;
    int _chainBase = -1;
    std::size_t _widthBefore = 0;
    std::map<std::string, int> _counts;
    std::map<std::string, int> _lowest;
    std::map<std::string, int> _highest;
    std::set<std::string> _steps;
    std::pair<float, float> _cursorBefore[2] = {{1e9f, 1e9f}, {1e9f, 1e9f}};
};

int figure(const RunReport& run, const std::string& name) {
    const auto found = run.figures.find(figureName(name));
    return found != run.figures.end() ? found->second : -1;
}

bool drew(const RunReport& run, const std::string& text) {
    return std::find(run.texts.begin(), run.texts.end(), text) != run.texts.end();
}

TEST(CombatRoad, TheDuelLocksOnCoolsAndFinishesThenTheGameOverContinues) {
    GameFolder folder;
    const RunReport cleared = playInProcess(folder.root, TestSupport::kFirstChapterRoad, 3000);
    ASSERT_TRUE(endedInOrder(cleared)) << tail(cleared.log);
    DuelLooker duel;
    const RunReport run = playInProcess(folder.root, TestSupport::kCombatRoadFile,
                                        TestSupport::kCombatRoadFrames, {duel.looker()});
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_EQ(undeclaredNames(run.log), std::vector<std::string>{});
    EXPECT_EQ(refusals(run.log), kNotCarriedYet) << tail(run.log);
    EXPECT_EQ(missingContent(run.log), std::vector<std::string>{});
    EXPECT_TRUE(printedInOrder(run, {"Game over.", "Continue: the stage starts again."}));
    EXPECT_EQ(run.scenes, (std::vector<std::string>{"notice", "title", "menu", "stage"}))
        << "the continue restarts the mission in its stage";
    const auto seen = [&](const char* what) { return figure(run, what); };

    // Locked on: the cursor drawn on the duelist it follows, never elsewhere.
    EXPECT_GT(seen("cursor on a duelist"), 100) << run.raw;
    EXPECT_EQ(seen("cursor elsewhere"), -1);
    EXPECT_GT(seen("cursor placed"), 100) << "drawn over the point it marks";
    EXPECT_EQ(seen("cursor misplaced"), -1) << run.raw;
    // Ten hits and more in one chain, the counter drawing the game's count.
    EXPECT_GE(seen("combo chain"), 10);
    EXPECT_GT(seen("combo drawn"), 0);
    EXPECT_EQ(seen("combo wrong"), -1) << run.raw;
    // The cool timing: its bar and zone drawn, the follow-up inside the zone.
    EXPECT_GT(seen("timing bar"), 10);
    EXPECT_GT(seen("timing zone"), 10);
    EXPECT_GT(seen("timing hit"), 0);
    // The cool finish: its marker over the stunned duelist with its sound, then the finishing move.
    EXPECT_GT(seen("finish marker"), 10);
    EXPECT_GT(seen("finish sound"), 0);
    EXPECT_GT(seen("finishing"), 10) << run.raw;
    // Struck down: the gauge falls with her health and shows what she has.
    EXPECT_EQ(seen("health drawn highest"), 100);
    EXPECT_LT(seen("health drawn lowest"), 100);
    EXPECT_EQ(seen("hp"), 0);
    EXPECT_EQ(seen("health wrong"), -1) << run.raw;
    EXPECT_GT(seen("frame down"), 0);
    // The game over: its display, its music and its question with both answers.
    EXPECT_GT(seen("frame game over"), seen("frame down"));
    EXPECT_GT(seen("game over shown"), 10);
    EXPECT_GT(seen("game over music"), 10);
    EXPECT_TRUE(drew(run, TestSupport::kGameOverQuestion));
    EXPECT_TRUE(drew(run, "Yes"));
    EXPECT_TRUE(drew(run, "No"));
    // The continue: the mission again from its checkpoint, her whole health back and shown, the duelists
    // placed again, and she fights on.
    EXPECT_GT(seen("frame continued"), seen("frame game over"));
    EXPECT_GT(seen("frame back in play"), seen("frame continued"));
    EXPECT_EQ(seen("after hp"), 100);
    EXPECT_EQ(seen("after health drawn lowest"), 100);
    EXPECT_EQ(seen("after foes"), TestSupport::kDuelistCount);
    EXPECT_GE(seen("after combo chain"), 2);
}

} // namespace
