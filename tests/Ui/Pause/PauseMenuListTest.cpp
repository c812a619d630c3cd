/*
 * Tests the pause menu's grid of twelve entries, three to a row, and the rule that decides which
 * of them are available. The fixture builds the phone frame, panel, icons and zoom layout, then
 * runs frames in which the grid updates before the elements do. Opening leads over an animation to
 * the active state; from there a decision stores the entry and waits for its page, while the last
 * cell closes the menu. The panel's parent follows the animation the frame is playing. The
 * availability test needs no screen and works on a flow index alone.
 */
#include "Ui/Pause/PauseMenuList.h"

#include "Game/Context/GameCom.h"
#include "Game/Script/FlowIndex.h"
#include "SampleGame/Writers/FlowIndexWriter.h"
#include "tests/Game/Script/FlowStage.h"
#include "tests/support/ScreenKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestSupport::Anim;

// Bit positions in the pad row's words, one per button.
constexpr std::uint32_t kListUp = 1u << 0;
constexpr std::uint32_t kListRight = 1u << 1;
constexpr std::uint32_t kListDown = 1u << 2;
constexpr std::uint32_t kListLeft = 1u << 3;
constexpr std::uint32_t kListDecide = 1u << 7;

// The grid's part of the pause screen: the phone frame carrying the panel and its twelve icons, and the
// zoom layout; one touch area per cell.
class PauseMenuListTest : public TestSupport::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        pauseScreen();
        // The cells own the last twelve of the 211 areas, from 199 to 210; the others stay empty.
        std::vector<std::array<std::int32_t, 4>> areas(211, {0, 0, 0, 0});
        for (int cell = 0; cell < 12; ++cell) {
            // Cell 7 lies in column 1 and row 2, so its area runs from 300, 500 to 450, 650. Areas
            // are 150 wide and 200 apart, which leaves a gap of 50 that belongs to no cell.
            const int left = 100 + cell % 3 * 200;
            const int top = 100 + cell / 3 * 200;
            areas[static_cast<std::size_t>(199 + cell)] = {left, top, left + 150, top + 150};
        }
        touchAreas(areas);
        TestSupport::GameTextBlockWriter system;
        for (int i = 0; i < 12; ++i) {
            system.add("PAUSEMENU_ITEM", "entry " + std::to_string(i));
        }
        files.addGameTexts("en", {system});
        variables.region("tmp_var").i32("ActivePauseMenuIdx", 0);
        loadScreens();
        files.boot();
        screen.Load(&catalog, "Pause");
        screen.Build(600);
        std::array<CScriptUi*, 12> icons{};
        for (int i = 0; i < 12; ++i) {
            icons[static_cast<std::size_t>(i)] = screen.GetElement("ui_pause_pause_icon00", i);
        }
        grid.Setup(&game, layout(), panel(), icons, frameElement());
    }
    void releaseScreens() override { screen.Release(); }

    CScriptUi* layout() { return screen.GetElement("ui_smaphZoom_layout", 0); }
    CScriptUi* panel() { return screen.GetElement("ui_pause_pause", 0); }
    CScriptUi* frameElement() { return screen.GetElement("ui_pause_smaph", 0); }
    CScriptUi* icon(int cell) { return screen.GetElement("ui_pause_pause_icon00", cell); }

    // One frame as the pause screen runs it: the grid's update, then the elements' update and sync.
    void run(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            TestSupport::MouseInput::frame();
            grid.Update();
            frame();
            // Input lasts for one frame, so in a longer run only the first update sees it.
            Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
            row.pressed = row.held = row.repeated = 0;
        }
    }
    // Opened and taking input.
    void openActive() {
        grid.Open();
        // The opening animation takes a number of frames that the tests do not fix. The limit of
        // 20 turns a grid that never becomes active into a failure instead of an endless loop.
        for (int i = 0; i < 20 && grid.GetState() != CPauseMenuList::kActive; ++i) {
            run();
        }
        ASSERT_EQ(grid.GetState(), CPauseMenuList::kActive);
    }
    void move(std::uint32_t bits) {
        repeat(bits);
        run();
    }
    float shade(int cell) { return icon(cell)->GetJointParam(0)->Color.x; }

    TestSupport::TextPackFolder files;
    CUiCtrlBase screen;
    CPauseMenuList grid;
};

TEST_F(PauseMenuListTest, TheCursorWrapsAndANewPauseStartsOnTheFirstCell) {
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"sys_cursor_1", 100}, {"sys_pause", 100}});
    // A move past an edge stays in its row or column: up from cell 0 gives 9, left gives 2. Right
    // and then down goes by 1 and 3 to cell 4.
    const struct {
        const char* name;
        std::vector<std::uint32_t> moves;
        std::int32_t cell;
    } cases[] = {
        {"up from row 0 gives row 3", {kListUp}, 9},
        {"left from column 0 gives column 2", {kListLeft}, 2},
        {"down from row 3 gives row 0", {kListUp, kListDown}, 0},
        {"right from column 2 gives column 0", {kListLeft, kListRight}, 0},
        {"right then down", {kListRight, kListDown}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openActive();
        EXPECT_EQ(grid.GetCell(), 0) << "a new pause";
        for (const std::uint32_t bits : c.moves) {
            move(bits);
            EXPECT_EQ(sounds.effect(), "sys_cursor_1");
        }
        EXPECT_EQ(grid.GetCell(), c.cell);
        EXPECT_TRUE(grid.selected[static_cast<std::size_t>(c.cell)]);
        // The cell left behind must lose its mark, so exactly one stays selected.
        EXPECT_EQ(std::count(grid.selected.begin(), grid.selected.end(), true), 1);
        run();
        EXPECT_TRUE(icon(c.cell)->IsCurrentAnim("on"));
        // Closing takes effect at once, without a frame. It also makes the next opening a new
        // pause, which is why every case starts on cell 0.
        grid.Close();
        EXPECT_EQ(grid.GetState(), CPauseMenuList::kClosed);
    }
}

TEST_F(PauseMenuListTest, ADecisionIsKeptAcrossAPageAndTheLastCellClosesLikeCancel) {
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"sys_decision_2", 100}, {"sys_cancel_1", 100}});
    openActive();
    move(kListRight);
    move(kListDown);
    press(kListDecide);
    run();
    // The decision is the cell plus one, here 4 + 1, because 0 stands for no decision yet. The
    // variable takes the same number.
    EXPECT_EQ(grid.decided, 5);
    EXPECT_EQ(grid.GetState(), CPauseMenuList::kDecided);
    EXPECT_EQ(game.GetVar("ActivePauseMenuIdx"), 5);
    EXPECT_EQ(sounds.effect(), "sys_decision_2");
    // Back from the page: the grid opens again on the entry that opened it.
    grid.Open();
    EXPECT_EQ(grid.decided, 0);
    EXPECT_EQ(grid.GetCell(), 4);

    openActive();
    // Still from cell 4: down twice leads over 7 to 10, and right to 11, the last cell. It gives
    // -2 instead of 12 and stores no entry to open.
    move(kListDown);
    move(kListDown);
    EXPECT_EQ(grid.GetCell(), 10);
    move(kListRight);
    press(kListDecide);
    run();
    EXPECT_EQ(grid.decided, -2);
    EXPECT_TRUE(frameElement()->IsCurrentAnim("out"));
    EXPECT_EQ(sounds.effect(), "sys_cancel_1");
    // The grid stays open while the frame plays "out" and reports kClosed only when that has
    // ended.
    run(8);
    EXPECT_EQ(grid.GetState(), CPauseMenuList::kClosed) << "once the frame's out has ended";
    EXPECT_FALSE(panel()->isRendered());
    EXPECT_FALSE(frameElement()->isRendered());
}

TEST_F(PauseMenuListTest, PracticeDimsTheShopAndItemsWhichOnlyAnswerNg) {
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"sys_ng_1", 100}, {"sys_cursor_1", 100}});
    game.gameMode = 4;
    openActive();
    // One more frame in the active state, so that the icons have taken their shade.
    run();
    for (int cell = 0; cell < 12; ++cell) {
        EXPECT_FLOAT_EQ(shade(cell), cell == 1 || cell == 3 ? 0.5f : 1.0f) << cell;
    }
    move(kListRight);
    // Cell 1 is one of the dimmed ones. The refusal leaves decision, state and variable as they
    // were, so the player can go on choosing.
    press(kListDecide);
    run();
    EXPECT_EQ(sounds.effect(), "sys_ng_1");
    EXPECT_EQ(grid.decided, 0);
    EXPECT_EQ(grid.GetState(), CPauseMenuList::kActive);
    EXPECT_EQ(game.GetVar("ActivePauseMenuIdx"), 0);
}

TEST_F(PauseMenuListTest, ThePanelFollowsTheZoomAndIsKeptInStepWhileHidden) {
    openActive();
    run();
    // Active, the frame rests on its zoomed-out pose: the panel hangs in the zoom layout.
    EXPECT_TRUE(frameElement()->IsCurrentAnim("out_h"));
    EXPECT_EQ(panel()->getParent(), layout());
    EXPECT_EQ(std::string(panel()->getParentJointName().c_str()), "j_smaphBind_bind02");
    // The sync step runs for a hidden panel too: it shows it again under the rendered frame.
    panel()->setRender(false, true);
    run();
    EXPECT_TRUE(panel()->isRendered());

    // During "in" the panel hangs on the frame's own joint at offset 0 and moves with it; on
    // "in_h" it goes back to the zoom layout.
    frameElement()->PlayAnim("in");
    run();
    EXPECT_EQ(panel()->getParent(), frameElement());
    EXPECT_EQ(std::string(panel()->getParentJointName().c_str()), "j_pause");
    EXPECT_FLOAT_EQ(panel()->getLocalPosition().x, 0.0f);
    frameElement()->PlayAnim("in_h");
    run();
    EXPECT_EQ(panel()->getParent(), layout());
    run(8);
    EXPECT_FALSE(panel()->isRendered()) << "hidden once the zoom in has ended";

    grid.Close();
    // Both are shown by hand after closing. The frame alone being rendered must not bring the
    // panel back, since the grid's state decides too.
    panel()->setRender(true, true);
    frameElement()->setRender(true, false);
    run();
    EXPECT_FALSE(panel()->isRendered()) << "a closed grid hides it";
}

TEST(PauseEntries, TheGameModeDecidesWhichEntriesAreAvailable) {
    FlowTest::FlowStage flow;
    TestSupport::FlowIndexWriter index;
    // Two scripts that differ in their 14 values: 6 at index 12 bars an entry, 5 at index 11 bars
    // none.
    std::vector<std::int32_t> barred(14, 0);
    barred[12] = 6;
    std::vector<std::int32_t> plain(14, 0);
    plain[11] = 5;
    index.script("sm01_lv00spt", "stage01", barred)
        .script("sm02_lv00spt", "stage01", plain)
        .script("global_behavior", "global_file");
    TestSupport::FlowDataWriter data;
    flow.write(index, data, {});
    ASSERT_TRUE(flow.loadIndex());
    // Modes 1, 3 and 4 use scripts that are not in the index, so the mode alone settles them. Mode
    // 2 looks at the script: "sm01_lv00spt" bars entry 1, "sm02_lv00spt" bars nothing, and
    // "sm09_lv00spt", which has no entry in the index, leaves everything available.
    const struct {
        std::int32_t mode;
        const char* script;
        std::vector<std::int32_t> unavailable;
    } cases[] = {
        {1, "cp01_lv00spt", {}},  {4, "cp01_lv00spt", {1, 3}}, {3, "sv01_lv00spt", {1, 9}},
        {2, "sm01_lv00spt", {1}}, {2, "sm02_lv00spt", {}},     {2, "sm09_lv00spt", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.script);
        flow.game.gameMode = c.mode;
        flow.game.SetFlowScriptName(c.script);
        for (std::int32_t cell = 0; cell < 12; ++cell) {
            const bool barredCell =
                std::find(c.unavailable.begin(), c.unavailable.end(), cell) != c.unavailable.end();
            EXPECT_EQ(IsPauseEntryEnabled(&flow.game, cell), !barredCell) << cell;
        }
    }
    // The index is reached through a global pointer, which would otherwise stay set for later
    // tests in the same process.
    CFlowIndex::SetGlobal(nullptr);
}

} // namespace
