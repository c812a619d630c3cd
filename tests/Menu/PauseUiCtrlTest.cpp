/*
 * Runs the pause screen frame by frame under simulated button presses and checks where its state
 * machine ends up. The fixture builds the pause and common screens from written test data, and the
 * two share the common window, which shows both the confirm question and the tutorial list. A test
 * normally calls openGrid first, which leaves the grid active on the first cell, and then decide,
 * which walks to a cell and presses the button. The chosen entry takes effect only in the
 * following update, so one more run comes before the state is checked. A derived fixture leaves
 * one element out to cover a setup that fails.
 */
#include "Menu/PauseUiCtrl.h"

#include "Game/Context/GameCom.h"
#include "Menu/Music/MusicUiCtrl.h"
#include "Menu/OptionUiCtrl.h"
#include "Menu/Quest/QuestUiCtrl.h"
#include "Menu/ScreenUiCtrls.h"
#include "SampleGame/Declarations.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/UiRoot.h"
#include "tests/support/ScreenKit.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Button bits as press takes them; each constant is a single bit, so they could be combined in one
// call.
constexpr std::uint32_t kPauseRight = 1u << 1;
constexpr std::uint32_t kPauseDown = 1u << 2;
constexpr std::uint32_t kPauseCancel = 1u << 4;
constexpr std::uint32_t kPauseDecide = 1u << 7;

// The pause screen built from the shared pause writer, with the common screen (its widgets without
// elements) and the windows the phone zoom borrows from the options, quest and music screens.
class PauseUiCtrlTest : public TestSupport::ScreenFixture {
protected:
    // Screen data, variables and texts are all declared before loadScreens and files.boot, because
    // the Init, Load and Setup calls after them work on that data.
    void SetUp() override {
        ScreenFixture::SetUp();
        pauseScreen(TestSupport::PauseScreenWriter(leftOut()));
        element("option", {.name = "option_base"});
        element("Quest", {.name = "quest_wnd"});
        element("Music", {.name = "wnd_music"});
        TestSupport::DeclarePlayerVariables(variables);
        TestSupport::DeclarePauseVariables(variables);
        files.addGameTexts("en", TestSupport::PauseGameTexts());
        files.addGameTexts("ja", TestSupport::PauseGameTexts());
        loadScreens();
        files.boot();
        common.Init();
        pause.Init();
        pause.Load(&catalog, "Pause");
        // With an element left out Setup throws, so the derived test calls it itself inside
        // EXPECT_THROW. The virtual call reaches the override because SetUp runs after
        // construction.
        if (leftOut().empty()) {
            pause.Setup();
        }
    }
    // Elements left out of the pause screen ("name:index").
    virtual std::vector<std::string> leftOut() const { return {}; }
    // Releases in the reverse order of Init, and before the base fixture takes down what the
    // screens were built on.
    void TearDown() override {
        pause.Release();
        common.Release();
        ScreenFixture::TearDown();
    }
    // Only the phone zoom test initialises and loads these three screens; the other tests leave
    // them as constructed.
    void releaseScreens() override {
        option.Release();
        quest.Release();
        music.Release();
    }

    // One frame: the pause screen as its task updates it, the common screen, then the elements.
    void run(int frames = 1) { step(pause, common, frames); }
    // Each call costs one full frame, which counts wherever a test depends on the number of
    // updates.
    void input(std::uint32_t bits) {
        press(bits);
        run();
    }
    // A new pause, run until the grid takes input.
    void openGrid() {
        // Closing first lets a table-driven test call this from whatever page the previous case
        // left open. The limit of 20 frames keeps a grid that never becomes active from hanging
        // the test. A failed ASSERT here returns only from this helper, not from the calling test.
        pause.Close();
        pause.OpenPause();
        for (int i = 0; i < 20 && pause.menuList.GetState() != CPauseMenuList::kActive; ++i) {
            run();
        }
        ASSERT_EQ(pause.menuList.GetState(), CPauseMenuList::kActive);
    }
    // The cursor onto a cell from the first one, then decided; the entry is acted on in the next update.
    void decide(int cell) {
        // The grid has three columns, so the quotient gives the rows and the remainder the
        // columns: cell 7 takes two downs and one right, cell 11 three downs and two rights. This
        // holds only when the cursor starts on cell 0.
        for (int i = 0; i < cell / 3; ++i) {
            input(kPauseDown);
        }
        for (int i = 0; i < cell % 3; ++i) {
            input(kPauseRight);
        }
        // Checked before the press, so a wrong cursor move is reported as such and not as a wrong
        // page.
        ASSERT_EQ(pause.menuList.GetCell(), cell);
        input(kPauseDecide);
    }
    // Snapshot keyed by name and index, since elements can share a name. Two snapshots compare
    // equal only if the same elements exist with the same flags.
    std::map<std::pair<std::string, int>, bool> renderFlags() {
        std::map<std::pair<std::string, int>, bool> flags;
        for (const auto& [key, element] : pause.GetElements()) {
            flags[{key.name, key.index}] = element->isRendered();
        }
        return flags;
    }
    // The element a borrowed window is parented to while the phone is zoomed in.
    CScriptUi* layout() { return pause.GetElement("ui_smaphZoom_layout", 0); }
    CScriptUi* frameElement() { return pause.GetElement("ui_pause_smaph", 0); }

    TestSupport::TextPackFolder files;
    CCommonUiCtrl common{&game};
    CPauseUiCtrl pause{&game};
    COptionUiCtrl option{&game};
    CQuestUiCtrl quest{&game};
    CMusicUiCtrl music{&game};
};

// Cell 7, the free camera, is not in the table because it has a test of its own. Every case
// reopens the pause from the page the previous case reached, which also shows that the old cursor
// position is dropped.
TEST_F(PauseUiCtrlTest, AnEntryIsActedOnInTheNextUpdateAndANewPauseStartsOnTheFirstCell) {
    const struct {
        int cell;
        std::int32_t state;
    } cases[] = {
        {0, CPauseUiCtrl::kStatus},  {1, CPauseUiCtrl::kShop},   {2, CPauseUiCtrl::kSkillList},
        {3, CPauseUiCtrl::kItem},    {4, CPauseUiCtrl::kMusic},  {5, CPauseUiCtrl::kTutorialList},
        {6, CPauseUiCtrl::kQuest},   {8, CPauseUiCtrl::kOption}, {9, CPauseUiCtrl::kRestart},
        {10, CPauseUiCtrl::kRetire},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        openGrid();
        EXPECT_EQ(pause.menuList.GetCell(), 0);
        decide(c.cell);
        EXPECT_EQ(pause.state, CPauseUiCtrl::kMenu) << "decided, not yet acted on";
        // The script variable counts from one: cell 3 stores 4. It is already set while the state
        // is still kMenu.
        EXPECT_EQ(game.GetVar("ActivePauseMenuIdx"), c.cell + 1);
        run();
        EXPECT_EQ(pause.state, c.state);
    }
    // The twelfth cell closes the pause like cancel; the task then sees it closed.
    openGrid();
    // Closing is not checked at once; the eight frames give it time to finish.
    decide(11);
    run(8);
    EXPECT_FALSE(pause.IsOpen());
}

// Unlike a new pause, which starts on cell 0, coming back from a page keeps the cursor on the cell
// that was decided, here 3.
TEST_F(PauseUiCtrlTest, APageReturnsToTheGridOnTheEntryThatOpenedIt) {
    openGrid();
    decide(3);
    run();
    ASSERT_EQ(pause.state, CPauseUiCtrl::kItem);
    ASSERT_EQ(pause.itemPage.state, CItemPage::kActive);
    input(kPauseCancel);
    // Two separate waits follow: this one for the pause state to return to kMenu, the later one
    // for the grid itself to take input. Both are capped at 20 frames so that a stuck transition
    // fails instead of looping.
    for (int i = 0; i < 20 && pause.state != CPauseUiCtrl::kMenu; ++i) {
        run();
    }
    ASSERT_EQ(pause.state, CPauseUiCtrl::kMenu);
    EXPECT_EQ(pause.menuList.GetCell(), 3);
    for (int i = 0; i < 20 && pause.menuList.GetState() != CPauseMenuList::kActive; ++i) {
        run();
    }
    EXPECT_EQ(pause.menuList.GetState(), CPauseMenuList::kActive) << "the grid takes input again";
    EXPECT_TRUE(pause.IsOpen());
}

// The question starts on yes, so decide alone confirms, while right and then decide answers no.
// The first case leaves restartRequested set and the second expects it false, so opening a new
// pause also has to clear the old request.
TEST_F(PauseUiCtrlTest, YesConfirmsExactlyOneRequestAndNoOrCancelGoesBackToTheGrid) {
    const struct {
        const char* name;
        int cell;
        std::vector<std::uint32_t> answer;
        bool restart;
        bool retire;
    } cases[] = {
        {"restart yes", 9, {kPauseDecide}, true, false},
        {"retire yes", 10, {kPauseDecide}, false, true},
        {"restart no", 9, {kPauseRight, kPauseDecide}, false, false},
        {"retire cancel", 10, {kPauseCancel}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openGrid();
        decide(c.cell);
        run();
        ASSERT_EQ(common.commonWindow.mode, 1) << "the question is up";
        for (const std::uint32_t bits : c.answer) {
            input(bits);
        }
        // Within a frame the pause is updated before the common screen, so it gets one more frame
        // to pick up an answer given there.
        run();
        EXPECT_EQ(pause.restartRequested, c.restart);
        EXPECT_EQ(pause.retireRequested, c.retire);
        const bool confirmed = c.restart || c.retire;
        // A confirmed request closes the pause by itself and leaves the flag set for a reader; a
        // refused one keeps the pause open on the grid.
        EXPECT_EQ(pause.IsOpen(), !confirmed);
        EXPECT_EQ(pause.state, confirmed ? CPauseUiCtrl::kClosed : CPauseUiCtrl::kMenu);
        if (confirmed) {
            EXPECT_FALSE(frameElement()->isRendered());
        }
    }
}

TEST_F(PauseUiCtrlTest, LeavingTheFreeCameraGivesEveryElementItsRenderFlagBack) {
    openGrid();
    decide(7);
    // Taken after the decision but before the update that acts on it, so it holds the flags the
    // free camera must later restore.
    const auto before = renderFlags();
    // Updates the pause alone, so neither the common screen nor an element step comes between the
    // snapshot and the checks.
    pause.Update(1.0f);
    ASSERT_EQ(pause.state, CPauseUiCtrl::kFreeCamera);
    EXPECT_EQ(pause.savedVisibility.size(), pause.GetElements().size()) << "one flag per element";
    EXPECT_TRUE(pause.GetElement("freeCamera_logo", 0)->isRendered());
    for (const auto& [key, element] : pause.GetElements()) {
        if (key.name != "freeCamera_logo") {
            EXPECT_FALSE(element->isRendered()) << key.name;
        }
    }
    frame();
    run(3);
    EXPECT_EQ(pause.state, CPauseUiCtrl::kFreeCamera) << "until a button is pressed";
    press(kPauseCancel);
    run();
    TestSupport::MouseInput::frame();
    // Again the pause on its own, so that the flags are compared straight after its update.
    pause.Update(1.0f);
    EXPECT_EQ(pause.state, CPauseUiCtrl::kMenu);
    EXPECT_EQ(game.GetFlag("IsPauseFreeCamera"), 0);
    EXPECT_EQ(renderFlags(), before);
}

// The owning screens are built first, because the zoom re-parents their existing window elements.
// The window pointers in the table are fetched once and stay in use through borrowing and return.
TEST_F(PauseUiCtrlTest, ThePhoneZoomBorrowsAWindowAndGivesItBackWhenItEnds) {
    for (CMenuCtrlBase* screen : std::initializer_list<CMenuCtrlBase*>{&option, &quest, &music}) {
        screen->Init();
    }
    // Only the windows the zoom borrows: their elements, not the whole screens.
    option.Load(&catalog, "option");
    option.Build(COptionUiCtrl::kPriority);
    quest.Load(&catalog, "Quest");
    quest.Build(CQuestUiCtrl::kPriority);
    music.Load(&catalog, "Music");
    music.Build(CMusicUiCtrl::kPriority);
    const struct {
        const char* name;
        CUiBase* window;
        void (CPauseUiCtrl::*open)();
        void (CPauseUiCtrl::*close)();
        std::int32_t shown;
        std::int32_t closing;
    } cases[] = {
        {"options", option.GetElement("option_base", 0), &CPauseUiCtrl::OpenSmartphoneOption,
         &CPauseUiCtrl::CloseSmartphoneOption, CPauseUiCtrl::kOption, CPauseUiCtrl::kOptionClosing},
        {"quest", quest.GetElement("quest_wnd", 0), &CPauseUiCtrl::OpenSmartphoneQuest,
         &CPauseUiCtrl::CloseSmartphoneQuest, CPauseUiCtrl::kQuest, CPauseUiCtrl::kQuestClosing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openGrid();
        (pause.*c.open)();
        EXPECT_EQ(pause.state, c.shown);
        // While borrowed, the window hangs under the phone layout and is bound to one of its
        // joints; both links have to be undone on return.
        EXPECT_EQ(c.window->getParent(), layout());
        EXPECT_EQ(std::string(c.window->getParentJointName().c_str()), "j_smaphBind_bind");
        EXPECT_TRUE(pause.GetElement("ui_mainmenu_bg", 0)->isRendered());
        (pause.*c.close)();
        EXPECT_EQ(pause.state, c.closing);
        // No frame has run since the close call: the window goes back at once, not when the zoom
        // out ends.
        EXPECT_EQ(c.window->getParent(), GetUiRoot());
        EXPECT_FALSE(c.window->isJointBound());
        run();
        EXPECT_EQ(pause.state, c.closing) << "the zoom out plays";
        // Together with the frame above this makes nine, the same count the music case below waits
        // in one go.
        run(8);
        EXPECT_EQ(pause.state, CPauseUiCtrl::kMenu);
        EXPECT_FALSE(pause.GetElement("ui_mainmenu_bg", 0)->isRendered());
    }
    // The music window goes back to the UI root too: the music screen is released right after.
    openGrid();
    CUiBase* window = music.GetElement("wnd_music", 0);
    // False asks for the animated zoom, which changes the state and borrows the window; the
    // instant variant is tested separately.
    pause.OpenSmartphoneMusic(false);
    EXPECT_EQ(pause.state, CPauseUiCtrl::kMusic);
    EXPECT_EQ(window->getParent(), layout());
    EXPECT_EQ(music.screenState, 0) << "the music screen opened";
    EXPECT_EQ(music.state, CMusicTable::kSituationSelect);
    pause.CloseSmartphoneMusic(false);
    EXPECT_EQ(pause.state, CPauseUiCtrl::kMusicClosing);
    EXPECT_EQ(window->getParent(), GetUiRoot());
    run(9);
    EXPECT_EQ(pause.state, CPauseUiCtrl::kMenu);
}

// No frame runs between the calls and the checks, so the animation must be set and already at its
// end when each call returns. The music screen is not initialised here, so the instant zoom has to
// work without its window.
TEST_F(PauseUiCtrlTest, TheInstantZoomChangesNeitherThePauseStateNorAnyParent) {
    openGrid();
    // Parents are kept as plain addresses, as only their identity is compared.
    std::map<std::pair<std::string, int>, const void*> parents;
    for (const auto& [key, element] : pause.GetElements()) {
        parents[{key.name, key.index}] = element->getParent();
    }
    pause.OpenSmartphoneMusic(true);
    EXPECT_EQ(pause.state, CPauseUiCtrl::kMenu);
    EXPECT_TRUE(frameElement()->IsCurrentAnim("in_h"));
    EXPECT_TRUE(layout()->IsEndAnim());
    pause.CloseSmartphoneMusic(true);
    EXPECT_EQ(pause.state, CPauseUiCtrl::kMenu);
    EXPECT_TRUE(layout()->IsCurrentAnim("out_h"));
    EXPECT_TRUE(layout()->IsEndAnim());
    for (const auto& [key, element] : pause.GetElements()) {
        EXPECT_EQ(element->getParent(), (parents[{key.name, key.index}])) << key.name;
    }
}

TEST_F(PauseUiCtrlTest, AChosenTutorialIsHandedToThePauseTaskAndCancelReturnsToTheGrid) {
    // Opens three tutorials through the flags OpenTutorial01 to OpenTutorial03.
    for (int i = 1; i <= 3; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "OpenTutorial%02d", i);
        game.SetFlag(name, 1);
    }
    openGrid();
    decide(5);
    run();
    ASSERT_EQ(pause.state, CPauseUiCtrl::kTutorialList);
    EXPECT_EQ(common.commonWindow.mode, 4);
    EXPECT_STREQ(pause.tutorialList.GetTitle(2), "tutorial 3");
    // Two downs from the first row reach index 2. List indexes count from zero but TutorialEvent
    // from one, so the choice arrives as 3.
    input(kPauseDown);
    input(kPauseDown);
    input(kPauseDecide);
    run(2);
    EXPECT_EQ(pause.tutorialList.result, 1);
    EXPECT_EQ(game.GetVar("TutorialEvent"), 3);
    EXPECT_EQ(pause.tutorialList.pollState, -1);

    // The pause task shows it, then polls again; a cancelled list returns to the grid.
    game.SetVar("TutorialEvent", 0);
    // Sets the list polling again by hand, since no pause task runs in this test. After the choice
    // above pollState was -1.
    pause.tutorialList.pollState = 0;
    pause.tutorialList.result = 0;
    common.commonWindow.SetListCursor(2);
    run();
    input(kPauseCancel);
    run(2);
    EXPECT_EQ(pause.state, CPauseUiCtrl::kMenu);
    EXPECT_EQ(pause.menuList.GetCell(), 5);
}

// The pause screen without one of the item page's cells.
class DamagedPauseUiCtrlTest : public PauseUiCtrlTest {
protected:
    // One absent cell, index 4 of item_cursor, is enough to make Setup throw.
    std::vector<std::string> leftOut() const override { return {"item_cursor:4"}; }
};

// A failed Setup must leave no half-built screen: the element map is empty, and opening, zooming
// and updating afterwards have to do nothing instead of looking elements up.
TEST_F(DamagedPauseUiCtrlTest, IsLeftUnbuiltAndNeverOpens) {
    EXPECT_THROW(pause.Setup(), std::out_of_range);
    EXPECT_FALSE(pause.IsBuilt());
    EXPECT_EQ(CPauseUiCtrl::GetInstance(), &pause) << "still the screen the tasks find";
    EXPECT_TRUE(pause.GetElements().empty());
    pause.OpenPause();
    EXPECT_FALSE(pause.IsOpen());
    pause.OpenSmartphoneQuest();
    pause.Update(1.0f);
    EXPECT_EQ(pause.state, CPauseUiCtrl::kClosed);
}

} // namespace
