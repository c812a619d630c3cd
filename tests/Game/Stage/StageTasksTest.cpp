/*
 * Runs the stage's helper tasks one at a time, outside a booted game, and checks what they report.
 * Each task hangs under a recording parent, and a frame walks that tree and then removes what has
 * finished; the numbers posted to the parent show how and when a task ended. The HUD, the common
 * screen and the game context are built by hand, so a test can set the state a task reads and then
 * look at what the task changed. The scene hub is checked differently, through the events it
 * passes on to its parent hub.
 */
#include <gtest/gtest.h>

#include "Game/Context/GameCom.h"
#include "Game/Scene/SceneEventHub.h"
#include "Game/Stage/GameAction.h"
#include "Game/Stage/GameClear.h"
#include "Game/Stage/GameExit.h"
#include "Game/Stage/GameOver.h"
#include "Game/Stage/StageServices.h"
#include "Game/Stage/Tutorial.h"
#include "Menu/Result/ResultScoreList.h"
#include "Platform/Windows/Testing.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Ui/Action/ActUiCtrl.h"
#include "Ui/Action/ChapterClearUi.h"
#include "Ui/Action/InfoUi.h"
#include "Ui/Action/TalkWinUi.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/TutorialViewer.h"
#include "Ui/UiBound.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/support/PadInput.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/TempDir.h"

#include <string>
#include <vector>

namespace {

// Shared ground for the task tests. frame() updates first and reaps second, so a task that
// finishes in an update is already gone from the tree when frame() returns, and a test can see the
// end by looking at the parent's children.
class StageTasks : public testing::Test {
protected:
    void SetUp() override {
        // One whole frame of time per update, so counts of frames do not depend on the machine's
        // speed.
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
    }
    // The children go here because TearDown runs before the fixture's members are destroyed: a
    // derived fixture's game and HUD die before parent does, and a task left in the tree would
    // outlive what it points to.
    void TearDown() override { parent.destroyChildren(); }
    void frame() {
        parent.updateTree();
        parent.reapTree();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            frame();
        }
    }
    // The buttons of pad 0 for one frame.
    void press(std::uint32_t buttons) {
        TestSupport::pressFor(buttons, [this] { frame(); });
    }
    TestSupport::RecordingTask parent;
};

TEST_F(StageTasks, TheSceneHubNamesTheOverBerserkLookAndPushesTheCutsceneResetOnItsParent) {
    CEvent application;
    std::vector<std::pair<std::string, const void*>> sent;
    CEvent recorder;
    application.AddChild(&recorder);
    for (const char* name : {"RegisterPostEffect", "UnregisterPostEffect"}) {
        // The name is copied into the handler; the data pointer is kept only as an address, so
        // that the checks can tell which effect object was sent.
        recorder.Bind(name, [&sent, text = std::string(name)](void* data) {
            sent.emplace_back(text, data);
            return false;
        });
    }
    {
        // Lives in the inner block so that it is destroyed while application and the recorder
        // still exist, which the last check needs.
        CSceneEventHub hub(&application);
        EXPECT_TRUE(application.IsChild(&hub));
        hub.SetPostEffectName("CharacterSelect");
        const CStringHash overBerserk = hub.MakeOverBerserkPostEffectName();
        EXPECT_STREQ(overBerserk.GetString(), "overberserk_CharacterSelect");
        EXPECT_EQ(overBerserk.GetHash(), 0xE5C5E460u);
        EXPECT_EQ(hub.DemoResetPostEffect().priority, 3u);
        EXPECT_EQ(hub.DemoResetPostEffect().weight, 0.0f);

        // Two registrations in a row must both be passed on; repeats are not merged.
        application.Send(CHashWrap("RegisterDemoResetPost"), nullptr);
        application.Send(CHashWrap("RegisterDemoResetPost"), nullptr);
        application.Send(CHashWrap("UnregisterDemoResetPost"), nullptr);
        using Sent = std::vector<std::pair<std::string, const void*>>;
        const void* reset = &hub.DemoResetPostEffect();
        EXPECT_EQ(sent, (Sent{{"RegisterPostEffect", reset},
                              {"RegisterPostEffect", reset},
                              {"UnregisterPostEffect", reset}}));
        // A refresh without a settings document still unregisters first and registers again.
        sent.clear();
        hub.RefreshPostEffect();
        const void* scene = &hub.ScenePostEffect();
        EXPECT_EQ(sent, (Sent{{"UnregisterPostEffect", scene}, {"RegisterPostEffect", scene}}));
    }
    // The recorder is still bound, so an empty list means that the request no longer reaches a
    // handler that sends the effect on.
    sent.clear();
    application.Send(CHashWrap("RegisterDemoResetPost"), nullptr);
    EXPECT_TRUE(sent.empty()) << "the handlers went with the hub";
}

TEST_F(StageTasks, ATutorialReportsOnceWhenItsViewerClosesAndOnlySwitchZeroClosesFromTheFirstPage) {
    // The UI task runs the common screen's viewer; the tutorial has no texts, so one page.
    parent.appendChild(new TUiBound(nullptr));
    CTutorialViewer* viewer = CTutorialViewer::GetCommon();
    ASSERT_NE(viewer, nullptr);
    for (const std::uint8_t closeSwitch : {std::uint8_t{0}, std::uint8_t{1}}) {
        parent.events.clear();
        // 15 is the number the task posts when the viewer closes, 4 the entry the viewer shows.
        CreateTutorialTask(&parent, 15, 4, closeSwitch);
        frame();
        EXPECT_EQ(viewer->state, 0);
        EXPECT_EQ(viewer->GetEntry().number, 4);
        frame();
        // Cancel on the first page separates the two cases: with switch 0 it closes the viewer,
        // with switch 1 it is ignored and the decide button below ends the tutorial.
        press(TestSupport::kPadCancel);
        frame();
        if (closeSwitch == 0) {
            EXPECT_EQ(parent.events, (std::vector<std::int32_t>{15}));
            // The UI task is the first child, so having no sibling after it means that the
            // tutorial has been reaped.
            EXPECT_EQ(parent.firstChild()->nextSibling(), nullptr) << "finished in the update that reported";
            continue;
        }
        EXPECT_TRUE(parent.events.empty()) << "the viewer stays open";
        press(TestSupport::kPadDecide);
        frames(3);
        EXPECT_EQ(parent.events, (std::vector<std::int32_t>{15})) << "reported once";
    }
    // Without a parent nothing is posted.
    auto* orphan = new TTutorial();
    // No tree walks this task, so first() and update() are called by hand and it is deleted by
    // hand. frame() still runs the UI task, which moves the viewer on.
    orphan->first();
    frame();
    press(TestSupport::kPadDecide);
    frame();
    EXPECT_EQ(orphan->update(), Xellib::Task::Finished);
    delete orphan;
}

// Puts the game-over task over a HUD and a common screen of its own. The task asks its question
// through the common screen, then posts 8 when the player cancels and 9 when the first button is
// chosen.
class GameOverTest : public StageTasks {
protected:
    void SetUp() override {
        StageTasks::SetUp();
        TestSupport::ScriptVariablePackWriter pack;
        pack.keyConfig(1);
        ASSERT_TRUE(pack.bind(game, catalog));
        hud.Init();
        common.Init();
        task = new TGameOver(&game, 8, 9);
        parent.appendChild(task);
    }
    // Runs until the question is asked; the banner's elements carry no animation data, so its "in" ends
    // at once.
    void untilQuestion() {
        frames(6);
        ASSERT_EQ(hud.gameOverState, 2);
        EXPECT_TRUE(hud.GetWidget(CActUiCtrl::kGameOverFirst)->IsCurrentAnim("loop"));
        EXPECT_TRUE(hud.GetWidget(CActUiCtrl::kGameOverSecond)->IsCurrentAnim("loop"));
        EXPECT_TRUE(hud.GetWidget(CActUiCtrl::kGameOverSecond)->isRendered());
        ASSERT_EQ(common.commonWindow.mode, 1) << "a YES/NO question";
        EXPECT_EQ(common.commonWindow.cursor, 0);
    }

    // The player's answer, read by the common screen as the UI task runs it.
    void answer(std::uint32_t button) {
        // No UI task runs in this fixture, so the screen is updated by hand. The pad is set only
        // after the first update, so the button is read by a window that is already open.
        common.Update(1.0f); // the window opened
        TestSupport::setPad(button);
        common.Update(1.0f);
        TestSupport::setPad(0);
    }

    TestSupport::TempDir dir{true};
    CGameCom game;
    CFileCatalog catalog;
    CActUiCtrl hud;
    CCommonUiCtrl common;
    TGameOver* task = nullptr;
};

TEST_F(GameOverTest, CancellingRetriesWithTheSavedKeysAndTheFirstButtonLeavesWithTheMenuKeys) {
    CInfoUi& info = *hud.GetInfoUi();
    info.Show(InfoParam{"INFO_MAIN", nullptr, 600.0f});
    CTalkWinUi& talk = *hud.GetTalkWinUi();
    TalkWinParam line;
    line.speaker = "pl00";
    talk.Open(line);
    untilQuestion();
    EXPECT_EQ(info.GetState(), CInfoUi::kClosing);
    EXPECT_TRUE(info.IsCurrentAnim("out"));
    EXPECT_FALSE(talk.IsCurrentAnim("out")) << "the talk stays until the player answers";
    answer(TestSupport::kPadCancel);
    frames(3);
    EXPECT_EQ(parent.events, (std::vector<std::int32_t>{8}));
    EXPECT_TRUE(talk.IsCurrentAnim("out"));
    // The key lists as the retry leaves them; leaving by the first button must end with different
    // ones.
    const auto saved = Xellib::UnifiedPad::getInstance()->state().keyLists;

    parent.events.clear();
    task = new TGameOver(&game, 8, 9);
    parent.appendChild(task);
    // The first run brought this to 2. Back at 0, the 2 that untilQuestion() expects has to be
    // reached anew by the second task.
    hud.gameOverState = 0;
    untilQuestion();
    answer(TestSupport::kPadDecide); // on the first button
    frames(3);
    EXPECT_EQ(parent.events, (std::vector<std::int32_t>{9}));
    EXPECT_NE(Xellib::UnifiedPad::getInstance()->state().keyLists, saved) << "the menu keys stay";
}

// The task either starts the logo and waits for it to end, or posts its event in its first frame
// when the logo is skipped.
TEST_F(StageTasks, TheClearLogoFollowsTheResultRecordAndIsSkippedOnlyForTheFirstPartOfTheTwoPartStage) {
    TestSupport::TempDir dir{true};
    CGameCom game;
    CFileCatalog catalog;
    TestSupport::ScriptVariablePackWriter pack;
    pack.region("tmp_var").i32("MissionSuccess", 1);
    pack.region("play_var").i32("SelectingChapterId", 23);
    ASSERT_TRUE(pack.bind(game, catalog));
    // The logo as the built HUD holds it: under a parent element (which outlives the HUD).
    CActUiBase holder;
    CActUiCtrl hud;
    hud.Init();
    CChapterClearUi& logo = *hud.GetChapterClearUi();
    holder.attachChild(&logo);

    const std::uint32_t words[] = {0, 1, 2, 3};
    EXPECT_EQ(TGameClear::LogoKind(nullptr), 2);
    // Indexed by the record's word: 0 gives 2, as a missing record does, 1 gives 0, 2 gives 1 and
    // 3 gives -1.
    const std::int32_t kinds[] = {2, 0, 1, -1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(TGameClear::LogoKind(&words[i]), kinds[i]) << i;
    }

    struct Case {
        std::int32_t mode;
        std::int32_t startKind;
        std::int32_t success;
        bool logo;
    };
    // Only the first row goes without a logo. Each other row changes one of its values (success 0,
    // start kind 2, mode 5), which shows that all three conditions are needed to skip it.
    const Case cases[] = {{1, 1, 1, false}, {1, 1, 0, true}, {1, 2, 1, true}, {5, 1, 1, true}};
    for (const Case& c : cases) {
        game.gameMode = c.mode;
        game.StoryStartKind() = c.startKind;
        game.SetVar("MissionSuccess", c.success);
        // Cleared so that the checks see what this run's task wrote; -1 differs from the kind 2
        // expected below.
        logo.playing = 0;
        logo.clearType = -1;
        parent.events.clear();
        // Switched on first, so that finding it off after one frame shows that the task turned it
        // off.
        SetAISwitch(true);
        parent.appendChild(new TGameClear(nullptr, nullptr, 11, &game));
        frame();
        EXPECT_FALSE(GetAISwitch());
        EXPECT_EQ(logo.playing != 0, c.logo) << c.mode << " " << c.startKind << " " << c.success;
        if (c.logo) {
            EXPECT_EQ(logo.clearType, 2) << "no result record";
            EXPECT_TRUE(parent.events.empty());
            frame();
            EXPECT_TRUE(parent.events.empty()) << "the logo plays";
            // No frame here updates the HUD, so the test ends the logo itself; the task notices in
            // the next frame and posts 11.
            logo.playing = 0;
            frame();
        }
        EXPECT_EQ(parent.events, (std::vector<std::int32_t>{11}));
    }
}

TEST_F(StageTasks, TheExitWatchClosesTheWindowOnceForEachRequest) {
    CGameCom game;
    auto* watch = new TGameExit(&game, 1);
    parent.appendChild(watch);
    frames(5);
    EXPECT_EQ(watch->GetState(), 1);
    // Compared as a difference, so that messages already waiting do not count.
    const std::size_t before = Platform::Windows::Testing::pendingMessageCount();
    game.ExitRequest() = 1;
    // One request is left to run for 12 frames, yet only one message may be added: the watch sets
    // the request back to 0 and returns to state 1, ready for the next.
    frames(12);
    EXPECT_EQ(game.ExitRequest(), 0);
    EXPECT_EQ(watch->GetState(), 1);
    EXPECT_EQ(Platform::Windows::Testing::pendingMessageCount(), before + 1);
    watch->postEvent(0);
    frame();
    EXPECT_EQ(parent.firstChild(), nullptr) << "event 0 ends the watch";
}

} // namespace
