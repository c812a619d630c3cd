/*
 * Runs the pause task against the pause screen and the common window, and checks how it opens,
 * refuses to open, visits sub-screens and leaves. The fixture builds the screens, then open()
 * hangs a pause under a recording parent and ticks until its grid takes input. From there the
 * tests press pad buttons, which let frames pass, and read the outcome from the event numbers the
 * parent received, the save count and the screen's state. The screen outlives a single pause, so a
 * test that opens several also checks that it starts afresh.
 */
#include "Game/Stage/GamePause.h"

#include "Common/SystemSound.h"
#include "Common/TimeScaleComponent.h"
#include "Game/Boot/Load.h"
#include "Game/Player/PlayerController.h"
#include "Game/Scene/Music.h"
#include "Game/Scene/Option.h"
#include "Game/Stage/Tutorial.h"
#include "Menu/PauseUiCtrl.h"
#include "Menu/Quest/TQuest.h"
#include "Runtime/Private/System/WorldManager.h"
#include "SampleGame/Declarations.h"
#include "Ui/TutorialViewer.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/Game/Stage/StageFixture.h"
#include "tests/support/PadInput.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/ScreenKit.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using StageTest::findChild;

float worldTimeScale() {
    return XelEngine::WorldManager::getInstance()->params()->worldTimeScale;
}

// The pause screen built from the shared pause writer as the boot loader builds it, the common screen
// (its widgets without elements), a player controller whose pause request has latched, and the music a
// stage plays; a parent task records what the pause reports. A frame runs the task tree, the common
// screen and the engine.
class GamePauseTest : public TestSupport::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // A fixed step makes the number of ticks needed for an animation repeatable. tick() hands
        // the same 1.0 to the common screen.
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
        pauseScreen();
        TestSupport::DeclarePlayerVariables(variables);
        TestSupport::DeclarePauseVariables(variables);
        // Must not be 0: a pause made at play time 0 is refused, as a test further down shows by
        // writing 0 here.
        variables.region("tmp_var").i32("NowActionPlayTime", 1);
        files.addGameTexts("en", TestSupport::PauseGameTexts());
        files.addGameTexts("ja", TestSupport::PauseGameTexts());
        loadScreens();
        files.boot();
        common.Init();
        screen.Init();
        screen.Load(&catalog, "Pause");
        screen.Setup();
        ASSERT_TRUE(screen.IsBuilt());
        // The screen is built but hidden, so a test that finds it active knows that the pause
        // turned it on.
        screen.SetAllActive(false);
        controller.pausePending = 1;
        listener.Bind(CHashWrap("ResizeWindowPostEffect"), [this](void* data) {
            resizes.push_back(data);
            return false;
        });
        sounds = std::make_unique<TestSupport::ScreenSounds>(
            game, manager.get(), std::vector<TestSupport::CueSpec>{{"bgm_01", 100.0}, {"bgm_02", 100.0}});
        // Has to play before a pause is made, because the pause records the name of the music at
        // its start.
        sounds->sound.PlayBgm("bgm_01");
    }
    void TearDown() override {
        // The tasks go first, while the sounds and screens that a pause works with still exist.
        parent.destroyChildren();
        sounds.reset();
        screen.Release();
        common.Release();
        ScreenFixture::TearDown();
    }

    void tick() {
        TestSupport::MouseInput::frame();
        parent.updateTree();
        common.Update(1.0f);
        frame();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            tick();
        }
    }
    void input(std::uint32_t buttons) {
        // Time passes inside a press, because the helper is given tick() to run. Frame counts in
        // the tests come on top of these ticks.
        TestSupport::pressFor(buttons, [this] { tick(); });
    }
    // The grid's cursor from the first cell onto a cell, then decided.
    void pick(int cell) {
        // The grid has three columns, so a cell splits into rows and columns: cell 10 is 10 / 3 =
        // 3 down and 10 % 3 = 1 right. This holds only if the cursor stands on cell 0 beforehand.
        for (int i = 0; i < cell / 3; ++i) {
            input(TestSupport::kPadDown);
        }
        for (int i = 0; i < cell % 3; ++i) {
            input(TestSupport::kPadRight);
        }
        // A fatal assertion leaves only this helper, not the calling test, so the caller carries
        // on after a wrong cell.
        ASSERT_EQ(screen.menuList.GetCell(), cell);
        input(TestSupport::kPadDecide);
    }

    // A pause as the play task makes it, run until its grid takes input.
    void open(std::int32_t retire = 9) {
        // In order, the numbers reported for resume, restart and retire. Only the last one varies
        // between the tests.
        const std::int32_t events[3] = {7, 8, retire};
        pause = new TGamePause(&game, events, &controller);
        parent.appendChild(pause);
        // Both conditions are needed, since the task's state and the list's state are separate.
        // The limit of 30 turns a pause that never opens into a failed assertion instead of an
        // endless loop.
        for (int i = 0; i < 30 && (pause->GetPauseState() != TGamePause::kMenu ||
                                   screen.menuList.GetState() != CPauseMenuList::kActive);
             ++i) {
            tick();
        }
        ASSERT_EQ(pause->GetPauseState(), TGamePause::kMenu);
        ASSERT_TRUE(screen.IsOpen());
        ASSERT_EQ(screen.menuList.GetState(), CPauseMenuList::kActive);
    }
    // The player picks a sub-screen whose data the stage lacks: the screen is refused (built empty), its
    // task still runs while the phone zooms in, and the pause comes back to its menu on the same entry.
    template <typename Task, typename Screen>
    void visitRefused(
        int cell, std::int32_t state, std::int32_t zoom, const std::function<void()>& whileRunning = [] {}) {
        pick(cell);
        // The pause can still be in its menu state on the first ticks after the pick. Without this
        // flag the loop could stop there, before the sub-screen's task has appeared.
        bool seen = false;
        for (int i = 0; i < 30 && !(seen && pause->GetPauseState() == TGamePause::kMenu); ++i) {
            tick();
            if (findChild<Task>(pause) != nullptr) {
                EXPECT_EQ(pause->GetPauseState(), state);
                EXPECT_FALSE(Screen::GetInstance()->IsBuilt());
                // The zoom and the callback belong to the first tick on which the task is found,
                // so the callback runs once even if the task lives longer.
                if (!seen) {
                    EXPECT_EQ(screen.state, zoom) << "zoomed in";
                    whileRunning();
                }
                seen = true;
            }
        }
        EXPECT_TRUE(seen);
        ASSERT_EQ(pause->GetPauseState(), TGamePause::kMenu);
        // The menu state returns before the zoom out has finished, so a few more ticks pass before
        // the screen's own state is checked.
        frames(8);
        EXPECT_EQ(findChild<Task>(pause), nullptr);
        EXPECT_EQ(Screen::GetInstance(), nullptr) << "released";
        EXPECT_EQ(screen.state, CPauseUiCtrl::kMenu) << "the zoom out ended";
        EXPECT_EQ(screen.menuList.GetState(), CPauseMenuList::kActive);
        EXPECT_EQ(screen.menuList.GetCell(), cell) << "back on the entry";
        // The next pick starts from the first cell again.
        for (int i = 0; i < cell / 3; ++i) {
            input(TestSupport::kPadUp);
        }
        for (int i = 0; i < cell % 3; ++i) {
            input(TestSupport::kPadLeft);
        }
    }

    TestSupport::TextPackFolder files;
    CCommonUiCtrl common{&game};
    CPauseUiCtrl screen{&game};
    TPlayerController controller;
    std::unique_ptr<TestSupport::ScreenSounds> sounds;
    std::vector<void*> resizes;
    // Declared after the screens and the controller, so it is destroyed before them.
    TestSupport::RecordingTask parent;
    TGamePause* pause = nullptr;
};

TEST_F(GamePauseTest, ResumingWritesTheSaveAndFinishesWithTheWorldBackAtItsScale) {
    CTimeScaleComponent::TimeScaleFactor() = 0.5f;
    CTimeScaleComponent::BaseTimeScale() = 0.8f;
    // Matches the two factors above: 0.5 * 0.8 = 0.4. The pause shows 1.0 while it is open, and
    // 0.4 must be back at the end.
    XelEngine::WorldManager::getInstance()->params()->worldTimeScale = 0.4f;
    open();
    EXPECT_EQ(worldTimeScale(), 1.0f);
    EXPECT_TRUE(screen.IsActive());
    EXPECT_STREQ(pause->GetBgmName(), "bgm_01");
    input(TestSupport::kPadRight);
    EXPECT_EQ(screen.menuList.GetCell(), 1) << "the menu is driven";
    EXPECT_EQ(saves, 0);

    input(TestSupport::kPadCancel); // the player closes the pause menu
    frames(10);
    EXPECT_EQ(parent.events, std::vector<std::int32_t>{7});
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(screen.IsActive());
    EXPECT_FALSE(screen.IsOpen());
    EXPECT_EQ(findChild<TGamePause>(&parent), nullptr) << "finished";
    // The finished task is collected here, and the world's scale is compared only afterwards.
    parent.reapTree();
    EXPECT_FLOAT_EQ(worldTimeScale(), 0.4f);
}

TEST_F(GamePauseTest, RestartAndRetireLeaveWithoutSaving) {
    const struct {
        bool restart;
        std::int32_t retireEvent;
        std::int32_t expected;
    } cases[] = {{true, 9, 8}, {false, 9, 9}, {false, 17, 17}};
    for (const auto& leave : cases) {
        parent.events.clear();
        open(leave.retireEvent);
        pick(leave.restart ? 9 : 10);
        frames(2);
        ASSERT_EQ(common.commonWindow.mode, 1) << "the question is up";
        input(TestSupport::kPadDecide); // yes
        frames(3);
        EXPECT_TRUE(leave.restart ? screen.restartRequested : screen.retireRequested);
        // In the second round this also shows that the restart request left on the shared screen
        // by the first round is gone.
        EXPECT_FALSE(leave.restart ? screen.retireRequested : screen.restartRequested);
        EXPECT_EQ(parent.events, std::vector<std::int32_t>{leave.expected});
        EXPECT_EQ(saves, 0);
        EXPECT_EQ(pause->state(), Xellib::Task::Idle) << "the play task acts on the event";
        EXPECT_EQ(pause->GetPauseState(), TGamePause::kLeaving);
        // The pause reported its event but did not finish, so the test removes it before the next
        // round opens another.
        parent.destroyChildren();
    }
}

TEST_F(GamePauseTest, SubScreensLoadRunAsChildrenAndComeBackToTheMenu) {
    open();
    // This stage's data has no options screen: it stays unbuilt and the options come straight back.
    pick(8);
    // Both flags stay set once they have been true, because the task and the zoom are there only
    // for some of the ticks.
    bool ran = false;
    bool zoomed = false;
    for (int i = 0; i < 30 && !(ran && pause->GetPauseState() == TGamePause::kMenu); ++i) {
        tick();
        ran = ran || findChild<TOption>(pause) != nullptr;
        zoomed = zoomed || screen.state == CPauseUiCtrl::kOption;
    }
    EXPECT_TRUE(ran);
    EXPECT_TRUE(zoomed);
    ASSERT_EQ(pause->GetPauseState(), TGamePause::kMenu);
    frames(8);
    EXPECT_EQ(findChild<TOption>(pause), nullptr);
    EXPECT_EQ(COptionUiCtrl::GetInstance(), nullptr) << "released";
    EXPECT_EQ(screen.state, CPauseUiCtrl::kMenu) << "the zoom out ended";
    // Cell 8 lies two down and two right, so two up and two left bring the cursor back to cell 0,
    // where pick() must start.
    for (int i = 0; i < 2; ++i) {
        input(TestSupport::kPadUp);
    }
    for (int i = 0; i < 2; ++i) {
        input(TestSupport::kPadLeft);
    }
    // Comparing the whole vector also proves that the event came just once, with the game as its
    // data.
    EXPECT_EQ(resizes, std::vector<void*>{&game}) << "the post effects fit the window again";
    visitRefused<TQuest, CQuestUiCtrl>(6, TGamePause::kQuest, CPauseUiCtrl::kQuest);
    // Music chosen while the music task runs is what the pause remembers from then on.
    visitRefused<TMusic, CMusicUiCtrl>(4, TGamePause::kMusic, CPauseUiCtrl::kMusic, [&] {
        sounds->sound.PlayBgm("bgm_02");
        EXPECT_STREQ(pause->GetBgmName(), "bgm_01");
    });
    EXPECT_STREQ(pause->GetBgmName(), "bgm_02");
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(screen.IsOpen());
}

TEST_F(GamePauseTest, ATutorialOpensOnlyForTutorials1To15AndPutsTheListCursorBack) {
    for (int i = 1; i <= 6; ++i) {
        game.SetFlag(("OpenTutorial0" + std::to_string(i)).c_str(), 1);
    }
    open();
    pick(5);
    frames(2);
    ASSERT_EQ(screen.state, CPauseUiCtrl::kTutorialList);
    ASSERT_EQ(common.commonWindow.mode, 4) << "the tutorial list is up";
    // 0 and 16 lie just outside the accepted range of 1 to 15, and -1 covers negative values.
    for (const std::int32_t ignored : {0, 16, -1}) {
        game.SetVar("TutorialEvent", ignored);
        frames(4);
        EXPECT_EQ(findChild<TTutorial>(pause), nullptr) << ignored;
        EXPECT_EQ(pause->GetPauseState(), TGamePause::kMenu) << ignored;
    }
    game.SetVar("TutorialEvent", 0);
    // The player four rows down chooses tutorial 5.
    for (int i = 0; i < 4; ++i) {
        input(TestSupport::kPadDown);
    }
    input(TestSupport::kPadDecide);
    frames(3);
    TTutorial* tutorial = findChild<TTutorial>(pause);
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(pause->GetPauseState(), TGamePause::kTutorial);
    EXPECT_EQ(CTutorialViewer::GetCommon()->GetEntry().number, 5);
    // The value is 0 here, and the cancel below does close the tutorial from its first page.
    EXPECT_EQ(tutorial->closeFromFirstPage, 0);
    input(TestSupport::kPadCancel); // cancel on the first page closes it
    frames(3);
    EXPECT_EQ(pause->GetPauseState(), TGamePause::kMenu);
    EXPECT_EQ(game.GetVar("TutorialEvent"), 0);
    EXPECT_EQ(screen.tutorialList.pollState, 0) << "polling the list again";
    EXPECT_EQ(screen.tutorialList.result, 0);
    EXPECT_EQ(common.commonWindow.mode, 4) << "the list is back";
    // The window's top row plus the cursor gives the row in the whole list, so the check holds
    // whether or not the list has scrolled.
    EXPECT_EQ(common.commonWindow.top + common.commonWindow.cursor, 4);
    frames(3);
    EXPECT_EQ(findChild<TTutorial>(pause), nullptr) << "not shown again";
    // Cancelling the list goes back to the grid.
    input(TestSupport::kPadCancel);
    frames(3);
    EXPECT_EQ(screen.state, CPauseUiCtrl::kMenu);
}

// The controller's pause request stays latched until the play task hears the pause has ended: the
// refused pause ends by itself, with nothing latched off from outside.
TEST_F(GamePauseTest, APauseBeforeTheActionStartsShowsNothingAndEndsByItself) {
    // Replaces the 1 from SetUp, so the pause is made before the play clock has counted anything.
    game.SetVar("NowActionPlayTime", 0);
    const std::int32_t events[3] = {7, 8, 9};
    pause = new TGamePause(&game, events, &controller);
    parent.appendChild(pause);
    tick();
    EXPECT_EQ(pause->GetPauseState(), TGamePause::kRefused);
    EXPECT_EQ(pause->firstChild(), nullptr) << "nothing loads";
    frames(4);
    EXPECT_EQ(controller.pausePending, 1) << "latched off by the play task once it hears";
    // A refused pause still reports the resume number, and only once over all these frames, so its
    // parent learns that it is over.
    EXPECT_EQ(parent.events, std::vector<std::int32_t>{7});
    EXPECT_FALSE(screen.IsOpen());
    EXPECT_EQ(screen.menuList.GetState(), CPauseMenuList::kClosed);
}

TEST_F(GamePauseTest, TheMenuIsDrivenWhateverMusicStartsDuringThePause) {
    open();
    // Started from outside while the menu is open, not through the music sub-screen, so the
    // recorded name must not change.
    sounds->sound.PlayBgm("bgm_02");
    input(TestSupport::kPadDown);
    EXPECT_EQ(screen.menuList.GetCell(), 3);
    EXPECT_STREQ(pause->GetBgmName(), "bgm_01") << "the name at the start stays recorded";
    input(TestSupport::kPadCancel);
    frames(10);
    EXPECT_EQ(parent.events, std::vector<std::int32_t>{7}) << "the pause can still be left";
}

} // namespace
