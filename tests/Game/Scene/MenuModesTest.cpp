#include "Game/Scene/CharacterSelect.h"
#include "Game/Scene/PracticeMenu.h"
#include "Game/Scene/StoryMode.h"
#include "Game/Scene/Survival.h"
#include "Game/Stage/Tutorial.h"
#include "Menu/MainMenuUiCtrl.h"
#include "Ui/TutorialViewer.h"
#include "tests/Game/Scene/MenuFixture.h"

#include <stdexcept>

namespace {

// The modes under the parent with the main menu screen; a character select they open is found and
// answered by hand.
class MenuModesTest : public TestSupport::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        menu.Init();
        menu.Load(&catalog, "MainMenu");
        // No screen data here: the mode tasks run with the menu unbuilt.
        EXPECT_THROW(menu.Setup(), std::out_of_range);
    }
    template <typename T> T* child(Xellib::Task* mode) {
        for (Xellib::Task* task = mode->firstChild(); task != nullptr; task = task->nextSibling()) {
            if (auto* found = dynamic_cast<T*>(task);
                found != nullptr && found->state() != Xellib::Task::Finished) {
                return found;
            }
        }
        return nullptr;
    }
    TCharacterSelect* select(Xellib::Task* mode) { return child<TCharacterSelect>(mode); }
    // The select reports an event to the mode and goes.
    void answer(Xellib::Task* mode, std::int32_t event) {
        TCharacterSelect* found = select(mode);
        ASSERT_NE(found, nullptr);
        found->setState(Xellib::Task::Finished);
        mode->postEvent(event);
        frames(2);
    }

    CMainMenuUiCtrl menu;
};

TEST_F(MenuModesTest, BeforeTheFinalChapterIsClearedNewGameAndContinueStartAtOnce) {
    struct Case {
        std::int32_t decision;
        std::int32_t report;
    };
    for (const Case& c : {Case{CGameModeUiCtrl::kNewGame, 9}, Case{CGameModeUiCtrl::kContinue, 10},
                          Case{CGameModeUiCtrl::kBack, 13}}) {
        parent.events.clear();
        auto* story = new TStoryMode(&game);
        parent.appendChild(story);
        frames(6);
        ASSERT_EQ(story->GetScreen().storyMenu.state, 0) << "the story menu is open";
        story->GetScreen().storyDecision = c.decision;
        EXPECT_EQ(untilReport(), c.report);
        EXPECT_EQ(select(story), nullptr);
        EXPECT_EQ(game.GetFlag("UseInitialCharacter"), 1);
        EXPECT_EQ(game.gameMode, 1);
    }
    EXPECT_EQ(game.continueFlowStep, 4);
    EXPECT_EQ(game.continueArea, 2);
    EXPECT_EQ(game.continueEvent, 7);
    EXPECT_EQ(game.continueFlag, 1);
}

TEST_F(MenuModesTest, AfterTheFinalChapterTheStoryGoesThroughTheSelectAndCancelsBackWhereItCameFrom) {
    game.SetVar("ResultChapterRank24_3", 2);
    auto* story = new TStoryMode(&game);
    parent.appendChild(story);
    frames(6);
    story->GetScreen().storyDecision = CGameModeUiCtrl::kNewGame;
    frames(4);
    EXPECT_EQ(game.GetFlag("UseInitialCharacter"), 0);
    ASSERT_NE(select(story), nullptr);
    EXPECT_EQ(select(story)->GetRequest().confirmEvent, 9);
    EXPECT_EQ(select(story)->GetRequest().cancelEvent, 6);
    EXPECT_TRUE(parent.events.empty());
    answer(story, 6);
    EXPECT_EQ(game.gameMode, 1);
    EXPECT_EQ(story->GetScreen().page, 0);
    EXPECT_EQ(story->GetScreen().storyDecision, CGameModeUiCtrl::kNone) << "the story menu opens again";

    // A chapter chosen in the chapter select.
    story->GetScreen().subScreen = 1;
    story->GetScreen().chapterListState = -1;
    story->GetScreen().chapterDecision = 1;
    frames(4);
    ASSERT_NE(select(story), nullptr);
    EXPECT_EQ(select(story)->GetRequest().cancelEvent, 7);
    answer(story, 7);
    EXPECT_EQ(game.gameMode, 5);
    EXPECT_EQ(story->GetScreen().page, 1);
    EXPECT_EQ(story->GetScreen().chapterListState, 0) << "the chapter select opens again";
    story->GetScreen().chapterListState = -1;
    story->GetScreen().chapterDecision = 1;
    frames(4);
    answer(story, 9);
    EXPECT_EQ(untilReport(), 11);
}

TEST_F(MenuModesTest, SurvivalShowsItsTutorialOnceAndAMissionAsksForTheFlowCharacters) {
    struct Case {
        std::int32_t mode;
        std::uint8_t missionFlag;
    };
    CTutorialViewer* viewer = CTutorialViewer::GetCommon();
    for (const Case& c : {Case{3, 0}, Case{2, 1}}) {
        parent.events.clear();
        auto* survival = new TSurvival(&game);
        parent.appendChild(survival);
        frames(8);
        EXPECT_EQ(game.GetFlag("OpenTutorial15"), 1);
        EXPECT_EQ(survival->GetScreen().listState, 0) << "the list is open";
        // The first time the tutorial holds the list until the player has gone through it; stepping back
        // from its first page does not close it.
        const bool first = c.mode == 3;
        EXPECT_EQ(child<TTutorial>(survival) != nullptr, first);
        if (first) {
            EXPECT_EQ(viewer->GetEntry().number, 15);
            press(TestSupport::kPadCancel);
            frames(3);
            EXPECT_EQ(survival->GetModeState(), 4);
            press(TestSupport::kPadDecide);
            frames(2);
        }
        EXPECT_EQ(survival->GetModeState(), 5);
        game.gameMode = c.mode;
        survival->GetScreen().listState = -1;
        survival->GetScreen().listDecision = 1;
        frames(2);
        ASSERT_NE(select(survival), nullptr);
        EXPECT_EQ(select(survival)->GetRequest().missionFlag, c.missionFlag);
        answer(survival, 9);
        EXPECT_EQ(untilReport(), 11);
    }
    // Cancelling the list goes back to the menu.
    parent.events.clear();
    game.SetFlag("OpenTutorial15", 0);
    auto* survival = new TSurvival(&game);
    parent.appendChild(survival);
    frames(8);
    press(TestSupport::kPadDecide);
    frames(2);
    survival->GetScreen().listState = -1;
    survival->GetScreen().listDecision = -1;
    EXPECT_EQ(untilReport(), 13);
}

TEST_F(MenuModesTest, PracticeStartedReportsItsEventAndCancelledReturnsToTheMenu) {
    struct Case {
        std::int32_t result;
        std::int32_t report;
        std::int32_t variant;
    };
    for (const Case& c : {Case{1, 13, 0}, Case{0, 12, 1}}) {
        parent.events.clear();
        common.CloseWipe();
        frame();
        menu.subScreen = CMainMenuUiCtrl::kMenuList;
        auto* practice = new TPracticeMenu(&game, 12);
        parent.appendChild(practice);
        frames(10);
        ASSERT_EQ(menu.subScreen, CMainMenuUiCtrl::kPractice);
        menu.practiceResult = c.result;
        if (c.result == 0) {
            menu.practiceState = -1;
            frames(2);
            answer(practice, 7);
            EXPECT_EQ(menu.practiceState, 0) << "the panel opens again";
            menu.practiceResult = 0;
            menu.practiceState = -1;
            frames(2);
            commonAnimates = false;
            answer(practice, 9);
        } else {
            commonAnimates = false;
            menu.practiceState = -1;
        }
        EXPECT_EQ(untilReport(), c.report);
        commonAnimates = true;
        EXPECT_EQ(common.wipe.variant, c.variant);
        EXPECT_EQ(common.wipe.state, 1) << "covering";
    }
}

} // namespace
