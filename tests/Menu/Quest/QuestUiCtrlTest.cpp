/*
 * Plays the quest screen frame by frame through opening, gauge filling, browsing, the description
 * dialog and closing, and then runs it under the TQuest task. SetUp registers elements, texts and
 * prizes first; build then creates the screen, and open or the task starts it. Records and saved
 * ranks reach the screen as game variables, and raised ranks are read back the same way. Each
 * simulated frame updates the quest screen before the common screen and then clears the pad, so
 * one press acts once.
 */
#include "Menu/Quest/QuestUiCtrl.h"

#include "Game/Context/GameCom.h"
#include "Menu/MenuCommon.h"
#include "Menu/PauseUiCtrl.h"
#include "Menu/Quest/Quest.h"
#include "Menu/Quest/TQuest.h"
#include "Platform/Store/Testing.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/ScriptUi.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/Common/TextPackFolder.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/ScreenKit.h"
#include "tests/support/StoreAchievements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using MenuPad::kCancel;
using MenuPad::kDecide;
using MenuPad::kDown;
using MenuPad::kLeft;
using MenuPad::kRight;
using MenuPad::kUp;
using TestSupport::Anim;
using TestSupport::MouseInput;

// The record each quest follows, by quest.
constexpr const char* kQuestRecords[] = {
    "RecordKill",      "RecordCombo",           "RecordCFEko",       "RecordCFVenn",      "RecordUseItem",
    "RecordBougaKill", "RecordGetGrandRank",    "RecordExstasy",     "RecordChangeChara", "RecordCoolCombo",
    "RecordNoDamage",  "RecordSurvivalMission", "RecordBreakAttack", "RecordParry",       "RecordJustAvoid",
};

// The pattern must hold exactly one int conversion, since n is the only argument passed; results
// longer than 63 characters are cut.
std::string numbered(const char* pattern, int n) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

// The quest screen over its elements (the completion logo's "get" followed by "onloop"), the common screen
// and the quests, every quest's tiers at 10, 20 and 30 of its record; records and saved ranks start at 0.
class QuestUiCtrlTest : public TestSupport::ScreenFixture {
protected:
    // Room for the 78 elements' models.
    std::size_t arenaVectors() const override { return 1u << 20; }
    void SetUp() override {
        ScreenFixture::SetUp();
        // A constant step makes the frame counts in the tests repeatable whatever the speed of the
        // machine.
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
        for (const char* name : {"RecordBerserk", "RecordOverBerserk", "RecordParkour", "RecordCollFinish",
                                 "RecordBeatBoss", "RecordGetYerrowOrb"}) {
            variables.region("sys_var").i32(name, 0);
        }
        for (int quest = 0; quest < 15; ++quest) {
            variables.region("sys_var").i32(kQuestRecords[quest], 0).i32(numbered("QuestRank%02d", quest), 0);
        }
        const char* screen = "Quest";
        // The elements form a tree: the window carries the panels, and each panel carries its own
        // logo and three gauges. Parents are registered before their children.
        element(screen, {.name = "quest_wnd", .animations = {Anim("in", 4), Anim("out", 4)}});
        element(screen, {.name = "allow_R"});
        element(screen, {.name = "allow_L"});
        for (int i = 0; i < 15; ++i) {
            element(screen, {.name = "quest_panel",
                             .index = i,
                             .animations = {Anim("on", 3), Anim("onLoop", 20, true),
                                            Anim("offLoop", 20, true), Anim("feedOut", 4), Anim("feedIn", 4)},
                             .parent = "quest_wnd"});
            element(screen, {.name = "quest_completeLogo",
                             .index = i,
                             .animations = {Anim("offLoop", 20, true), Anim("get", 3),
                                            Anim("onloop", 20, true), Anim("slideOut", 4)},
                             .parent = "quest_panel",
                             .parentIndex = i});
            for (int tier = 0; tier < 3; ++tier) {
                // Gauges are numbered straight through all quests, three to a quest: the middle
                // gauge of quest 3 is 3 * 3 + 1 = 10, and the last of the 45 is 44.
                element(screen, {.name = "quest_gauge",
                                 .index = 3 * i + tier,
                                 .joints = {"quest_gauge_eff", "quest_gauge_blue", "j_quest_gauge_end"},
                                 .animations = {Anim("offLoop", 20, true), Anim("up", 3),
                                                Anim("onLoop", 20, true), Anim("slideOut", 4)},
                                 .parent = "quest_panel",
                                 .parentIndex = i});
            }
        }
        // The logo's loop is spelled "onloop", the panels' and gauges' "onLoop", and the tests ask
        // for each by its own spelling. The gauges get no follow-up from "up" to "onLoop", so a
        // gauge that has just filled stays on "up".
        followUp(screen, "quest_completeLogo", "get", "onloop");
        followUp(screen, "quest_panel", "on", "onLoop");
        // Away from the resting mouse cursor: the pad drives the screen.
        touchAreas(std::vector<std::array<std::int32_t, 4>>(140, {1000, 1000, 1010, 1010}));

        TestSupport::GameTextBlockWriter system;
        system.add("OK", "OK");
        TestSupport::GameTextBlockWriter quests;
        quests.add("QUEST_KEYHELP", "quest keys");
        // The same three keys are added fifteen times, so the entries differ only by their order,
        // which has to be quest order: the panel of quest 9 must show "help 9".
        for (int quest = 0; quest < 15; ++quest) {
            quests.add("QUEST_TITLE", numbered("quest %d", quest))
                .add("QUEST_HELP", numbered("help %d", quest))
                .add("QUEST_DESC", numbered("desc %d", quest));
        }
        common.Init();
        common.gameCom = &game;
        loadScreens();
        for (const char* language : {"ja", "en"}) {
            // The blocks are told apart by position: the system texts come first and the quest
            // texts ninth, with seven empty blocks holding the places between.
            texts.addGameTexts(language, {system, {}, {}, {}, {}, {}, {}, {}, quests});
        }
        texts.boot();

        TestSupport::BinaryXmlWriter prizes;
        for (int quest = 0; quest < 15; ++quest) {
            const auto node = prizes.element(prizes.root(), 0);
            // Only the thresholds are written, because the titles and help lines checked here come
            // from the game texts above.
            prizes.integer(node, 1, 10).integer(node, 2, 20).integer(node, 3, 30);
        }
        const std::vector<std::uint8_t> bytes = prizes.build();
        quest.GetPrizeScript().Walk(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        quest.LoadPrizes();
        CQuest::SetGlobal(&quest);
    }
    void TearDown() override {
        // The global points at a member of this fixture, so it is cleared before that member is
        // destroyed.
        CQuest::SetGlobal(nullptr);
        // Tasks appended by the quest mode tests work on the screens, so they go before the
        // screens are released.
        parent.destroyChildren();
        ScreenFixture::TearDown();
        common.Release();
    }
    void releaseScreens() override { screen.Release(); }

    // Init, Load and Setup run in this order, and open expects the result. The test for missing
    // elements makes the three calls itself because there Setup has to throw.
    void build() {
        screen.Init();
        screen.Load(&catalog, "Quest");
        screen.Setup();
        ASSERT_TRUE(screen.IsBuilt());
    }
    // Opened as the quest task opens it, run until the gauges have filled.
    void open(int frames = 60) {
        // A finished closing leaves open at 0 and phase at 1, so both are set again before Open.
        screen.open = 1;
        screen.phase = 0;
        screen.Open();
        run(frames);
    }
    void run(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            MouseInput::frame();
            screen.Update(1.0f);
            common.Update(1.0f);
            frame();
            Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
            // Without this the buttons would stay set and act again in every later iteration of
            // the loop.
            row.pressed = row.held = row.repeated = 0;
        }
    }
    CQuestPanel& panel(int i) { return screen.menu.GetPanel(i); }
    // Column first, then row. The grid is five columns by three rows, so the panel index is row *
    // 5 + column: cell (4, 1) is panel 9.
    std::pair<int, int> cell() const { return {screen.menu.grid.column.value, screen.menu.grid.row.value}; }

    TestSupport::TextPackFolder texts;
    CCommonUiCtrl common;
    CQuest quest{&game};
    CQuestUiCtrl screen{&game};
    TestSupport::RecordingTask parent;
};

TEST_F(QuestUiCtrlTest, TheGridStopsAtItsSidesAndWrapsItsRowsWithTheHelpFollowing) {
    build();
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"sys_cursor_1", 1}});
    open(8);
    ASSERT_EQ(screen.state, CQuestMenu::kBrowsing);
    EXPECT_STREQ(common.hicPanel.GetText0(), "help 0");
    EXPECT_STREQ(common.hicPanel.GetText1(), "quest keys");
    // Each move starts from the cell the previous one reached, and the sound numbers are running
    // totals. Left at column 0 and the second Right at column 4 neither move nor add a sound,
    // while Up from row 0 wraps to row 2 and does.
    const struct {
        std::uint32_t button;
        std::pair<int, int> cell;
        std::size_t sounds;
    } moves[] = {
        {kLeft, {0, 0}, 0},  {kUp, {0, 2}, 1},    {kDown, {0, 0}, 2},
        {kRight, {1, 0}, 3}, {kRight, {2, 0}, 4}, {kRight, {3, 0}, 5},
        {kRight, {4, 0}, 6}, {kRight, {4, 0}, 6}, {kDown, {4, 1}, 7},
    };
    for (const auto& move : moves) {
        repeat(move.button);
        run();
        EXPECT_EQ(cell(), move.cell) << move.button;
        EXPECT_EQ(sounds.audio->startsOn(5), move.sounds) << move.button;
    }
    EXPECT_STREQ(common.hicPanel.GetText0(), "help 9");
    run();
    // Either animation is accepted because "on" runs into "onLoop" by itself, and the exact frame
    // of that change does not matter here.
    EXPECT_TRUE(panel(9).GetPanel()->IsCurrentAnim("on") || panel(9).GetPanel()->IsCurrentAnim("onLoop"));
    EXPECT_TRUE(panel(0).GetPanel()->IsCurrentAnim("offLoop"));
}

TEST_F(QuestUiCtrlTest, TheGaugesEaseTowardsTheProgressAndRaiseTheSavedRankAsTiersFill) {
    game.SetVar("RecordKill", 25); // progress 2.5
    build();
    // Opens for a few frames only and then steps until browsing begins, so that the gauges are
    // caught while still filling; the default of 60 frames would miss it.
    open(4);
    for (int i = 0; i < 10 && screen.state != CQuestMenu::kBrowsing; ++i) {
        run();
    }
    ASSERT_EQ(panel(0).state, CQuestPanel::kFilling);
    // Two tiers are full at 20, and 5 of the next 10 are done: 2 + (25 - 20) / (30 - 20) = 2.5.
    EXPECT_FLOAT_EQ(panel(0).target, 2.5f);
    const float first = panel(0).progress;
    run();
    // Each frame adds a tenth of the remaining distance plus a fixed 0.01. From 0 the first step
    // would reach 0.26 and the second 0.494. The fixed part lets the value arrive, since a tenth
    // of the rest alone would only keep getting closer.
    EXPECT_NEAR(panel(0).progress, first + 0.1f * (2.5f - first) + 0.01f, 1e-5f);
    run(80);
    EXPECT_FLOAT_EQ(panel(0).progress, 2.5f) << "never past the target";
    EXPECT_EQ(panel(0).state, CQuestPanel::kFilled);
    // The progress is spread over the three gauges, so 2.5 becomes 1, 1 and 0.5. Only whole tiers
    // count for the saved rank, which therefore ends at 2.
    EXPECT_EQ(panel(0).fill, (std::array<float, 3>{1.0f, 1.0f, 0.5f}));
    EXPECT_EQ(game.GetVar("QuestRank00"), 2);
    EXPECT_TRUE(panel(0).GetGauge(1)->IsCurrentAnim("up"));
    EXPECT_TRUE(panel(0).GetGauge(2)->IsCurrentAnim("offLoop"));
    EXPECT_STREQ(panel(0).GetPanel()->GetFontInfo().GetSlot(0).styleName, "QuestDefault");
    EXPECT_EQ(std::string(panel(0).GetPanel()->GetFontInfo().GetSlot(0).text), "quest 0");
}

// Saved ranks against the records: a rank is only ever raised, a completed quest shows full looping
// gauges, and a quest at rank 3 whose logo has played "get" completes once the logo loops.
TEST_F(QuestUiCtrlTest, SavedRanksAreOnlyRaisedAndACompletedQuestLoops) {
    // Fill follows the record unless the quest is complete: saved 2 with record 5 shows half a
    // gauge, yet the rank stays 2. Record 15 gives 1 + 5 / 10, so one full gauge, one half, and
    // rank 1. In the last row record 5 completes no tier, and -3 is expected back unchanged.
    const struct {
        std::int32_t saved;
        std::int32_t record;
        std::int32_t savedAfter;
        std::array<float, 3> fill;
        const char* logo;
        const char* style;
    } cases[] = {
        {4, 0, 4, {1.0f, 1.0f, 1.0f}, "onloop", "QuestComplete"},
        {2, 5, 2, {0.5f, 0.0f, 0.0f}, "offLoop", "QuestDefault"},
        {3, 30, 4, {1.0f, 1.0f, 1.0f}, "onloop", "QuestComplete"},
        {0, 15, 1, {1.0f, 0.5f, 0.0f}, "offLoop", "QuestDefault"},
        // Damaged saves: a rank above 4 stays and shows complete, one below 0 is raised.
        {9, 0, 9, {1.0f, 1.0f, 1.0f}, "onloop", "QuestComplete"},
        {-3, 5, -3, {0.5f, 0.0f, 0.0f}, "offLoop", "QuestDefault"},
    };
    // The row index doubles as the quest number, so all the cases run side by side in a single
    // opening.
    for (int q = 0; q < static_cast<int>(std::size(cases)); ++q) {
        game.SetVar(numbered("QuestRank%02d", q).c_str(), cases[q].saved);
        game.SetVar(kQuestRecords[q], cases[q].record);
    }
    build();
    open(80);
    for (int q = 0; q < static_cast<int>(std::size(cases)); ++q) {
        const auto& c = cases[q];
        EXPECT_EQ(game.GetVar(numbered("QuestRank%02d", q).c_str()), c.savedAfter) << q;
        EXPECT_EQ(panel(q).fill, c.fill) << q;
        EXPECT_TRUE(panel(q).GetLogo()->IsCurrentAnim(c.logo)) << q;
        EXPECT_STREQ(panel(q).GetPanel()->GetFontInfo().GetSlot(0).styleName, c.style) << q;
        // The quest that rises from 3 to 4 during the run is left out here; only those already
        // saved at 4 or above must have looping gauges.
        if (c.saved >= 4) {
            for (int tier = 0; tier < 3; ++tier) {
                EXPECT_TRUE(panel(q).GetGauge(tier)->IsCurrentAnim("onLoop")) << q << " " << tier;
            }
        }
    }
}

TEST_F(QuestUiCtrlTest, CompleteQuest5IsTestedEachTimeTheOpeningEnds) {
    TestSupport::StoreAchievements store;
    const auto unlocked = [] {
        const auto calls = Platform::Store::Testing::setAchievementCalls();
        return std::count(calls.begin(), calls.end(), "CompleteQuest5");
    };
    // Four quests at rank 3 are one short of the five that the achievement needs.
    for (int q = 0; q < 4; ++q) {
        game.SetVar(numbered("QuestRank%02d", q).c_str(), 3);
    }
    build();
    open(10);
    press(kCancel);
    run(10);
    ASSERT_EQ(screen.state, CQuestMenu::kClosed);
    EXPECT_EQ(unlocked(), 0) << "four quests above rank 2";
    game.SetVar("QuestRank14", 3);
    // Reopened by hand rather than through open, so the run can stop after two frames, before the
    // four-frame "in" animation of the window is over.
    screen.phase = 0;
    screen.Open();
    run(2);
    EXPECT_EQ(unlocked(), 0) << "still opening";
    run(8);
    EXPECT_EQ(unlocked(), 1);
}

TEST_F(QuestUiCtrlTest, DecideShowsTheDescriptionUntilTheDialogIsAnswered) {
    build();
    open(8);
    // Moving off the first cell makes the later check meaningful: (1, 0) must survive the Right
    // sent while the dialog is up.
    repeat(kRight);
    run();
    press(kDecide);
    run(2);
    EXPECT_EQ(screen.state, CQuestMenu::kDescription);
    EXPECT_EQ(common.commonWindow.mode, 0) << "the message dialog";
    repeat(kRight);
    run();
    EXPECT_EQ(cell(), (std::pair<int, int>{1, 0})) << "the grid waits";
    // This Cancel answers the dialog only; the screen returns to browsing instead of closing.
    press(kCancel);
    run(2);
    EXPECT_EQ(screen.state, CQuestMenu::kBrowsing);
}

TEST_F(QuestUiCtrlTest, ClosingFeedsThePanelsOutAndSlidesTheLoopingGaugesAway) {
    // Sets up the two cases to compare: quest 3 is complete and its gauges loop, while quest 5
    // with record 15 has one full gauge that stays on "up".
    game.SetVar("QuestRank03", 4);
    game.SetVar(kQuestRecords[5], 15);
    build();
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"sys_cancel_1", 1}});
    open(80);
    ASSERT_TRUE(panel(3).GetGauge(0)->IsCurrentAnim("onLoop"));
    press(kCancel);
    run();
    EXPECT_EQ(sounds.effect(), "sys_cancel_1");
    EXPECT_EQ(screen.state, CQuestMenu::kClosing);
    EXPECT_TRUE(panel(0).GetPanel()->IsCurrentAnim("feedOut"));
    CScriptUi* gauge = panel(3).GetGauge(1);
    EXPECT_TRUE(gauge->IsCurrentAnim("slideOut"));
    // The two effect joints must be hidden as soon as the gauge starts to slide out, not when the
    // slide ends.
    EXPECT_EQ(gauge->GetJointVisible(gauge->GetJointIndex("quest_gauge_eff")), 0);
    EXPECT_EQ(gauge->GetJointVisible(gauge->GetJointIndex("quest_gauge_blue")), 0);
    EXPECT_TRUE(panel(3).GetLogo()->IsCurrentAnim("slideOut"));
    EXPECT_TRUE(panel(5).GetGauge(0)->IsCurrentAnim("up")) << "a filled gauge that does not loop stays";
    // Six frames outlast the four-frame "out", "feedOut" and "slideOut" animations.
    run(6);
    EXPECT_EQ(screen.state, CQuestMenu::kClosed);
    EXPECT_EQ(screen.phase, 1);
    EXPECT_EQ(screen.open, 0);
    EXPECT_FALSE(screen.menu.GetWindow()->isRendered());
}

TEST_F(QuestUiCtrlTest, AMissingElementLeavesTheScreenUnbuilt) {
    // This screen name gets the window and arrows but no panels, logos or gauges, so Setup fails
    // on the first element it cannot find.
    element("QuestWithoutLogos", {.name = "quest_wnd"});
    element("QuestWithoutLogos", {.name = "allow_R"});
    element("QuestWithoutLogos", {.name = "allow_L"});
    screen.Init();
    screen.Load(&catalog, "QuestWithoutLogos");
    EXPECT_THROW(screen.Setup(), std::out_of_range);
    EXPECT_FALSE(screen.IsBuilt());
    // The failed Setup does not undo the registration: the screen is still the current instance.
    EXPECT_EQ(CQuestUiCtrl::GetInstance(), &screen);
}

// The quest mode over the quest screen and the common screen: the player leaves with Cancel.
class QuestModeTest : public QuestUiCtrlTest {
protected:
    void SetUp() override {
        QuestUiCtrlTest::SetUp();
        build();
        pause.Init();
    }
    void tick() { taskFrame(parent, common); }
    // Hides the base fixture's run(int), so a frame count passed here would silently turn into
    // true. The number given to TQuest, 10 or 13, is the event the parent must receive once the
    // screen has closed.
    void run(bool fromPause) {
        parent.appendChild(new TQuest(&game, fromPause ? 10 : 13, fromPause));
        for (int i = 0; i < 12; ++i) {
            tick();
        }
        ASSERT_EQ(screen.open, 1);
        ASSERT_EQ(screen.subState, 0);
        ASSERT_EQ(screen.state, CQuestMenu::kBrowsing);
        press(kCancel);
        // Stops at the first event; the bound of 20 keeps a screen that never closes from hanging
        // the test.
        for (int i = 0; i < 20 && parent.events.empty(); ++i) {
            tick();
        }
    }

    CPauseUiCtrl pause;
};

TEST_F(QuestModeTest, FromTheMainMenuTheInfoWindowComesBackOnClosing) {
    // Shown before the task starts, so the test can check that the window is back once the quests
    // are left.
    common.OpenInfoWindow(1);
    run(false);
    EXPECT_EQ(parent.events, std::vector<std::int32_t>{13});
    EXPECT_EQ(screen.open, 0);
    EXPECT_EQ(screen.subState, -1);
    EXPECT_EQ(common.wipe.variant, 1);
    EXPECT_TRUE(common.IsInfoWindowShown()) << "covering again";
    EXPECT_FALSE(screen.menu.GetWindow()->isRendered());
}

TEST_F(QuestModeTest, FromThePauseMenuTheQuestsReportToThePauseAndNoInfoWindowOpens) {
    run(true);
    EXPECT_EQ(parent.events, std::vector<std::int32_t>{10});
    EXPECT_FALSE(common.IsInfoWindowShown());
}

} // namespace
