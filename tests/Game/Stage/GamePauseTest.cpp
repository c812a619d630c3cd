#include "Game/Stage/GamePause.h"

#include "Common/SystemSound.h"
#include "Common/TimeScaleComponent.h"
#include "Game/Load.h"
#include "Game/Player/PlayerController.h"
#include "Game/Scene/Music.h"
#include "Game/Scene/Option.h"
#include "Game/Stage/Tutorial.h"
#include "Menu/PauseUiCtrl.h"
#include "Menu/Quest/TQuest.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Ui/TutorialViewer.h"
#include "tests/Game/Scene/MenuFixture.h"
#include "tests/Game/Stage/StageFixture.h"
#include "tests/support/EngineAudioEnvironment.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using StageTest::findChild;

float worldTimeScale() {
    return XelEngine::WorldManager::getInstance()->params()->worldTimeScale;
}

// The pause screen built as the boot loader builds it, a player controller whose pause request has
// latched, and the music a stage plays.
class GamePauseTest : public TestSupport::MenuFixture {
protected:
    void declare(TestSupport::ScriptVariablePackWriter& variables) override {
        variables.region("tmp_var").i32("NowActionPlayTime", 1).i32("TutorialEvent", 0);
    }
    void SetUp() override {
        MenuFixture::SetUp();
        screen.Init();
        screen.Load(&catalog, "Pause");
        screen.Setup();
        screen.SetAllActive(false);
        controller.pausePending = 1;
        listener.Bind(CHashWrap("ResizeWindowPostEffect"), [this](void* data) {
            resizes.push_back(data);
            return false;
        });
        header.resize(4 + 3 * 23 * 4, 0);
        ASSERT_TRUE(sound.SetVoiceList({header.data(), static_cast<std::uint32_t>(header.size())},
                                       {info.data(), static_cast<std::uint32_t>(info.size())}, &game));
        CSystemSound::SetGlobal(&sound);
        sound.PlayBgm("bgm_01");
    }
    void TearDown() override {
        MenuFixture::TearDown();
        CSystemSound::SetGlobal(nullptr);
    }

    // A pause as the play task makes it, run until its menu is up.
    void open(std::int32_t retire = 9) {
        const std::int32_t events[3] = {7, 8, retire};
        pause = new TGamePause(&game, events, &controller);
        parent.appendChild(pause);
        for (int i = 0; i < 10 && pause->GetPauseState() != TGamePause::kMenu; ++i) {
            frame();
        }
        ASSERT_EQ(pause->GetPauseState(), TGamePause::kMenu);
        ASSERT_TRUE(screen.IsOpen());
    }
    // The player picks a sub-screen whose data the stage lacks: the screen is refused (built empty), its
    // task still runs, zoomed in while it lives, and the pause comes back to its menu. The zooms seen while
    // the task lived.
    template <typename Task, typename Screen>
    std::vector<std::int32_t> visitRefused(
        std::int32_t pick, std::int32_t state, const std::function<void()>& whileRunning = [] {}) {
        screen.state = pick;
        std::vector<std::int32_t> zooms;
        bool seen = false;
        for (int i = 0; i < 20 && !(seen && pause->GetPauseState() == TGamePause::kMenu); ++i) {
            frame();
            if (findChild<Task>(pause) != nullptr) {
                EXPECT_EQ(pause->GetPauseState(), state);
                EXPECT_FALSE(Screen::GetInstance()->IsBuilt());
                zooms.push_back(screen.smartphone);
                if (!seen) {
                    whileRunning();
                }
                seen = true;
            }
        }
        frames(2);
        EXPECT_TRUE(seen);
        EXPECT_EQ(pause->GetPauseState(), TGamePause::kMenu);
        EXPECT_EQ(findChild<Task>(pause), nullptr);
        EXPECT_EQ(Screen::GetInstance(), nullptr) << "released";
        EXPECT_EQ(screen.state, CPauseUiCtrl::kMenu) << "the zoom out ended";
        EXPECT_EQ(screen.smartphone, 0);
        return zooms;
    }

    TestSupport::EngineAudioEnvironment audio{{{"bgm_01", 100.0}, {"bgm_02", 100.0}}};
    CPauseUiCtrl screen;
    TPlayerController controller;
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> info{0, 0, 0, 0};
    CSystemSound sound;
    std::vector<void*> resizes;
    TGamePause* pause = nullptr;
};

TEST_F(GamePauseTest, ResumingWritesTheSaveAndFinishesWithTheWorldBackAtItsScale) {
    CTimeScaleComponent::TimeScaleFactor() = 0.5f;
    CTimeScaleComponent::BaseTimeScale() = 0.8f;
    XelEngine::WorldManager::getInstance()->params()->worldTimeScale = 0.4f;
    open();
    EXPECT_EQ(worldTimeScale(), 1.0f);
    EXPECT_TRUE(screen.IsActive());
    EXPECT_STREQ(pause->GetBgmName(), "bgm_01");
    const int updates = screen.updates;
    frames(3);
    EXPECT_GT(screen.updates, updates) << "the menu is driven";
    EXPECT_EQ(saves, 0);

    screen.open = false; // the player closes the pause menu
    frames(3);
    EXPECT_EQ(parent.events, std::vector<std::int32_t>{7});
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(screen.IsActive());
    EXPECT_EQ(findChild<TGamePause>(&parent), nullptr) << "finished";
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
        // As the pause screen does once the player confirmed.
        screen.Close();
        (leave.restart ? screen.restartRequested : screen.retireRequested) = true;
        frames(3);
        EXPECT_EQ(parent.events, std::vector<std::int32_t>{leave.expected});
        EXPECT_EQ(saves, 0);
        EXPECT_EQ(pause->state(), Xellib::Task::Idle) << "the play task acts on the event";
        EXPECT_EQ(pause->GetPauseState(), TGamePause::kLeaving);
        parent.destroyChildren();
    }
}

TEST_F(GamePauseTest, SubScreensLoadRunAsChildrenAndComeBackToTheMenu) {
    open();
    // This stage's data has no options screen: it stays unbuilt and the options come straight back.
    screen.state = CPauseUiCtrl::kOption;
    bool ran = false;
    bool zoomed = false;
    for (int i = 0; i < 30 && !(ran && pause->GetPauseState() == TGamePause::kMenu); ++i) {
        frame();
        ran = ran || findChild<TOption>(pause) != nullptr;
        zoomed = zoomed || screen.smartphone == 3;
    }
    frames(2);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(zoomed);
    ASSERT_EQ(pause->GetPauseState(), TGamePause::kMenu);
    EXPECT_EQ(findChild<TOption>(pause), nullptr);
    EXPECT_EQ(COptionUiCtrl::GetInstance(), nullptr) << "released";
    EXPECT_EQ(screen.smartphone, 0);
    EXPECT_EQ(resizes, std::vector<void*>{&game}) << "the post effects fit the window again";
    const std::vector<std::int32_t> questZooms =
        visitRefused<TQuest, CQuestUiCtrl>(CPauseUiCtrl::kQuest, TGamePause::kQuest);
    EXPECT_NE(std::find(questZooms.begin(), questZooms.end(), 2), questZooms.end()) << "zoomed in";
    // Music chosen while the music task runs is what the pause remembers from then on.
    const std::vector<std::int32_t> musicZooms =
        visitRefused<TMusic, CMusicUiCtrl>(CPauseUiCtrl::kMusic, TGamePause::kMusic, [&] {
            sound.PlayBgm("bgm_02");
            EXPECT_STREQ(pause->GetBgmName(), "bgm_01");
        });
    EXPECT_EQ(musicZooms.front(), 1) << "zoomed in";
    EXPECT_STREQ(pause->GetBgmName(), "bgm_02");
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(screen.IsOpen());
}

TEST_F(GamePauseTest, ATutorialOpensOnlyForTutorials1To15AndPutsTheListCursorBack) {
    open();
    screen.state = CPauseUiCtrl::kTutorialList;
    for (const std::int32_t ignored : {0, 16, -1}) {
        game.SetVar("TutorialEvent", ignored);
        frames(4);
        EXPECT_EQ(findChild<TTutorial>(pause), nullptr) << ignored;
        EXPECT_EQ(pause->GetPauseState(), TGamePause::kMenu) << ignored;
    }
    // The tutorial list in the common window, the player four rows down.
    const char names[10][CCommonWindow::kNameSize] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    const std::uint8_t enabled[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    common.commonWindow.OpenList("", names, enabled, 10);
    frame();
    for (int i = 0; i < 4; ++i) {
        press(TestSupport::kPadDown);
    }
    game.SetVar("TutorialEvent", 15);
    screen.tutorialList = {-1, 1};
    frames(2);
    TTutorial* tutorial = findChild<TTutorial>(pause);
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(pause->GetPauseState(), TGamePause::kTutorial);
    EXPECT_EQ(CTutorialViewer::GetCommon()->GetEntry().number, 15);
    EXPECT_EQ(tutorial->closeFromFirstPage, 0);
    press(TestSupport::kPadCancel); // cancel on the first page closes it
    frames(3);
    EXPECT_EQ(pause->GetPauseState(), TGamePause::kMenu);
    EXPECT_EQ(game.GetVar("TutorialEvent"), 0);
    EXPECT_EQ(screen.tutorialList.pollState, 0);
    EXPECT_EQ(screen.tutorialList.result, 0);
    EXPECT_EQ(common.commonWindow.mode, 4) << "the list is back";
    EXPECT_EQ(common.commonWindow.top + common.commonWindow.cursor, 4);
    frames(3);
    EXPECT_EQ(findChild<TTutorial>(pause), nullptr) << "not shown again";
}

TEST_F(GamePauseTest, APauseBeforeTheActionStartsShowsNothingAndEndsOnceThePauseRequestClears) {
    game.SetVar("NowActionPlayTime", 0);
    const std::int32_t events[3] = {7, 8, 9};
    pause = new TGamePause(&game, events, &controller);
    parent.appendChild(pause);
    frames(5);
    EXPECT_EQ(pause->GetPauseState(), TGamePause::kRefused);
    EXPECT_EQ(pause->firstChild(), nullptr) << "nothing loads";
    EXPECT_EQ(screen.opens, 0);
    EXPECT_TRUE(parent.events.empty()) << "while the pause request is latched";
    controller.LatchPadEdges();
    frames(3);
    EXPECT_EQ(parent.events, std::vector<std::int32_t>{7});
    EXPECT_EQ(screen.opens, 0);
}

TEST_F(GamePauseTest, TheMenuIsDrivenWhateverMusicStartsDuringThePause) {
    open();
    sound.PlayBgm("bgm_02");
    const int updates = screen.updates;
    frames(3);
    EXPECT_GT(screen.updates, updates);
    EXPECT_STREQ(pause->GetBgmName(), "bgm_01") << "the name at the start stays recorded";
    screen.open = false;
    frames(3);
    EXPECT_EQ(parent.events, std::vector<std::int32_t>{7}) << "the pause can still be left";
}

} // namespace
