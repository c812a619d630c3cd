// The menu paths the other roads leave, played by pad alone from the first chapter's clear: the story
// menu's new game through its difficulty list into the stage, and there the pause's options zoomed into
// the phone, changing what the stage shows, and the pause's quest window zoomed in and left.
#include "Game/Context/GameCom.h"
#include "Menu/OptionUiCtrl.h"
#include "Menu/PauseUiCtrl.h"
#include "Menu/Quest/QuestUiCtrl.h"
#include "Menu/ScreenUiCtrls.h"
#include "Platform/D3D11/D3D11.h"
#include "SampleGame/SampleRoads.h"
#include "SampleGame/SampleStageTree.h"
#include "tests/PlayThrough/RoadHarness.h"
#include "tests/support/FontSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Road;
using TestSupport::RoadPush;
using TestSupport::RoadTaps;

// The HUD's player gauge (the heroine's health).
constexpr int kPlayerGauge = 5;
// Frames after the pause closes before the draws show the stage as the update left it.
constexpr int kSettling = 5;

// What the run shows as it goes, each change noted with its frame: the scene; the story menu's
// difficulty list while open and the entry it lights; the stage's difficulty and flow step; the pause's
// page, the options' page and item and the quest window's state. The texts drawn while the difficulty
// list or the zoomed quest window is open are noted once each ("list text", "quest text"). Figures: the
// stage's frames out of the pause, and those that drew the player gauge, before the pause's options and
// after them.
Looker menuPathsLooker() {
    struct Seen {
        std::string last;
        bool optionsVisited = false;
        int outOfPause = 0;
        std::set<std::string> texts;
    };
    auto seen = std::make_shared<Seen>();
    return [seen](const Look& look) {
        if (look.game == nullptr) {
            return;
        }
        CGameCom& game = *look.game;
        const auto textsAs = [&](const char* what) {
            if (look.device == nullptr) {
                return;
            }
            for (const std::string& text : TestSupport::drawnTexts(look.device)) {
                if (seen->texts.insert(std::string(what) + text).second) {
                    look.note(std::string(what) + " text " + text);
                }
            }
        };
        const auto add = [&](const std::string& name) {
            look.figure(name, (look.figures->count(name) != 0 ? (*look.figures)[name] : 0) + 1);
        };
        std::string now = look.sceneName;
        if (CGameModeUiCtrl* modes = CGameModeUiCtrl::GetInstance();
            look.sceneName == "menu" && modes != nullptr && modes->storyMenu.state == 2) {
            now += " difficulty list " + std::to_string(modes->storyMenu.dropDownCursor.value);
            textsAs("list");
        }
        if (look.sceneName == "stage") {
            now += " difficulty " + std::to_string(game.difficulty) + " flow " +
                   std::to_string(game.GetVar("FlowStep"));
            const CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance();
            const bool paused = pause != nullptr && pause->IsOpen();
            if (paused) {
                now += " pause " + std::to_string(pause->state);
                seen->optionsVisited = seen->optionsVisited || pause->state == CPauseUiCtrl::kOption;
                seen->outOfPause = 0;
            }
            if (COptionUiCtrl* option = COptionUiCtrl::GetInstance(); option != nullptr && option->open) {
                now += " option " + std::to_string(option->menu.state) + " item " +
                       std::to_string(option->menu.CurrentItem());
            }
            if (CQuestUiCtrl* quest = CQuestUiCtrl::GetInstance(); quest != nullptr && quest->state >= 0) {
                now += " quest " + std::to_string(quest->state);
                if (paused && pause->state == CPauseUiCtrl::kQuest) {
                    textsAs("quest");
                }
            }
            if (!paused && look.device != nullptr && ++seen->outOfPause > kSettling) {
                const std::string when = seen->optionsVisited ? "-after" : "-before";
                add("frames" + when);
                const auto& draws = look.device->draws();
                if (std::any_of(draws.begin(), draws.end(), [](const D3D11DrawRecord& draw) {
                        return hudWidgetOf(draw) == kPlayerGauge;
                    })) {
                    add("gauge" + when);
                }
            }
        }
        if (now != seen->last) {
            look.note(std::to_string(look.frame) + ": " + now);
            seen->last = now;
        }
    };
}

std::string pushes(const std::vector<std::pair<const char*, int>>& rows) {
    std::string text;
    for (const auto& [button, frame] : rows) {
        text += RoadPush(button, frame);
    }
    return text;
}

constexpr int kLimit = 3200;

// From the cleared save: the main menu's story entry; the story menu's cursor up from its continue onto
// the new game, whose difficulty list goes down from the normal to the hard difficulty, decided; the
// question whether to start over answered yes (the cursor left onto it) and its message OK. The new game's
// cutscene is skipped; in the stage the pause's grid goes down twice and left onto the options: R1 three
// times to the display page, down twice to the player gauge, switched off, decided and saved, then the
// options left. Left twice onto the quest: the quest window, left. The pause closed.
std::string menuPathsScript() {
    std::string script = "0 -\n" + RoadTaps("Pad_R_Up", 10, 1000, 30);
    script += pushes({{"Pad_R_Down", 1020},
                      {"Pad_L_Up", 1080},
                      {"Pad_R_Down", 1120},
                      {"Pad_L_Down", 1160},
                      {"Pad_R_Down", 1200},
                      {"Pad_L_Left", 1250},
                      {"Pad_R_Down", 1280},
                      {"Pad_R_Down", 1340}});
    script += TestSupport::SampleCutsceneSkipScript(1530);
    constexpr int P = 1700;
    script += pushes(
        {{"Pad_Start", P},        {"Pad_L_Down", P + 40},  {"Pad_L_Down", P + 60},   {"Pad_L_Left", P + 80},
         {"Pad_R_Down", P + 100}, {"Pad_R1", P + 200},     {"Pad_R1", P + 220},      {"Pad_R1", P + 240},
         {"Pad_L_Down", P + 270}, {"Pad_L_Down", P + 290}, {"Pad_L_Right", P + 310}, {"Pad_R_Down", P + 340},
         {"Pad_R_Down", P + 380}, {"Pad_R_Down", P + 420}, {"Pad_R_Right", P + 480}, {"Pad_L_Left", P + 600},
         {"Pad_L_Left", P + 620}, {"Pad_R_Down", P + 660}, {"Pad_R_Right", P + 800}, {"Pad_Start", P + 900}});
    return script;
}

bool noted(const RunReport& run, const std::string& note) {
    return std::find(run.notes.begin(), run.notes.end(), note) != run.notes.end();
}

int figure(const RunReport& run, const std::string& name) {
    const auto found = run.figures.find(name);
    return found != run.figures.end() ? found->second : -1;
}

// One boot from the first chapter's clear, by pad alone (menuPathsScript): the story menu's difficulty
// list shows the open difficulties and the locked ones; the hard difficulty chosen there is the stage's,
// whose flow runs from its start. In the stage the pause's options, zoomed into the phone, switch the
// player gauge off and save; back in the fight the gauge is no longer drawn. The pause's quest window is
// zoomed in, shows the quests and is left.
TEST(MenuPathsRoad, TheStoryDifficultyAndThePausesOptionsAndQuestByPadAlone) {
    std::vector<std::uint8_t> cleared;
    {
        GameFolder folder;
        const RunReport run = playInProcess(folder.root, TestSupport::kFirstChapterRoad, 3000);
        ASSERT_TRUE(endedInOrder(run)) << tail(run.log);
        cleared = run.save;
    }
    GameFolder folder;
    std::filesystem::create_directories(folder.root / "savedata");
    std::ofstream(folder.root / "savedata/SAVEDATA", std::ios::binary)
        .write(reinterpret_cast<const char*>(cleared.data()), static_cast<std::streamsize>(cleared.size()));
    std::ofstream(folder.root / "roads/menu-paths.txt") << menuPathsScript();
    const RunReport run = playInProcess(folder.root, "roads/menu-paths.txt", kLimit, {menuPathsLooker()});
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_EQ(undeclaredNames(run.log), std::vector<std::string>{});
    for (const std::string& refused : refusals(run.log)) {
        EXPECT_NE(std::find(kNotCarriedYet.begin(), kNotCarriedYet.end(), refused), kNotCarriedYet.end())
            << refused << " refused";
    }
    EXPECT_EQ(missingContent(run.log), std::vector<std::string>{});

    // The list opens on the normal difficulty and goes down to the hard one; the easy one is locked.
    EXPECT_TRUE(
        notesInOrder(run, {"menu difficulty list 1", "menu difficulty list 2", "stage difficulty 2"}));
    for (const char* text : {"Normal", "Hard", "Locked"}) {
        EXPECT_TRUE(noted(run, std::string("list text ") + text)) << text;
    }
    // The hard chapter's flow runs from its first step whatever step the cleared save held: its crowd
    // comes.
    EXPECT_EQ(run.enemiesSeen, TestSupport::kSampleEnemyCount);

    // The options in the pause: the display page's player gauge (item 26) switched and saved, the
    // options closed (7) back to the grid; then the quest window zoomed in (8), left (9).
    EXPECT_TRUE(notesInOrder(run, {"pause 6 option 0 item 0", "pause 6 option 3 item 26",
                                   "pause 6 option 4 item 26", "pause 6 option 5 item 26", "pause 7",
                                   "pause 0", "pause 8 quest", "pause 9", "pause 0"}));
    EXPECT_TRUE(notesInOrder(run, {"pause 8", "quest text Zombie Hunter", "pause 9"}))
        << "the quest window's titles drawn while it is zoomed into the phone";
    for (const char* text : {"Quest 1: reach its three tiers.", "Just Avoid"}) {
        EXPECT_TRUE(noted(run, std::string("quest text ") + text)) << text;
    }
    EXPECT_GT(figure(run, "gauge-before"), 100) << "drawn through the fight before the pause: " << run.raw;
    EXPECT_GT(figure(run, "frames-after"), 100) << run.raw;
    EXPECT_EQ(figure(run, "gauge-after"), -1) << "the gauge switched off is drawn no more";
}

} // namespace
