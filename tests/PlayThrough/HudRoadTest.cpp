// The first chapter's fight as a player sees it on the screen: the action HUD's elements reach the
// device, and the numbers they show (combo, kills, the heroine's health) are the game's own.
#include "Game/Context/GameCom.h"
#include "Game/Scene/GameScene.h"
#include "Menu/PauseUiCtrl.h"
#include "Platform/D3D11/D3D11.h"
#include "SampleGame/ActionSceneScript.h"
#include "SampleGame/CommonScreenWriter.h"
#include "SampleGame/HudContent.h"
#include "SampleGame/PauseScreenWriter.h"
#include "SampleGame/SampleRoads.h"
#include "SampleGame/SampleStageTree.h"
#include "Ui/CommonUiCtrl.h"
#include "Xellib/Source/Graphic/TextureRecord.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "tests/PlayThrough/RoadHarness.h"
#include "tests/support/FontSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Road;

// The pause or common screen's element a draw drew; empty for another.
std::string screenElementOf(const D3D11DrawRecord& draw) {
    static const std::vector<std::string> pause =
        TestSupport::ScreenModelNames(TestSupport::PauseScreenWriter());
    static const std::vector<std::string> common =
        TestSupport::CommonModelNames(TestSupport::CommonScreenWriter().scene);
    const int marker = ModelMarkerOf(draw);
    const auto named = [marker](const std::vector<std::string>& names, float first) {
        const int at = marker - static_cast<int>(first);
        return at >= 0 && at < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(at)]
                                                              : std::string();
    };
    const std::string found = named(pause, TestSupport::kPauseFirstMarker);
    return found.empty() ? named(common, TestSupport::kCommonFirstMarker) : found;
}

// Reads the HUD's draws of each frame in the stage: which widget each draw is (its model's first vertex
// names it) and which picture of the HUD's packs each of its joints showed, and sets the numbers read
// off the digit pictures against the game's values of that frame or the one before (the draw thread
// shows the update before it).
class HudLooker {
public:
    struct Shared {
        std::set<int> widgetsDrawn;
        int frames = 0;
    };

    Looker looker() {
        return [this](const Look& look) { see(look); };
    }

private:
    using Picture = HudPictures::Picture;

    // The digit a picture of the pack shows, -1 for none.
    static int digitOf(const Picture& picture, const char* prefix) {
        if (picture.name.rfind(prefix, 0) != 0 || picture.name.size() != std::strlen(prefix) + 1) {
            return -1;
        }
        const char digit = picture.name.back();
        return digit >= '0' && digit <= '9' ? digit - '0' : -1;
    }

    void see(const Look& look) {
        const bool inStage = look.sceneName == "stage" && look.device != nullptr && look.game != nullptr;
        if (!inStage) {
            return;
        }
        _pictures.learn(look.scene);
        // The game's values of this frame, kept for the next.
        const int combo = look.game->GetVar("ComboNum");
        const int kills = look.game->GetVar("RenzetuNum");
        const int hp = static_cast<int>(std::ceil(look.game->GetVarFloat("Player1CurHp")));
        // Digits each widget's draws showed, in draw (joint) order.
        std::map<int, std::vector<int>> digits;
        std::set<int> drawn;
        bool killText = false;
        for (const D3D11DrawRecord& draw : look.device->draws()) {
            const int widget = hudWidgetOf(draw);
            if (const std::string element = screenElementOf(draw); !element.empty()) {
                if (_commonSeen.insert(element).second) {
                    look.figure("first_drawn_" + element, look.frame);
                }
            }
            if (widget < 0 || widget >= 98) {
                continue;
            }
            drawn.insert(widget);
            if (const Picture* shown = _pictures.of(draw)) {
                const Picture& picture = *shown;
                int digit = -1;
                if (picture.pack == "renzetu_count") {
                    digit = digitOf(picture, "ui_action_renzetsu_num_");
                } else if (picture.pack == "hpgauge_num") {
                    for (const char* prefix : {"num_hp_", "num_hp_red_", "num_hp_max_"}) {
                        digit = std::max(digit, digitOf(picture, prefix));
                    }
                } else if (picture.pack.rfind("renzetu_text_", 0) == 0 && widget == kKills) {
                    killText = true;
                }
                if (digit >= 0) {
                    digits[widget].push_back(digit);
                }
            }
        }
        shared.widgetsDrawn.insert(drawn.begin(), drawn.end());
        ++shared.frames;
        // The combo and kill counters draw their ones first; the health reads as written.
        const auto onesFirst = [](const std::vector<int>& shown) {
            int value = 0;
            for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
                value = value * 10 + *it;
            }
            return value;
        };
        const auto written = [](const std::vector<int>& shown) {
            int value = 0;
            for (int digit : shown) {
                value = value * 10 + digit;
            }
            return value;
        };
        if (drawn.count(kCombo) != 0 && !digits[kCombo].empty()) {
            compare(look, "combo", onesFirst(digits[kCombo]), combo, _last.combo);
        }
        if (drawn.count(kKills) != 0 && !digits[kKills].empty()) {
            compare(look, "kills", onesFirst(digits[kKills]), kills, _last.kills);
            if (killText) {
                look.figure("kill_text_drawn", look.frame);
            }
        }
        if (drawn.count(kHealth) != 0 && !digits[kHealth].empty()) {
            const int shown = written(digits[kHealth]);
            compare(look, "health", shown, hp, _last.hp);
            if (_firstHealth < 0) {
                _firstHealth = shown;
                look.figure("health_first", shown);
            }
            look.figure("health_last", shown);
        }
        look.figure("widgets_drawn", static_cast<int>(shared.widgetsDrawn.size()));
        _last = {combo, kills, hp};
    }

    // Counts the frames a number was drawn and those where it was not the game's value; keeps the
    // highest drawn.
    void compare(const Look& look, const std::string& what, int shown, int now, int before) {
        ++_counts[what + "_frames"];
        if (shown != now && shown != before) {
            ++_counts[what + "_wrong"];
            if (_counts[what + "_wrong"] <= 3) {
                look.note(what + " drawn " + std::to_string(shown) + " at frame " +
                          std::to_string(look.frame) + ", the game's " + std::to_string(now));
            }
        }
        _highest[what] = std::max(_highest[what], shown);
        look.figure(what + "_frames", _counts[what + "_frames"]);
        look.figure(what + "_wrong", _counts[what + "_wrong"]);
        look.figure(what + "_highest", _highest[what]);
    }

    static constexpr int kHealth = 5;
    static constexpr int kKills = 34;
    static constexpr int kCombo = 35;

    HudPictures _pictures;
    struct Values {
        int combo = 0;
        int kills = 0;
        int hp = 0;
    } _last;
    std::map<std::string, int> _counts;
    std::map<std::string, int> _highest;
    int _firstHealth = -1;
    std::set<std::string> _commonSeen;

public:
    Shared shared;
};

int figure(const RunReport& run, const std::string& name) {
    const auto found = run.figures.find(name);
    return found != run.figures.end() ? found->second : -1;
}

// Into the first chapter, the cutscene skipped, a pause pressed too early, the fight fought: the HUD draws
// its widgets, the combo counter shows the game's combo (ten hits and more), the kill counter the game's
// kills with its text, and the heroine's health gauge the health she has.
TEST(HudRoad, TheFightsHudShowsTheGamesComboKillsAndHealth) {
    GameFolder folder;
    constexpr int kFightEnd = TestSupport::kRoadResultFrom - 100;
    // A pause before the play clock's first second shows nothing and ends by itself.
    constexpr int kEarlyPauseAt = 1240;
    const std::string script =
        "0 -\n" + TestSupport::RoadTaps("Pad_R_Down", 10, TestSupport::kRoadSkipCutsceneAt, 30) +
        TestSupport::SampleCutsceneSkipScript(TestSupport::kRoadSkipCutsceneAt) +
        TestSupport::RoadPush("Pad_Start", kEarlyPauseAt) +
        TestSupport::SampleFightScript(TestSupport::kRoadFightRounds, TestSupport::kRoadFightFrom);
    std::ofstream(folder.root / "roads/hud.txt") << script;
    HudLooker hud;
    const RunReport run = playInProcess(folder.root, "roads/hud.txt", kFightEnd, {hud.looker()});
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_EQ(undeclaredNames(run.log), std::vector<std::string>{});
    EXPECT_EQ(refusals(run.log), kNotCarriedYet) << tail(run.log);
    std::string notes;
    for (const std::string& note : run.notes) {
        notes += note + "\n";
    }
    EXPECT_EQ(run.notes, (std::vector<std::string>{"menu 0 open", "progress 0 0", "stage cp01_lv00spt",
                                                   "paused", "resumed"}))
        << "the early pause ends by itself, and every number drawn is the game's";
    EXPECT_TRUE(printedInOrder(run, {"Pause: not before a second of play; play goes on."}));
    EXPECT_GT(figure(run, "widgets_drawn"), 10) << run.raw;
    // The common screen's loading screen covers the stage's load: its board and its row of drops.
    EXPECT_GT(figure(run, "first_drawn_loading_base"), 0) << run.raw;
    EXPECT_GT(figure(run, "first_drawn_loading_logo"), 0) << run.raw;
    EXPECT_LT(figure(run, "first_drawn_loading_logo"), TestSupport::kRoadSkipCutsceneAt);
    EXPECT_GT(figure(run, "combo_frames"), 0) << run.raw;
    EXPECT_EQ(figure(run, "combo_wrong"), 0) << notes;
    EXPECT_GE(figure(run, "combo_highest"), 10);
    EXPECT_GT(figure(run, "kills_frames"), 0) << run.raw;
    EXPECT_EQ(figure(run, "kills_wrong"), 0) << notes;
    EXPECT_GT(figure(run, "kill_text_drawn"), 0);
    EXPECT_GT(figure(run, "health_frames"), 0) << run.raw;
    EXPECT_EQ(figure(run, "health_wrong"), 0) << notes;
    // The sample's zombies walk up to her without striking: her gauge shows her whole health throughout.
    EXPECT_EQ(figure(run, "health_first"), 100);
    EXPECT_EQ(figure(run, "health_last"), 100);
}

} // namespace

namespace {

// The pause screen as it shows each page: the page (the screen's state) on each change, with the frame,
// and what each page put on the device: its elements (their models' markers name them) and its texts.
class PauseLooker {
public:
    Looker looker() {
        return [this](const Look& look) { see(look); };
    }

private:
    static std::string pageName(const CPauseUiCtrl& pause, const CGameCom& game) {
        if (!pause.IsOpen()) {
            return "closed";
        }
        if (game.GetFlag("IsPauseFreeCamera") != 0) {
            return "free camera";
        }
        switch (pause.state) {
        case CPauseUiCtrl::kMenu:
            return "grid";
        case CPauseUiCtrl::kShop:
            return "shop";
        case CPauseUiCtrl::kStatus:
            return "status";
        case CPauseUiCtrl::kTutorialList:
            return "tutorials";
        case CPauseUiCtrl::kRestart:
            return "restart";
        case CPauseUiCtrl::kRetire:
            return "retire";
        case CPauseUiCtrl::kItem:
            return "items";
        case CPauseUiCtrl::kSkillList:
            return "skill list";
        default:
            return "state " + std::to_string(pause.state);
        }
    }

    // The numbers the game holds that a page shows, written as the page writes them: the first heroine's
    // level and her health, power and defence (words 0 and 2 to 4 of her player record, shown one up),
    // the money, the first item's count.
    static std::vector<std::string> held(const std::string& page, const CGameCom& game) {
        if (page == "status") {
            const std::int32_t* record = game.GetPlayerRecord(0, 0);
            return {"Lv " + std::to_string(record[0] + 1), std::to_string(record[2] + 1),
                    std::to_string(record[3] + 1), std::to_string(record[4] + 1)};
        }
        if (page == "shop") {
            return {std::to_string(game.GetVar("PlayerMoney")) + " G"};
        }
        if (page == "items") {
            return {std::to_string(game.GetItemNum(0))};
        }
        return {};
    }

    void see(const Look& look) {
        const CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance();
        if (look.sceneName != "stage" || pause == nullptr || look.game == nullptr) {
            return;
        }
        const std::string page = pageName(*pause, *look.game);
        if (page != _page) {
            if (!_shown.empty()) {
                std::string line = "drawn on " + _page + ":";
                for (const std::string& what : _shown) {
                    line += " " + what;
                }
                look.note(line);
            }
            if (!_texts.empty()) {
                std::string line = "texts on " + _page + ":";
                for (const std::string& text : _texts) {
                    line += text + kTextSeparator;
                }
                look.note(line);
            }
            look.note("page " + page);
            _page = page;
            _shown.clear();
            _texts.clear();
            _since = 0;
        }
        // The draw thread shows the update before it: a page's first frames may still show the last one.
        if (++_since <= kSettling) {
            return;
        }
        if (_since == kSettling + 1) {
            std::string line = "held on " + page + ":";
            for (const std::string& text : held(page, *look.game)) {
                line += text + kTextSeparator;
            }
            look.note(line);
        }
        if (page == "closed" || look.device == nullptr) {
            return;
        }
        if (_tutorialPictures.empty() && CCommonUiCtrl::GetInstance() != nullptr) {
            _tutorialPictures = picturesOf(CCommonUiCtrl::GetInstance()->GetCatalog(),
                                           {{"tutorial_pic", TestSupport::TutorialPictures()}});
        }
        for (const D3D11DrawRecord& draw : look.device->draws()) {
            const std::string element = screenElementOf(draw);
            if (element.empty()) {
                continue;
            }
            _shown.insert(element);
            // The tutorial viewer's picture joints show the pictures its page names.
            for (ID3D11ShaderResourceView* view : draw.state.ps.resources) {
                const auto found = view != nullptr ? _tutorialPictures.find(view) : _tutorialPictures.end();
                if (element == "tutorial" && found != _tutorialPictures.end()) {
                    _shown.insert(found->second.name);
                }
            }
        }
        for (const std::string& text : TestSupport::drawnTexts(look.device)) {
            _texts.insert(text);
        }
    }

    std::string _page = "closed";
    std::set<std::string> _shown;
    std::set<std::string> _texts;
    std::map<ID3D11ShaderResourceView*, HudPictures::Picture> _tutorialPictures;
    int _since = 0;
    static constexpr int kSettling = 2;

public:
    static constexpr const char* kTextSeparator = "|";
};

// Pause rows: a push of the button every `every` frames from the frame on, in order.
std::string Presses(std::initializer_list<const char*> buttons, int& frame, int every = 40) {
    std::string rows;
    for (const char* button : buttons) {
        rows += TestSupport::RoadPush(button, frame);
        frame += every;
    }
    return rows;
}

TEST(HudRoad, ThePauseGridsEntriesAreVisitedAndLeftThenRestartAndRetire) {
    GameFolder folder;
    int frame = 1330;
    std::string script = "0 -\n" +
                         TestSupport::RoadTaps("Pad_R_Down", 10, TestSupport::kRoadSkipCutsceneAt, 30) +
                         TestSupport::SampleCutsceneSkipScript(TestSupport::kRoadSkipCutsceneAt);
    // The grid's cells run three to a row (status, shop, skill list; items, music, tutorials; quest,
    // free camera, options; restart, retire, back); the cursor wraps round a row.
    script += Presses({"Pad_Start", "Pad_R_Down", "Pad_R_Right"}, frame);
    script += Presses({"Pad_L_Right", "Pad_R_Down", "Pad_R_Right"}, frame);
    script += Presses({"Pad_L_Right", "Pad_R_Down", "Pad_R_Right"}, frame);
    // The tutorial list, the tutorial a new game knows (the second row) opened and read to its end, the
    // list left.
    static_assert(TestSupport::kTutorialOpenAtStart == 2);
    script +=
        Presses({"Pad_L_Down", "Pad_R_Down", "Pad_L_Down", "Pad_R_Down", "Pad_R_Down", "Pad_R_Right"}, frame);
    script += Presses({"Pad_L_Right", "Pad_R_Down", "Pad_R_Right"}, frame);
    script += Presses({"Pad_L_Down", "Pad_L_Right", "Pad_R_Down", "Pad_R_Right"}, frame);
    script += Presses({"Pad_L_Down", "Pad_L_Right", "Pad_L_Right", "Pad_R_Down", "Pad_R_Down"}, frame);
    frame += 600;
    script += Presses(
        {"Pad_Start", "Pad_L_Down", "Pad_L_Down", "Pad_L_Down", "Pad_L_Right", "Pad_R_Down", "Pad_R_Down"},
        frame);
    std::ofstream(folder.root / "roads/pause.txt") << script;
    PauseLooker pause;
    const RunReport run = playInProcess(folder.root, "roads/pause.txt", frame + 400, {pause.looker()});
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_EQ(undeclaredNames(run.log), std::vector<std::string>{});
    EXPECT_EQ(refusals(run.log), kNotCarriedYet) << tail(run.log);
    EXPECT_EQ(missingContent(run.log), std::vector<std::string>{});
    EXPECT_TRUE(printedInOrder(run, {"Pause: opened.", "Pause: the stage starts again.", "Pause: opened.",
                                     "Pause: retired to the menu.", "Scene: menu."}));
    // The pages in the order shown, and the pause screen's elements each visit drew.
    std::vector<std::string> pages;
    std::vector<std::set<std::string>> drawnOn;
    std::vector<std::set<std::string>> textsOn;
    std::vector<std::vector<std::string>> heldOn;
    for (const std::string& note : run.notes) {
        if (note.rfind("page ", 0) == 0) {
            pages.push_back(note.substr(5));
            drawnOn.emplace_back();
            textsOn.emplace_back();
            heldOn.emplace_back();
        } else if (note.rfind("drawn on ", 0) == 0 && !drawnOn.empty()) {
            std::istringstream words(note.substr(note.find(':') + 1));
            for (std::string word; words >> word;) {
                drawnOn.back().insert(word);
            }
        } else if (note.rfind("texts on ", 0) == 0 && !textsOn.empty()) {
            std::istringstream texts(note.substr(note.find(':') + 1));
            for (std::string text; std::getline(texts, text, *PauseLooker::kTextSeparator);) {
                textsOn.back().insert(text);
            }
        } else if (note.rfind("held on ", 0) == 0 && !heldOn.empty()) {
            std::istringstream texts(note.substr(note.find(':') + 1));
            for (std::string text; std::getline(texts, text, *PauseLooker::kTextSeparator);) {
                heldOn.back().push_back(text);
            }
        }
    }
    EXPECT_EQ(pages, (std::vector<std::string>{"grid", "status", "grid", "shop", "grid", "skill list", "grid",
                                               "tutorials", "grid", "items", "grid", "free camera", "grid",
                                               "restart", "closed", "grid", "retire", "closed"}))
        << run.raw;
    EXPECT_EQ(run.scenes, (std::vector<std::string>{"notice", "title", "menu", "stage", "menu"}))
        << "the retire leaves the stage for the menu";
    EXPECT_EQ(std::count(run.notes.begin(), run.notes.end(), "paused"), 2)
        << "one pause before the restart, one after";
    ASSERT_EQ(drawnOn.size(), pages.size()) << run.raw;
    const auto shows = [&](std::size_t visit, std::initializer_list<const char*> elements) {
        for (const char* element : elements) {
            EXPECT_EQ(drawnOn[visit].count(element), 1u) << pages[visit] << " draws " << element;
        }
    };
    const std::initializer_list<const char*> grid = {"ui_smaphZoom_layout", "ui_pause_smaph",
                                                     "ui_pause_pause", "ui_pause_pause_icon00"};
    shows(0, grid);
    shows(1, {"ui_pause_playerStatus", "ui_pause_playerStatus_chara00", "playerStatus_base",
              "playerStatus_expGauge", "status_paramGauge", "pnl_ring"});
    shows(3, {"ui_pause_shop", "ui_pause_shop_menu00", "new_shop_wnd", "new_shop_pnl"});
    shows(5, {"ui_pause_comboList"});
    shows(7, grid);
    shows(7, {"ui_common_window", "ui_common_window_select_list00"});
    shows(9, {"item_base"});
    shows(11, {"freeCamera_logo"});
    EXPECT_EQ(drawnOn[11].count("ui_pause_smaph"), 0u) << "the free camera hides the phone";
    shows(13, grid);
    shows(15, grid);
    shows(16, grid);
    EXPECT_EQ(drawnOn[1].count("ui_pause_shop"), 0u) << "the status page is not the shop";

    // Each page's texts through the font shaders: its captions and names, and the numbers the game holds.
    const auto says = [&](std::size_t visit, std::vector<std::string> texts) {
        texts.insert(texts.end(), heldOn[visit].begin(), heldOn[visit].end());
        for (const std::string& text : texts) {
            EXPECT_EQ(textsOn[visit].count(text), 1u) << pages[visit] << " says \"" << text << "\"";
        }
    };
    for (std::size_t visit : {0u, 2u, 13u, 15u}) {
        says(visit, {"entry 0", "entry 4", "entry 11"});
    }
    EXPECT_EQ(heldOn[1].size(), 4u) << "level, health, power, defence";
    says(1, {"Eko", "The profile of Eko", "Level", "Health", "Power", "Defence", "No ring"});
    says(3, {"Shop", "Money", "Goods", "Items or rings?"});
    says(5, {"Eko blade", "Rising Cut", "Opens at Lv 2", "Unknown skill"});
    says(9, {"Items", "Cure Gem", "What item 0 does"});
    says(13, {"Restart?", "Yes", "No"});
    says(16, {"Retire?", "Yes", "No"});
    // The tutorial list, and the viewer open over it: its title, page count and page, and the two
    // pictures the page names on its picture joints.
    says(7, {"Tutorials", "tutorial 2", "1/1", "Move with the stick and strike."});
    shows(7, {"tutorial", "tutorial_pic_move", "tutorial_pic_attack"});
}

} // namespace
