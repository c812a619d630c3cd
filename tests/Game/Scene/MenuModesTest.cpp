#include "Game/Scene/CharacterSelect.h"
#include "Game/Scene/PracticeMenu.h"
#include "Game/Scene/StoryMode.h"
#include "Game/Scene/Survival.h"
#include "Menu/CharaSelectUiCtrl.h"
#include "Menu/MainMenuUiCtrl.h"
#include "Menu/StoryMenu.h"
#include "SampleGame/ModeContent.h"
#include "tests/Game/Scene/BootedMenuFixture.h"

#include <string>
#include <vector>

namespace {

using StageTest::findChild;

// The booted game with the modes' screens and the character select; the player answers everything by pad,
// from a save whose variables the data holds.
class MenuModesTest : public StageTest::BootedMenuFixture {
protected:
    TMenuScene* openModes(std::vector<std::string> open) {
        withMenuScreens(std::move(open));
        TestSupport::AddModeContent(tree);
        return openMenuList();
    }
    static TCharacterSelect* select(Xellib::Task* mode) { return findChild<TCharacterSelect>(mode); }
    // Decide taps until the mode opens its character select, then frames until the select takes input.
    TCharacterSelect* decideIntoTheSelect(Xellib::Task* mode) {
        if (!tapUntil(
                TestSupport::kPadDecide, [&] { return select(mode) != nullptr; }, 600)) {
            ADD_FAILURE() << "no character select";
            return nullptr;
        }
        // Looked up each frame: the task is the mode's to replace while it comes up.
        if (!runUntil(
                [&] {
                    TCharacterSelect* found = select(mode);
                    return found != nullptr && found->GetSelectUi().GetMenu().state == 1;
                },
                600)) {
            ADD_FAILURE() << "the character select never took input";
            return nullptr;
        }
        return select(mode);
    }
    // The cancel button leaves the select; the mode takes over again.
    bool cancelTheSelect(Xellib::Task* mode) {
        press(TestSupport::kPadCancel);
        return runUntil([&] { return select(mode) == nullptr; }, 600);
    }
    // Up onto the start button, decide, and yes.
    void startFromTheSelect(TCharacterSelect* found) {
        press(TestSupport::kPadUp);
        ASSERT_TRUE(
            runUntil([&] { return found->GetSelectUi().GetMenu().state == CCharaSelectMenu::kOnStart; }, 60));
        press(TestSupport::kPadDecide);
    }
    // The story menu's items take the pad once its window is in.
    bool storyMenuTakesInput(TStoryMode* story) {
        return runUntil([&] { return story->GetScreen().storyMenu.state == 1; }, 300) && (frames(20), true);
    }
};

// The story menu's cancel goes back to the main menu. Once the final chapter has a rank, the story's new
// game goes through the character select (whose cancel
// brings the story menu back), and so does a chapter of the chapter select (whose cancel brings the
// chapter select back); the select's start leaves the menu for the chapter's stage.
TEST_F(MenuModesTest, AfterTheFinalChapterTheStoryGoesThroughTheSelectAndCancelsBackWhereItCameFrom) {
    tree.moreVariables = [](TestSupport::ScriptVariablePackWriter& pack) {
        pack.region("play_var").i32("ResultChapterRank24_3", 2);
    };
    TMenuScene* menu = openModes({"OpenMenu00", "OpenChapter00", "OpenChapterDifficulty01"});
    ASSERT_NE(menu, nullptr);
    press(TestSupport::kPadDecide);
    TStoryMode* story = nullptr;
    ASSERT_TRUE(runUntil([&] { return (story = findChild<TStoryMode>(menu)) != nullptr; }, 300));
    ASSERT_TRUE(storyMenuTakesInput(story));
    // Its cancel goes back to the main menu, whose story entry opens it again.
    press(TestSupport::kPadCancel);
    ASSERT_TRUE(backOnTheMainMenu<TStoryMode>(menu));
    press(TestSupport::kPadDecide);
    ASSERT_TRUE(runUntil([&] { return (story = findChild<TStoryMode>(menu)) != nullptr; }, 300));
    ASSERT_TRUE(storyMenuTakesInput(story));

    TCharacterSelect* found = decideIntoTheSelect(story);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(game().GetFlag("UseInitialCharacter"), 0);
    EXPECT_EQ(found->GetRequest().confirmEvent, 9);
    EXPECT_EQ(found->GetRequest().cancelEvent, 6);
    ASSERT_TRUE(cancelTheSelect(story));
    EXPECT_EQ(findChild<TStoryMode>(menu), story) << "the mode goes on";
    EXPECT_EQ(game().gameMode, 1);
    EXPECT_EQ(story->GetScreen().page, 0);
    ASSERT_TRUE(storyMenuTakesInput(story)) << "the story menu opens again";
    EXPECT_EQ(story->GetScreen().storyDecision, CGameModeUiCtrl::kNone);

    // Down onto the chapter select, a chapter, the select; its cancel, the chapter select.
    for (int i = 0; i < 3 && StoryItemCursor().value != CStoryMenu::kChapterSelect; ++i) {
        press(TestSupport::kPadDown);
    }
    ASSERT_EQ(StoryItemCursor().value, CStoryMenu::kChapterSelect);
    press(TestSupport::kPadDecide);
    ASSERT_TRUE(runUntil([&] { return story->GetScreen().page == 1; }, 300));
    EXPECT_EQ(game().gameMode, 5);
    found = decideIntoTheSelect(story);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetRequest().cancelEvent, 7);
    ASSERT_TRUE(cancelTheSelect(story));
    EXPECT_EQ(game().gameMode, 5);
    EXPECT_EQ(story->GetScreen().page, 1);
    EXPECT_TRUE(runUntil([&] { return story->GetScreen().chapterListState == CChapterList::kList; }, 300))
        << "the chapter select opens again";

    found = decideIntoTheSelect(story);
    ASSERT_NE(found, nullptr);
    startFromTheSelect(found);
    EXPECT_TRUE(tapUntil(
        TestSupport::kPadDecide, [&] { return stageScene() != nullptr; }, 1200))
        << "the chapter's stage after the select";
}

// The survival select: the survival run asks the select for the flow's characters without the mission
// flag, a mission with it; the select's cancel brings the list back.
TEST_F(MenuModesTest, TheSurvivalRunAndAMissionAskTheSelectWithTheirOwnFlag) {
    TMenuScene* menu = openModes({"OpenMenu01", "OpenMission00", "OpenMission01", "OpenTutorial15"});
    ASSERT_NE(menu, nullptr);
    press(TestSupport::kPadDown);
    press(TestSupport::kPadDecide);
    TSurvival* survival = nullptr;
    ASSERT_TRUE(survivalSelectTakesInput(menu, survival));
    TCharacterSelect* found = decideIntoTheSelect(survival);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(game().gameMode, 3);
    EXPECT_EQ(found->GetRequest().missionFlag, 0);
    ASSERT_TRUE(cancelTheSelect(survival));
    ASSERT_TRUE(survivalSelectTakesInput(menu, survival)) << "the list opens again";

    press(TestSupport::kPadRight);
    found = decideIntoTheSelect(survival);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(game().gameMode, 2);
    EXPECT_EQ(found->GetRequest().missionFlag, 1);
}

// Practice: the page's cancel goes back to the main menu with the plain wipe; its start goes through the
// select, whose cancel opens the page again, and whose start leaves the menu with the stage's wipe.
TEST_F(MenuModesTest, PracticeCancelledReturnsToTheMenuAndStartedLeavesThroughTheSelect) {
    TMenuScene* menu = openModes({"OpenMenu01", "OpenMenu02", "OpenMenu03", "OpenPracticeEnemy03"});
    ASSERT_NE(menu, nullptr);
    CMainMenuUiCtrl& mainMenu = menu->GetMainMenu();
    CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    const auto openPractice = [&] {
        // Down onto the practice entry, where the cursor stays once the mode is left.
        for (int i = 0; i < 3 && mainMenu.menuList.cursor != 3; ++i) {
            press(TestSupport::kPadDown);
        }
        press(TestSupport::kPadDecide);
        return runUntil(
            [&] {
                return findChild<TPracticeMenu>(menu) != nullptr &&
                       mainMenu.subScreen == CMainMenuUiCtrl::kPractice && mainMenu.practiceState == 1;
            },
            400);
    };
    ASSERT_TRUE(openPractice());
    press(TestSupport::kPadCancel);
    ASSERT_TRUE(runUntil([&] { return findChild<TPracticeMenu>(menu) == nullptr; }, 300));
    EXPECT_EQ(common->wipe.variant, 0);
    ASSERT_TRUE(backOnTheMainMenu<TPracticeMenu>(menu));

    ASSERT_TRUE(openPractice());
    TPracticeMenu* practice = findChild<TPracticeMenu>(menu);
    TCharacterSelect* found = decideIntoTheSelect(practice);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(game().gameMode, 4);
    ASSERT_TRUE(cancelTheSelect(practice));
    ASSERT_TRUE(runUntil([&] { return mainMenu.practiceState == 1; }, 300))
        << "the page opens again: " << mainMenu.practiceState << " " << mainMenu.subScreen << " "
        << practice->GetModeState();

    found = decideIntoTheSelect(practice);
    ASSERT_NE(found, nullptr);
    startFromTheSelect(found);
    // The menu scene goes as the practice reports.
    TControlScene* controller = loader->GetControlScene();
    ASSERT_TRUE(tapUntil(
        TestSupport::kPadDecide, [&] { return findChild<TMenuScene>(controller) != menu; }, 600));
    EXPECT_EQ(common->wipe.variant, 1);
}

} // namespace
