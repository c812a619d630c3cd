/*
 * Runs the combo and kill counters, the cool-timing gauge and the cool-finish marker inside a
 * started HUD. Tests write counts, flags and frame numbers, run stage frames and read back
 * animations, visible joints, textures and places. SetUp prepares models, animations and textures
 * but leaves the build to start(), so a test can set variables before the HUD comes up. The
 * counters live by a window that starts with a count, runs down, plays "out" and then clears the
 * count.
 */
#include "Ui/Action/ComboUi.h"
#include "Ui/Action/CoolTimingUi.h"

#include "Game/Pawn/Pawn.h"
#include "tests/Ui/Action/ActUiFixture.h"
#include "tests/support/ScreenKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The started HUD with the combo and kill counters' digit joints, the cool-timing gauge's joints and the
// packs they take pictures from; a stage frame runs the HUD's refresh and the elements' updates.
class CombatWidgetsTest : public UiTest::ActUiFixture {
protected:
    void SetUp() override {
        ActUiFixture::SetUp();
        texturedWidget(35, {"root", "num0001", "num0010", "num0100", "num1000"});
        texturedWidget(34, {"root", "num001", "num010", "num100", "renetsu_txt"});
        for (int counter : {34, 35}) {
            widgetAnimations(counter,
                             {{"in", 0.0f, 3.0f, 0}, {"countUp", 0.0f, 3.0f, 0}, {"out", 0.0f, 3.0f, 0}});
        }
        widgetModel(
            82, {"root", "j_coolComboBar_cursor", "j_coolComboBar_bar_l", "j_coolComboBar_bar_r", "j_part"});
        for (int part : {83, 84, 86}) {
            widgetAnimations(part, {{"on", 0.0f, 3.0f, 0}});
        }
        widgetAnimations(91, {{"in", 0.0f, 3.0f, 0}, {"loop", 0.0f, 3.0f, 1}});
        scene.followUps.push_back({TestSupport::ActionElementName(91), "in", "loop"});
        std::vector<std::string> digits;
        for (int d = 0; d < 10; ++d) {
            digits.push_back("ui_action_renzetsu_num_" + std::to_string(d));
        }
        textures.add("renzetu_count", digits);
        textures.add("renzetu_text_ja", {"ui_action_renzetsu_txt"});
    }
    // Called by each test once its early variables are set. An ASSERT that fails in here ends
    // start() itself, not the test that called it.
    void start() {
        textures.writeInto(packs);
        build();
        ASSERT_TRUE(hud.IsBuilt());
        hud.Start();
    }
    // The translation of a joint's pose.
    Xellib::Vector4 jointPlace(int widget, const char* joint) {
        const Xellib::Matrix44 pose =
            this->widget(widget).GetJointPose(this->widget(widget).GetJointIndex(joint));
        // The matrix keeps its translation in the fourth column, one row per axis.
        return {pose.m[0][3], pose.m[1][3], pose.m[2][3], 1.0f};
    }
    CCoolTimingUi& gauge() { return dynamic_cast<CCoolTimingUi&>(widget(82)); }
};

TEST_F(CombatWidgetsTest, TheCombosLeastIsTwoTheKillsOneAndThreeDigitsShowAtMost999) {
    start();
    game.SetComboNum(1);
    game.SetVar("RenzetuNum", 1);
    stageFrames();
    EXPECT_FALSE(widget(35).isRendered()) << "a combo of one";
    EXPECT_TRUE(widget(34).isRendered()) << "one kill";
    EXPECT_TRUE(widget(34).IsCurrentAnim("in"));
    EXPECT_EQ(shown(34, "renetsu_txt"), "ui_action_renzetsu_txt") << "the kill text of the text language";
    EXPECT_EQ(game.GetComboNum(), 1) << "the combo's chain goes on while its window runs";

    struct Case {
        std::int32_t count;
        std::vector<std::string> digits; // ones first; empty: hidden
    };
    // 1234 is shown as 999, so num1000 stays hidden in the three cases; 42 puts 2 on num0001 and 4
    // on num0010, with no leading zeros.
    const Case cases[] = {
        {7, {"ui_action_renzetsu_num_7", "", "", ""}},
        {42, {"ui_action_renzetsu_num_2", "ui_action_renzetsu_num_4", "", ""}},
        {1234, {"ui_action_renzetsu_num_9", "ui_action_renzetsu_num_9", "ui_action_renzetsu_num_9", ""}},
    };
    const char* joints[] = {"num0001", "num0010", "num0100", "num1000"};
    for (const Case& c : cases) {
        game.SetComboNum(c.count);
        stageFrames();
        EXPECT_TRUE(widget(35).isRendered()) << c.count;
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(jointVisible(35, joints[j]), !c.digits[std::size_t(j)].empty()) << c.count << " " << j;
            if (!c.digits[std::size_t(j)].empty()) {
                EXPECT_EQ(shown(35, joints[j]), c.digits[std::size_t(j)]) << c.count << " " << j;
            }
        }
    }
    // At the cap a further rise plays no "countUp".
    widget(35).PlayAnim("in");
    // 1234 and 1500 both show as 999, so the shown count does not rise; "in" was started by hand
    // so that a "countUp" would be seen replacing it.
    game.SetComboNum(1500);
    stageFrames();
    EXPECT_TRUE(widget(35).IsCurrentAnim("in"));
}

// The combat raises a count in its collision pass, after the elements' updates: the draw that follows the
// frame's sync shows the raised count, not the one the counter's update saw.
TEST_F(CombatWidgetsTest, ACountRaisedAfterTheElementsUpdateIsDrawnAfterThatFramesSync) {
    start();
    game.SetComboNum(5);
    stageFrames(2);
    // These calls spell out one stage frame so that the count can change between the elements'
    // update and the sync. Setting 16 before the update would miss the case, because the update
    // itself would then see it.
    hud.Refresh();
    manager->update(1.0f);
    game.SetComboNum(16);
    manager->sync();
    XelEngine::SyncVariableManager::getInstance()->sync();

    const std::set<ID3D11ShaderResourceView*> drawn = drawnViews();
    const auto digit = [this](int d) {
        return packView("renzetu_count", "ui_action_renzetsu_num_" + std::to_string(d));
    };
    ASSERT_NE(digit(6), nullptr);
    EXPECT_EQ(drawn.count(digit(6)), 1u) << "the ones of 16";
    EXPECT_EQ(drawn.count(digit(1)), 1u) << "the tens of 16";
    // 5 is no digit of 16, so finding its picture would mean that the old count was drawn.
    EXPECT_EQ(drawn.count(digit(5)), 0u) << "the count the update saw";
}

TEST_F(CombatWidgetsTest, TheComboWindowRunsAtThePlayersTimeScaleAndTheChainEndsWithTheCountAtZero) {
    game.SetVarFloat("Player1ComboTimeScale", 0.5f);
    start();
    game.SetComboNum(5);
    game.SetVar("RenzetuNum", 3);
    // The first frame starts the window of 60, and at scale 0.5 the next 120 frames use it up:
    // after 121 frames "out" has not started, and the 122nd plays it.
    stageFrames(121);
    EXPECT_FALSE(widget(35).IsCurrentAnim("out")) << "a window of 60 at half speed holds 120 frames";
    EXPECT_TRUE(widget(35).isRendered());
    EXPECT_TRUE(widget(34).IsCurrentAnim("out")) << "the kill counter's window runs at 1";
    stageFrames();
    EXPECT_TRUE(widget(35).IsCurrentAnim("out"));
    // Six frames outlast the three-frame "out". Its end sets the combo and kill counts to zero,
    // while the combo's 5 remains as BestComboNum.
    stageFrames(6);
    EXPECT_EQ(game.GetComboNum(), 0) << "the chain ends once \"out\" has played";
    EXPECT_EQ(game.GetVar("BestComboNum"), 5);
    EXPECT_EQ(game.GetVar("RenzetuNum"), 0);
    EXPECT_FALSE(widget(35).isRendered());
    EXPECT_FALSE(widget(34).isRendered());
}

TEST_F(CombatWidgetsTest, ARiseAfterTheWindowRanOutCountsUpOnlyOnTheCombo) {
    start();
    game.SetComboNum(4);
    game.SetVar("RenzetuNum", 4);
    // One frame to start the window, 60 to run it down at scale 1 and one more to start "out" make
    // 62.
    stageFrames(62);
    ASSERT_TRUE(widget(35).IsCurrentAnim("out"));
    ASSERT_TRUE(widget(34).IsCurrentAnim("out"));
    // The counts rise while the three-frame "out" is still playing, before its end would have set
    // them to zero.
    game.SetComboNum(5);
    game.SetVar("RenzetuNum", 5);
    stageFrames();
    EXPECT_TRUE(widget(35).IsCurrentAnim("countUp"));
    EXPECT_FALSE(widget(34).IsCurrentAnim("countUp"));
    for (int counter : {34, 35}) {
        // Exactly 60 also shows that the frame which restarts the window takes nothing off it.
        EXPECT_EQ(dynamic_cast<CCounterUi&>(widget(counter)).remaining, 60.0f) << "the window restarts";
        EXPECT_TRUE(widget(counter).isRendered()) << counter;
    }
    game.SetComboNum(6);
    game.SetFlag("IsRealTimeDemo", 1);
    stageFrames();
    EXPECT_FALSE(widget(35).isRendered()) << "a real-time cutscene hides the counters";
}

TEST_F(CombatWidgetsTest, TheCursorAndZonesSitAlongTheBar) {
    start();
    for (const float f : {0.0f, 0.5f, 1.0f}) {
        // The bar is 810 wide and centred on zero, so 0, 0.5 and 1 land at -405, 0 and 405.
        gauge().PlaceCursor(f);
        const Xellib::Vector4 at = jointPlace(82, "j_coolComboBar_cursor");
        EXPECT_FLOAT_EQ(at.x, 810.0f * f - 405.0f) << f;
        EXPECT_FLOAT_EQ(at.y, 35.0f);
        EXPECT_FLOAT_EQ(at.z, 0.0f);
    }
    struct Case {
        float total;
        float start0, end0;
        bool shown0;
        float x0, width0;
    };
    for (const Case c :
         {Case{100.0f, 30.0f, 50.0f, true, -81.0f, 0.2f}, Case{100.0f, 40.0f, 40.0f, false, 0, 0},
          Case{0.0f, 30.0f, 50.0f, false, 0, 0}, Case{-5.0f, 30.0f, 50.0f, false, 0, 0}}) {
        game.SetVarFloat("ComboFrameTotal", c.total);
        game.SetVarFloat("ComboFrameSt0", c.start0);
        game.SetVarFloat("ComboFrameEd0", c.end0);
        // The zone is shown by hand first, so that finding it hidden in the empty cases is the
        // work of PlaceZones.
        widget(83).setRender(true, true);
        gauge().PlaceZones();
        EXPECT_EQ(widget(83).isRendered(), c.shown0) << c.total << " " << c.start0 << " " << c.end0;
        if (c.shown0) {
            // A zone is placed by its middle: 30 to 50 of 100 has its middle at 0.4, and 810 * 0.4
            // - 405 = -81, while its width is 20 / 100 = 0.2. A zone without length, or a total of
            // zero or less, is hidden instead.
            EXPECT_FLOAT_EQ(jointPlace(82, "j_coolComboBar_bar_l").x, c.x0);
            EXPECT_FLOAT_EQ(gauge().GetZone(0)->width, c.width0);
        }
    }
}

TEST_F(CombatWidgetsTest, ASuccessLightsItsZoneAndFreezesTheCursorUntilTheWindowEnds) {
    game.SetVarFloat("ComboFrameTotal", 100.0f);
    game.SetVarFloat("ComboFrameSt0", 30.0f);
    game.SetVarFloat("ComboFrameEd0", 50.0f);
    game.SetVarFloat("ComboFrameSt1", 60.0f);
    game.SetVarFloat("ComboFrameEd1", 80.0f);
    game.SetFlag("EnableComboTiming", 1);
    start();
    // The cursor stands one frame ahead of the written number: 19 gives 20, a fifth of the total
    // of 100.
    game.SetVar("CoolComboCharaFrame", 19); // whole frames, as the player's monitor writes them
    stageFrames();
    EXPECT_TRUE(widget(82).isRendered());
    EXPECT_FLOAT_EQ(jointPlace(82, "j_coolComboBar_cursor").x, 810.0f * 0.2f - 405.0f);
    EXPECT_FLOAT_EQ(game.GetVarFloat("ComboCursor"), 20.0f);
    EXPECT_FALSE(widget(83).IsCurrentAnim("on"));

    game.SetVar("CoolComboCharaFrame", 39);
    game.SetFlag("SuccessComboTimming", 1);
    stageFrames();
    EXPECT_TRUE(widget(83).IsCurrentAnim("on")) << "40 lies in zone 0";
    EXPECT_FALSE(widget(84).IsCurrentAnim("on"));
    EXPECT_TRUE(widget(86).IsCurrentAnim("on"));
    // Frame 71 would lie in zone 1, from 60 to 80, so the dark widget 84 shows that a held success
    // picks no second zone.
    game.SetVar("CoolComboCharaFrame", 70);
    stageFrames();
    EXPECT_FLOAT_EQ(jointPlace(82, "j_coolComboBar_cursor").x, 810.0f * 0.4f - 405.0f)
        << "frozen at the success";
    EXPECT_FALSE(widget(84).IsCurrentAnim("on")) << "a held success lights nothing more";

    // 99 + 1 reaches the total of 100. The window closes on that count even though the drawn
    // cursor has been frozen at 0.4, and the gauge itself disappears a frame later.
    game.SetVar("CoolComboCharaFrame", 99);
    stageFrames();
    EXPECT_EQ(game.GetFlag("EnableComboTiming"), 0) << "the cursor reached the window's end";
    EXPECT_FLOAT_EQ(game.GetVarFloat("ComboCursor"), 0.0f);
    stageFrames();
    EXPECT_FALSE(widget(82).isRendered());
}

TEST_F(CombatWidgetsTest, TheCoolFinishMarkerFollowsItsTargetOnTheScreenAndStartsOnEachNewOne) {
    TPawn player{nullptr};
    start();
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"cool_finish_start", 100}});
    game.SetFlag("IsDispCoolFinish", 1);
    stageFrames();
    EXPECT_FALSE(widget(91).isRendered()) << "no camera, no player";
    // The marker needs a current camera; holding it by pointer lets the test take it away again
    // further down.
    auto camera = std::make_unique<UiTest::CurrentTestCamera>();
    game.playerPawn = &player;
    struct Case {
        Xellib::Vector4 point;
        float x, y;
    };
    for (const Case c :
         {Case{{0.5f, 0.25f, 0.5f, 1.0f}, 480.0f, 135.0f}, Case{{2.0f, -2.0f, 0.5f, 1.0f}, 930.0f, -510.0f},
          Case{{-3.0f, 3.0f, 0.5f, 1.0f}, -930.0f, 510.0f},
          Case{{0.2f, 0.0f, -1.0f, 1.0f}, 960.0f - 1152.0f, -510.0f}}) {
        game.SetVarFloat("CoolFinishUiPosX", c.point.x);
        game.SetVarFloat("CoolFinishUiPosY", c.point.y);
        game.SetVarFloat("CoolFinishUiPosZ", c.point.z);
        stageFrames();
        Xellib::Vector4 at;
        widget(91).getWorldPosition(at);
        // Under the identity camera a point is scaled by 960 and 540, so (0.5, 0.25) gives (480,
        // 135). Points outside stop 30 short of the screen's half sizes, at 930 and 510. Behind
        // the camera x is mirrored, (1 + 0.2) * 960 = 1152 giving 960 - 1152 = -192, and y goes to
        // the lower edge.
        EXPECT_FLOAT_EQ(at.x, c.x) << c.point.x << " " << c.point.y << " " << c.point.z;
        EXPECT_FLOAT_EQ(at.y, c.y) << c.point.x << " " << c.point.y << " " << c.point.z;
        EXPECT_TRUE(widget(91).isRendered());
    }
    stageFrames(5);
    // The "in" from the first showing has to be over, or the check for a new target would pass
    // without one.
    ASSERT_FALSE(widget(91).IsCurrentAnim("in"));
    game.SetVar("CoolFinishTargetId", 12);
    stageFrames();
    EXPECT_TRUE(widget(91).IsCurrentAnim("in")) << "a new target";
    EXPECT_EQ(sounds.effect(), "cool_finish_start");
    EXPECT_EQ(dynamic_cast<CCoolFinishUi&>(widget(91)).lastTarget, 12);
    camera.reset();
    stageFrames();
    EXPECT_FALSE(widget(91).isRendered());
    // The pawn is local to this test while game belongs to the fixture, so the pointer is cleared
    // before the pawn goes.
    game.playerPawn = nullptr;
}

} // namespace
