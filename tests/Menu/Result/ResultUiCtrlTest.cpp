/*
 * Drives the result screen frame by frame with pad and mouse input and checks what it shows, plays
 * and writes back into the game context. A test prepares the screen, sets game variables, then has
 * the fixture compute a result from them and start the screen with it. From there the panel runs
 * through numbered phases: scores, bonus list with money roll-up, experience roll-up. After these
 * the screen state takes over, for level-up messages, point allocation and finally the choice of
 * what comes next. The variables have to be written before the result is computed, because the
 * computation reads them from the context.
 */
#include "Menu/Result/ResultUiCtrl.h"

#include "Pomlib/Audio/AppAudio.h"
#include "tests/Menu/Result/ResultScreenFixture.h"
#include "tests/support/MouseInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using TestSupport::MouseInput;

// The values sit on both sides of the first comma (999 and 1000). The negative ones check that the
// sign is not counted as a digit, so -1234 has its comma after the 1. The magnitude of INT32_MIN,
// 2147483648, does not fit in 32 bits, which is why the cases hold 64-bit values.
TEST(FormatWithCommas, GroupsThreeDigitsFromTheRight) {
    struct Case {
        std::int64_t value;
        const char* text;
    };
    for (const Case& c : {Case{0, "0"}, Case{999, "999"}, Case{1000, "1,000"}, Case{1234567, "1,234,567"},
                          Case{-1234, "-1,234"}, Case{INT32_MIN, "-2,147,483,648"}}) {
        EXPECT_EQ(FormatWithCommas(c.value), c.text) << c.value;
    }
}

// The result screen on its own: a cleared story chapter 3 (index) whose result the test computes from the
// context, then hands to the screen with the level-up entries and messages it chooses.
class ResultUiCtrlTest : public TestSupport::ResultScreenFixture {
protected:
    // Mode 1 with start kind 0 is only the default. The next-choice test overwrites both for each
    // of its cases.
    void SetUp() override {
        ResultScreenFixture::SetUp();
        game.gameMode = 1;
        game.StoryStartKind() = 0;
    }
    // Computes the chapter's result and starts the screen with it; the variables are set by the test
    // after setUpResult.
    void start(std::array<CResultUiCtrl::LEVELUP_INFO, 2> entries = {},
               std::vector<std::string> messages = {}, std::int32_t chapter = 3) {
        // Some tests start the screen several times, so the previous result is dropped before the
        // new one is computed.
        data = CResultData{};
        data.Init(&game);
        // The money owned before the chapter is passed in; the roll-up starts from it and adds
        // what was earned.
        data.Compute(chapter, game.GetVar("PlayerMoney"));
        result.Start(data, entries, messages, chapter);
    }
    // The tests wait for 1 (scores shown), 4 (money rolling), 6 (experience rolling) and -1
    // (roll-ups over). Phase 5 is where a skip of the money roll-up leads.
    std::int32_t phase() { return result.GetPanel().GetPhase(); }
    // One frame of the screen, then of the common screen, as the UI task runs it.
    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            MouseInput::frame();
            result.Update(1.0f);
            common.Update(1.0f);
            frame();
            // Input left in the pad's first row would be seen again on the next frame. Clearing it
            // here makes a press set before tick(8) count for the first of the eight frames only.
            Xellib::UnifiedPad::getInstance()->state().rows[0] = {};
        }
    }
    // Steps until the panel is in the phase (at most n frames); whether it got there.
    bool untilPhase(std::int32_t wanted, int n = 60) {
        // The phase is looked at before each step, so a panel already there costs no frame. The
        // last comparison after the loop also covers a phase reached by the n-th frame.
        for (int i = 0; i < n && phase() != wanted; ++i) {
            tick();
        }
        return phase() == wanted;
    }
    // The scores shown: on to the bonus list and the money roll-up.
    void toMoneyRollUp() {
        // A failed ASSERT leaves only this helper, not the test that called it; the test then goes
        // on and reports further failures that follow from this one.
        ASSERT_TRUE(untilPhase(1));
        press(kDecide);
        tick();
        ASSERT_TRUE(untilPhase(4));
    }
    void toNextChoice() {
        // The step is handed over as tick() so that the common screen and the mouse advance
        // together with the result screen.
        ASSERT_TRUE(confirmThrough(result, [this] { tick(); }));
    }
    std::string slotText(const char* element, int index, int slot) {
        // A slot without text holds a null pointer, from which no std::string may be built; it
        // reads as an empty string here.
        const char* text = result.GetElement(element, index)->GetFontInfo().GetSlot(slot).text;
        return text != nullptr ? text : "";
    }
    int count(const std::vector<std::string>& cues, const char* cue) {
        return static_cast<int>(std::count(cues.begin(), cues.end(), cue));
    }

    // Kept as a member so that a test can compare the computed rank and money with what the screen
    // shows.
    CResultData data;
};

// 450 points give rank 4 and 150 give rank 1. The pack holds one letter's images only, so a wrong
// letter cannot go unnoticed: the lookup of a missing image throws.
TEST_F(ResultUiCtrlTest, TheRankChoosesItsSoundAndItsLetterOfImages) {
    // Only the "v" images: any other letter raises the missing image.
    packs["rank_icon"] = TestSupport::DataPackWriter();
    imagePack("rank_icon", {"ui_result_rank_v", "ui_result_rank_frame_v", "ui_result_rank_text_v"});
    setUpResult();
    game.SetVar("ResultActionPlayTime", 90);
    game.SetVar("TimeScore0", 450);
    start();
    EXPECT_EQ(data.rank, 4);
    ASSERT_TRUE(untilPhase(1));
    EXPECT_EQ(sounds->effect(), "sys_result_3");
    EXPECT_TRUE(result.GetElement("ui_result_wnd", 0)->isRendered());

    game.SetVar("TimeScore0", 150);
    // The images are looked up while the screen starts, so the exception comes out of start()
    // itself and no frame is needed to see it.
    EXPECT_THROW(start(), std::out_of_range) << "rank 1 looks for the \"b\" images";
}

// No time and no score are set here, so nothing is earned and the rank stays at 0, which still has
// a sound of its own.
TEST_F(ResultUiCtrlTest, RankZeroPlaysTheLowestRankSound) {
    setUpResult();
    start();
    EXPECT_EQ(data.rank, 0);
    ASSERT_TRUE(untilPhase(1));
    EXPECT_EQ(sounds->effect(), "sys_result_1");
}

TEST_F(ResultUiCtrlTest, MoneyRollsUpInShrinkingStepsAndASkipAddsTheRest) {
    setUpResult();
    // 100 points and the stage's bonus of 50 are earned.
    game.SetVar("ResultActionPlayTime", 90);
    game.SetVar("TimeScore0", 100);
    game.SetVar("PlayerMoney", 1000);
    start();
    // The step list below adds up to 150, so the test stops here if the earned amount is
    // different.
    ASSERT_EQ(data.moneyEarned, 150);
    toMoneyRollUp();
    EXPECT_EQ(result.GetPanel().GetMoneyShown(), 1000);
    std::vector<std::int32_t> steps;
    // The limit of 40 frames ends the loop if the phase never changes; the expected roll-up needs
    // 21.
    for (int i = 0; i < 40 && phase() == 4; ++i) {
        const std::int32_t before = result.GetPanel().GetMoneyShown();
        tick();
        steps.push_back(result.GetPanel().GetMoneyShown() - before);
    }
    // Seven steps of 8 make 56, thirteen of 7 make 91, and the last step adds the remaining 3: 56
    // + 91 + 3 = 150. The last step is cut to what is left, so the total does not run past 1150.
    std::vector<std::int32_t> expected(7, 8);
    expected.insert(expected.end(), 13, 7);
    expected.push_back(3);
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(result.GetPanel().GetMoneyShown(), 1150);
    EXPECT_EQ(slotText("ui_result_wnd_exp", 0, 4), "1150 G");
    // Slot 3 counts down the amount still to be added while slot 4 counts up the total.
    EXPECT_EQ(slotText("ui_result_wnd_exp", 0, 3), "0 G");
    // The end sound belongs to the end of the roll-up, not to its single steps, so it is played
    // once over all 21 frames.
    EXPECT_EQ(count(resultSounds(), "sys_result_roll_end"), 1);

    // A skip adds what is left at once; the total stays within "MoneyMax".
    game.SetVar("MoneyMax", 1100);
    start();
    toMoneyRollUp();
    // Two frames of rolling first, so that the skip comes in the middle and has to add a partly
    // used remainder.
    tick(2);
    press(kDecide);
    tick();
    EXPECT_EQ(result.GetPanel().GetMoneyToRoll(), 0);
    EXPECT_EQ(result.GetPanel().GetMoneyShown(), 1100);
    // The skip adds the rest and leaves the roll-up phase within the same frame.
    EXPECT_EQ(phase(), 5);
}

// Both characters gain 130 experience. Eko passes 100 and 200, Venn passes 1100, which makes 2 + 1
// = 3 level-up sounds.
TEST_F(ResultUiCtrlTest, ExperienceRollsUpWithASoundPerNewLevelAndOnlyTheLoopStops) {
    setUpResult();
    game.SetVar("Player2ID", 1);
    game.SetVar("ResultExp", 130);
    // The record is reached through a pointer into the game context, so these writes change it
    // directly. Entry 0 is the level counted from 0, entry 1 the experience, and entry 2 the
    // points used by the allocation test.
    std::int32_t* eko = game.GetPlayerRecord(0, 0);
    eko[0] = 0;
    eko[1] = 90;
    std::int32_t* venn = game.GetPlayerRecord(0, 1);
    venn[0] = 10;
    venn[1] = 1005;
    start();
    toMoneyRollUp();
    press(kDecide);
    tick();
    ASSERT_TRUE(untilPhase(6));
    // Another sound whose name holds the loop's name is left alone.
    XelEngine::Component::ComponentBase* other = SoundManager::CreateAudioPlay("sys_result_roll_start", 8);
    ASSERT_NE(other, nullptr);
    // The name starts with the full name of the loop. The component search further down also
    // returns such longer names, so the screen has to compare the whole name before it stops a
    // sound.
    other->setUserName("GameSoundSE_result_exp_loop_other");
    ASSERT_TRUE(untilPhase(-1, 200));
    tick();

    // Eko: 90 -> 220 wraps into levels 1 and 2; Venn: 1005 -> 1135 wraps into level 11 once.
    const CResultPanel::EXP_BAR& first = result.GetPanel().GetBar(0);
    const CResultPanel::EXP_BAR& second = result.GetPanel().GetBar(1);
    EXPECT_EQ(first.shownExp, 220);
    EXPECT_EQ(first.level, 2);
    // 220 is 20 of the 100 points into the level that begins at 200, which fills the gauge to 0.2.
    EXPECT_FLOAT_EQ(first.gauge, 0.2f);
    EXPECT_EQ(second.shownExp, 1135);
    EXPECT_EQ(second.level, 11);
    EXPECT_FLOAT_EQ(second.gauge, second.targetGauge) << "the gauge stops at the target";
    EXPECT_EQ(count(resultSounds(), "sys_result_levelup"), 3);
    // Levels are stored from 0 and shown from 1, so level 2 reads "Lv 3".
    EXPECT_EQ(slotText("ui_result_pnl_exp", 0, 0), "Lv 3");
    EXPECT_EQ(slotText("ui_result_pnl_exp", 1, 1), "1135");
    EXPECT_TRUE(result.GetElement("ui_result_pnl_exp", 0)->IsCurrentAnim("upLoop"));

    std::vector<std::string> names;
    for (XelEngine::Component::ComponentBase* sound :
         XelEngine::getComponentManager()->searchUserName("GameSoundSE_result_exp_loop")) {
        names.push_back(sound->getUserName());
    }
    // One name is left: the loop itself has gone, while the sound with the longer name still
    // exists.
    EXPECT_EQ(names, std::vector<std::string>{"GameSoundSE_result_exp_loop_other"});
}

// Each case starts the screen again, waits for the next choice, gives one input and compares the
// decision code with the values written for the next scene. Code -1 means the input chose nothing
// and the screen goes on waiting.
TEST_F(ResultUiCtrlTest, TheNextChoiceGivesTheSceneItsCode) {
    setUpResult();
    MouseInput::move(10, 10);
    struct Case {
        std::int32_t mode;
        std::int32_t chapter;
        std::int32_t startKind;
        bool finalCleared;
        std::uint32_t button; // 0: a left click outside the bonus list
        std::int32_t code;
        std::int32_t initialCharacter; // 9: unchanged
        std::int32_t storyChapter;     // -1 written, else unchanged (5)
        const char* keyHelp;
    };
    // In mode 1 the triangle button counts in chapter 3 once the final chapter is cleared, and
    // decide then picks character 0 instead of 1. Chapter 24 and start kind 2 accept decide, which
    // gives code 3 and writes -1 as the story chapter. In chapter 24 a click does the same, while
    // cancel and triangle do nothing. In mode 2 triangle gives 4; in mode 3 it does nothing, but a
    // click gives 4.
    const Case cases[] = {
        {1, 3, 0, false, kDecide, 0, 1, 5, "keys 0"},    {1, 3, 0, true, kDecide, 0, 0, 5, "keys 3"},
        {1, 3, 0, true, kSquare, 0, 1, 5, "keys 3"},     {1, 3, 0, true, kTriangle, 1, 0, 5, "keys 3"},
        {1, 3, 0, false, kTriangle, -1, 9, 5, "keys 0"}, {1, 3, 0, false, kCancel, 3, 9, 5, "keys 0"},
        {1, 24, 0, false, kCancel, -1, 9, 5, "keys 1"},  {1, 24, 0, true, kTriangle, -1, 9, 5, "keys 1"},
        {1, 24, 0, false, kDecide, 3, 9, -1, "keys 1"},  {1, 24, 0, false, 0, 3, 9, -1, "keys 1"},
        {1, 3, 2, false, kDecide, 3, 9, -1, "keys 1"},   {2, 3, 0, false, kTriangle, 4, 9, 5, "keys 2"},
        {2, 3, 0, false, kCancel, 3, 9, 5, "keys 2"},    {3, 3, 0, false, kTriangle, -1, 9, 5, "keys 4"},
        {3, 3, 0, false, kCancel, 3, 9, 5, "keys 4"},    {3, 3, 0, false, 0, 4, 9, 5, "keys 4"},
    };
    for (const Case& c : cases) {
        game.gameMode = c.mode;
        game.StoryStartKind() = c.startKind;
        game.SetVar("ResultChapterRank24_2", c.finalCleared ? 3 : 0);
        // The cases share one game context, so both values are reset each time. 9 and 5 are values
        // the screen does not write in these cases, which makes an untouched variable
        // recognisable.
        game.SetFlag("UseInitialCharacter", 9);
        game.SetVar("StoryChapter", 5);
        start({}, {}, c.chapter);
        toNextChoice();
        EXPECT_STREQ(common.hicPanel.GetText1(), c.keyHelp) << c.mode << " " << c.chapter;
        if (c.button != 0) {
            press(c.button);
        } else {
            MouseInput::leftDown(100, 100);
        }
        tick(2);
        // The button is released after every case, so that a click does not stay held into the
        // next one.
        MouseInput::leftUp(100, 100);
        const std::string what = std::to_string(c.mode) + " " + std::to_string(c.chapter) + " " +
                                 std::to_string(c.button) + (c.finalCleared ? " cleared" : "");
        EXPECT_EQ(result.decision, c.code) << what;
        EXPECT_EQ(game.GetFlag("UseInitialCharacter"), c.initialCharacter) << what;
        EXPECT_EQ(game.GetVar("StoryChapter"), c.storyChapter) << what;
        if (c.code == -1) {
            EXPECT_EQ(result.state, 5) << what;
        }
    }
}

TEST_F(ResultUiCtrlTest, TheBonusListShowsSixLinesFromItsScrollPosition) {
    setUpResult();
    scores.records[3].clearKind = 2;
    scores.records[3].extraScoreIndex = 1;
    game.SetVar("CutArmCount", 3);
    game.SetVar("ViolentScore0", 20);
    game.SetVar("ViolentScore17", 40);
    game.SetVar("CoolAttackHitCount", 2);
    game.SetVar("CoolCombinationScore0", 5);
    start();
    struct Line {
        int line;
        std::int32_t count;
        std::int32_t score;
    };
    for (const Line& l : {Line{0, 3, 60}, Line{1, 0, 0}, Line{17, 1, 40}, Line{18, 2, 10}}) {
        const CResultPanel::BONUS_LINE& line = result.GetPanel().GetLine(l.line);
        EXPECT_EQ(line.count, l.count) << l.line;
        EXPECT_EQ(line.score, l.score) << l.line;
        EXPECT_EQ(std::string(line.countText.data()), "x" + std::to_string(l.count));
    }
    toNextChoice();
    tick();
    EXPECT_EQ(slotText("pnl_bonusScore", 0, 0), "bonus 0");
    EXPECT_EQ(slotText("pnl_bonusScore", 0, 1), "x3");
    for (int i = 0; i < 2; ++i) {
        repeat(kRight);
        tick();
    }
    for (int i = 0; i < 3; ++i) {
        repeat(1u << 2);
        tick();
    }
    ASSERT_EQ(result.GetPanel().GetScroll(), 15);
    repeat(kRight);
    tick();
    EXPECT_EQ(result.GetPanel().GetScroll(), 17);
    EXPECT_EQ(sounds->effect(), "sys_cursor_1");
    tick();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(slotText("pnl_bonusScore", i, 0), "bonus " + std::to_string(17 + i));
    }
    EXPECT_EQ(result.decision, -1) << "scrolling chooses nothing";
}

// The panels belong to the player slots and do not move up: with slot 0 empty, the lone second
// player still uses panel 1.
TEST_F(ResultUiCtrlTest, OnlyTheSecondPlayerShowsHerPanelWithoutTheLeadersPicture) {
    setUpResult();
    game.SetVar("Player1ID", -1);
    game.SetVar("Player2ID", 2);
    start();
    toMoneyRollUp();
    tick();
    EXPECT_FALSE(result.GetElement("ui_result_pnl_exp", 0)->isRendered());
    EXPECT_TRUE(result.GetElement("ui_result_pnl_exp", 1)->isRendered());
    CScriptUi* chara = result.GetElement("ui_result_chara", 0);
    EXPECT_EQ(chara->GetJointVisible(chara->GetJointIndex("player00")), 0);
}

TEST_F(ResultUiCtrlTest, ADamagedSaveShowsLimitedValuesAndNoPicture) {
    setUpResult();
    game.SetVar("Player1ID", 7);
    game.SetFlag("UsePlayer1", 1);
    // The shown level is the stored one plus 1, which would overflow for this value; it has to be
    // limited before the addition. The panel then shows 99.
    game.GetPlayerRecord(0, 2)[0] = 2147483647;
    game.GetPlayerRecord(0, 2)[1] = 150;
    ASSERT_NO_THROW(start()) << "no picture nor icon for a character outside the three";
    toMoneyRollUp();
    tick();
    EXPECT_EQ(slotText("ui_result_pnl_exp", 0, 0), "Lv 99");
}

// The whole screen with two players: messages, the leader's allocation with its question, the partner's
// experience, then the next choice.
TEST_F(ResultUiCtrlTest, LevelUpsRunAfterTheRollUpsAndWriteTheRecords) {
    setUpResult();
    // The leader starts with 10 in entry 2 and is given 3 points to allocate, so the record must
    // hold 13 at the end.
    game.GetPlayerRecord(0, 0)[2] = 10;
    game.GetPlayerRecord(0, 1)[1] = 300;
    // Only the first entry is marked as levelled up. The second carries level index 3 as well, but
    // without that mark only its experience may reach the record.
    const std::array<CResultUiCtrl::LEVELUP_INFO, 2> entries = {
        CResultUiCtrl::LEVELUP_INFO{
            .character = 0, .statusPoints = 3, .levelIndex = 1, .experience = 120, .levelledUp = 1},
        CResultUiCtrl::LEVELUP_INFO{.character = 1, .levelIndex = 3, .experience = 350}};
    start(entries, {"first message", "second message"});
    toMoneyRollUp();
    press(kDecide);
    tick();
    ASSERT_TRUE(untilPhase(-1, 200));
    tick(8);
    ASSERT_EQ(result.state, 1);
    CLevelUpPanel& panel = result.GetLevelUpPanel();
    EXPECT_EQ(panel.GetState(), CLevelUpPanel::kMessages);
    EXPECT_EQ(slotText("ui_result_levelUp_layout_B", 0, 0), "second message");
    press(kDecide);
    tick();
    press(kDecide);
    tick();
    tick(8);
    ASSERT_EQ(result.state, 2);
    ASSERT_EQ(panel.GetState(), CLevelUpPanel::kAllocating);
    // One press spends one point, so three presses use up the three points and bring the panel to
    // the spent state. The next decide then raises the question.
    for (int i = 0; i < 3; ++i) {
        repeat(kDecide);
        tick();
    }
    ASSERT_EQ(panel.GetState(), CLevelUpPanel::kSpent);
    press(kDecide);
    tick();
    ASSERT_EQ(common.commonWindow.mode, 1) << "the question";
    // YES, the first button.
    for (int i = 0; i < 20 && panel.GetState() == CLevelUpPanel::kQuestion; ++i) {
        // The test does not rely on where the cursor starts: it moves left until the first button
        // is selected and presses decide only then. The limit of 20 keeps a question that never
        // closes from hanging the test.
        if (common.commonWindow.cursor != 0) {
            repeat(kLeft);
        } else {
            press(kDecide);
        }
        tick();
    }
    tick(10);
    const std::int32_t* eko = game.GetPlayerRecord(0, 0);
    EXPECT_EQ((std::vector<std::int32_t>{eko[0], eko[1], eko[2]}), (std::vector<std::int32_t>{1, 120, 13}));
    EXPECT_EQ(game.GetPlayerRecord(0, 1)[1], 350) << "the partner's experience, without level-up";
    // The level stays at 0 although the entry says 3, because the partner did not level up.
    EXPECT_EQ(game.GetPlayerRecord(0, 1)[0], 0);
    EXPECT_EQ(result.state, 5);
}

} // namespace
