// The game modes behind the main menu played by pad alone, after the first chapter's clear has opened
// them: the chapter select, survival, a mission and practice, each through the character select into
// its stage.
#include "Game/Context/GameCom.h"
#include "Game/Scene/CharacterSelect.h"
#include "Game/Scene/CharacterSelectScene.h"
#include "Game/Scene/PracticeMenu.h"
#include "Game/Scene/StoryMode.h"
#include "Game/Scene/Survival.h"
#include "Menu/ChapterList.h"
#include "Menu/CharaSelectUiCtrl.h"
#include "Menu/MainMenuUiCtrl.h"
#include "Menu/PracticePage.h"
#include "SampleGame/MenuScreenWriters.h"
#include "SampleGame/ModeRoads.h"
#include "SampleGame/SampleRoads.h"
#include "tests/PlayThrough/RoadHarness.h"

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

// What the modes' screens show, noted once each as the player meets them, read off the screen: the main
// menu's entries drawn open (bright) or locked (grey), the entry the chapter or mission list draws first
// and the practice foe's name as the practice page draws it. The character select's carousel and the field
// the practice stage runs on are the game's: the carousel turns to the partner while its second preview is
// still being built, and the arena is drawn with the common floor.
Looker screensLooker() {
    auto seen = std::make_shared<std::set<std::string>>();
    auto listFrames = std::make_shared<int>(0);
    return [seen, listFrames](const Look& look) {
        const auto once = [&](const std::string& key, const std::string& text) {
            if (seen->insert(key).second) {
                look.note(text);
            }
        };
        if (look.screen == nullptr) {
            return;
        }
        CMainMenuUiCtrl* menu = CMainMenuUiCtrl::GetInstance();
        if (look.sceneName == "menu" && menu != nullptr && menu->listState == 0) {
            std::string entries;
            for (int entry = 0; entry < CMainMenuUiCtrl::kEntryCount; ++entry) {
                const std::string label = "entry " + std::to_string(entry);
                const auto texts = look.screen->texts();
                const auto drawn = std::find_if(texts.begin(), texts.end(), [&](const ShownText& text) {
                    return text.text == label && text.alpha > 0.0f;
                });
                entries += drawn == texts.end() ? '-' : drawn->color[0] > 0.7f ? '1' : '0';
            }
            // The list's first frame draws the copy made before its entries took their styles.
            *listFrames += 1;
            if (entries.find('-') == std::string::npos && *listFrames > 2) {
                once("menu " + entries, "main menu " + entries);
            }
        } else {
            *listFrames = 0;
        }
        const auto listed = [&](const char* what, CChapterList& list) {
            const char* title = list.slots[1].entry.titleText;
            // The first entry's title as the device drew it.
            if (list.state == 0 && look.screen->shows({title != nullptr ? title : ""})) {
                once(what, std::string(what) + " " + (title != nullptr ? title : "(none)") + " of " +
                               std::to_string(list.entryCount));
            }
        };
        if (auto* story = findTask<TStoryMode>(look.scene);
            story != nullptr && story->GetScreen().page == 1) {
            listed("chapters", story->GetScreen().chapterList);
        }
        if (auto* survival = findTask<TSurvival>(look.scene)) {
            listed("missions", survival->GetScreen().chapterList);
        }
        // The practice foe: the page's foe and whether the page draws its name.
        if (menu != nullptr && menu->subScreen == CMainMenuUiCtrl::kPractice && menu->practiceState == 1) {
            const CPracticePage::ENEMY* foe = menu->practicePage.settings.GetEnemy();
            const bool named = look.screen->shows({TestSupport::kPracticeZombieName});
            once("practice " + std::to_string(named),
                 std::string("practice foe ") + (foe != nullptr ? foe->name : "(none)") +
                     (named ? std::string(" drawn as ") + TestSupport::kPracticeZombieName : ""));
        }
        // The carousel as the scene holds it: the heroines shown, their preview pawns and the first row's.
        if (auto* select = findTask<TCharacterSelect>(look.scene);
            select != nullptr && select->GetSelectUi().GetMenu().state == 1) {
            const CCharaSelectMenu& shown = select->GetSelectUi().GetMenu();
            int built = 0;
            for (std::int32_t slot = 0; slot < 3; ++slot) {
                const TPreviewCharacter* preview = select->GetScene()->GetSlot(slot).preview;
                built += preview != nullptr && preview->GetPawn() != nullptr ? 1 : 0;
            }
            once("select", "select " + std::to_string(select->GetScene()->GetShownCount()) + " heroines, " +
                               std::to_string(built) + " previews, heroine " +
                               std::to_string(shown.RowCharacter(0)) + " leads");
        }
        if (look.sceneName == "stage" && look.game->gameMode == 4) {
            once("arena", std::string("practice in ") + look.game->practice.stageName.GetString());
        }
    };
}

// The first chapter's clear, shared by the suite: every mode road starts from its save.
class ModeRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        GameFolder folder;
        const RunReport run = playInProcess(folder.root, TestSupport::kFirstChapterRoad, 3000);
        ASSERT_TRUE(endedInOrder(run)) << tail(run.log);
        s_cleared = run.save;
        s_clearTexts = run.texts;
    }
    static void TearDownTestSuite() {
        s_cleared.clear();
        s_clearTexts.clear();
    }
    // A fresh game folder holding the cleared save.
    static void putClearedSave(const GameFolder& folder) {
        ASSERT_FALSE(s_cleared.empty());
        std::filesystem::create_directories(folder.root / "savedata");
        std::ofstream(folder.root / "savedata/SAVEDATA", std::ios::binary)
            .write(reinterpret_cast<const char*>(s_cleared.data()),
                   static_cast<std::streamsize>(s_cleared.size()));
    }
    // What the run's log says is missing, but for the lines given.
    static void expectACleanRun(const RunReport& run, const std::vector<std::string>& missing = {}) {
        EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
        EXPECT_EQ(undeclaredNames(run.log), std::vector<std::string>{});
        for (const std::string& refused : refusals(run.log)) {
            EXPECT_NE(std::find(kNotCarriedYet.begin(), kNotCarriedYet.end(), refused), kNotCarriedYet.end())
                << refused << " refused";
        }
        EXPECT_EQ(missingContent(run.log), missing);
    }
    static bool noted(const RunReport& run, const std::string& note) {
        return std::find(run.notes.begin(), run.notes.end(), note) != run.notes.end();
    }

    static std::vector<std::uint8_t> s_cleared;
    static std::vector<std::string> s_clearTexts;
};
std::vector<std::uint8_t> ModeRoad::s_cleared;
std::vector<std::string> ModeRoad::s_clearTexts;

// Back on the main menu after the clear, the notice of what it opened is drawn.
TEST_F(ModeRoad, TheClearsNoticeShowsOnTheWayBackToTheMenu) {
    EXPECT_NE(std::find(s_clearTexts.begin(), s_clearTexts.end(), "New modes are open in the main menu."),
              s_clearTexts.end())
        << ::testing::PrintToString(s_clearTexts);
}

// From the cleared save, four players at once: the chapter select, survival, a mission and practice,
// each by pad alone through the character select (its carousel shows the two open heroines as preview
// pawns, the first leading) into its stage: the first chapter again, the survival run, the first
// mission's script and the zombie in the arena.
TEST_F(ModeRoad, TheClearOpensTheModesEachThroughTheCharacterSelectIntoItsStage) {
    constexpr int kLimit = 1600;
    // No music is chosen for practice: the arena plays the empty name, which the sound kit cannot find.
    const std::string silentArena =
        "[perid error] : W2010031: Cannot find the cue '' in any loaded cue sheet.";
    struct Case {
        const char* road;
        std::string list;
        const char* stage;
        std::vector<std::string> missing;
        // The foes the stage has placed by the run's end: practice places its own at once.
        int foes = 0;
        // A further note the stage shows, when any.
        const char* more = nullptr;
    };
    const Case cases[] = {
        {TestSupport::kChapterSelectRoad, "chapters Chapter title 0 of 1", "stage cp01_lv00spt", {}},
        {TestSupport::kSurvivalRoad, "missions Mission title 0 of 9", "stage sv01_lv00spt", {}},
        {TestSupport::kMissionRoad, "missions Mission title 0 of 9", "stage sm01_lv00spt", {}},
        {TestSupport::kPracticeRoad,
         std::string("practice foe zk00_zmbman drawn as ") + TestSupport::kPracticeZombieName,
         "stage test_00spt",
         {silentArena},
         1,
         "practice in bg06_arena"}};
    std::vector<std::unique_ptr<GameFolder>> folders;
    std::vector<pid_t> runs;
    for (const Case& c : cases) {
        folders.push_back(std::make_unique<GameFolder>());
        putClearedSave(*folders.back());
        runs.push_back(startRun(folders.back()->root, c.road, kLimit, {screensLooker()}));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.road);
        const RunReport run = finishRun(runs[i], folders[i]->root);
        expectACleanRun(run, c.missing);
        EXPECT_EQ(run.scenes, (std::vector<std::string>{"notice", "title", "menu", "stage"}));
        // Every entry drawn open, each time the list is up.
        for (const std::string& note : run.notes) {
            EXPECT_TRUE(note.rfind("main menu ", 0) != 0 || note == "main menu 11111111") << note;
        }
        EXPECT_TRUE(noted(run, "main menu 11111111")) << "the main menu's entries were not all drawn open\n"
                                                      << run.raw;
        EXPECT_TRUE(noted(run, c.list)) << "the list drew \"" << c.list << "\"\n" << run.raw;
        EXPECT_TRUE(noted(run, "select 2 heroines, 2 previews, heroine 0 leads")) << run.raw;
        EXPECT_TRUE(noted(run, c.stage)) << run.raw;
        EXPECT_TRUE(c.more == nullptr || noted(run, c.more)) << run.raw;
        EXPECT_EQ(run.enemiesSeen, c.foes);
    }
}

} // namespace
