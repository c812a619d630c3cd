/*
 * Drives the pause screen's item page through pad input and checks its cursor, item use, closing
 * and texts. The fixture builds the screen with nine cells, where cell and item numbers agree,
 * cell 7 is empty and cell 8 is back. Using an item runs from the page through the inventory and
 * player controller to a pawn, which answers the buff request. Input is set before a frame, read
 * by the page's update and cleared at the end of that frame, so one press acts once.
 */
#include "Ui/Pause/ItemPage.h"

#include "Game/Character/InstantBuff.h"
#include "Game/Context/GameCom.h"
#include "Game/Inventory/GameInventory.h"
#include "Game/Main/WinMain.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Player/PlayerController.h"
#include "SampleGame/Declarations.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/ScreenKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Bit positions in the pad row's words; the same bits serve for pressed and for repeated input.
constexpr std::uint32_t kUp = 1u << 0;
constexpr std::uint32_t kRight = 1u << 1;
constexpr std::uint32_t kDown = 1u << 2;
constexpr std::uint32_t kLeft = 1u << 3;
constexpr std::uint32_t kCancel = 1u << 4;
constexpr std::uint32_t kDecide = 1u << 7;

// The item page on the pause screen, over an inventory whose player controller holds Venn's pawn; the
// pawn starts every buff it is asked for.
class ItemPageTest : public TestSupport::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        pauseScreen();
        TestSupport::DeclarePlayerVariables(variables);
        TestSupport::DeclarePlayerSlotVariables(variables);
        variables.region("sys_var").f32("PowerGam_AtkRate", 1.2f);
        TestSupport::GameTextBlockWriter system;
        system.add("ITEM_MENU_TITLE", "Items");
        TestSupport::GameTextBlockWriter names;
        for (int cell = 0; cell < 9; ++cell) {
            // The key repeats for every cell, and the page picks the entry by position: cell 1
            // shows "about 1" and "item 1".
            system.add("ITEM_MENU_ITEMDISC", "about " + std::to_string(cell));
            names.add("ITEM_NAME", "item " + std::to_string(cell));
        }
        files.addGameTexts("en", {system, names});
        files.addGameTexts("ja", {system, names});
        loadScreens();
        files.boot();
        screen.Load(&catalog, "Pause");
        screen.Build(600);
        std::array<CScriptUi*, 9> cells{};
        for (int i = 0; i < 9; ++i) {
            cells[static_cast<std::size_t>(i)] = screen.GetElement("item_cursor", i);
        }
        // Room for 5 of each item, more than the 1 or 2 that the cases hand out.
        for (int item = 0; item < 8; ++item) {
            game.SetVar(("ItemNumMax0" + std::to_string(item)).c_str(), 5);
        }
        pawn = CreatePawnTask(&tasks, nullptr);
        pawn->SetBuilt("pl01_venn", nullptr);
        // Stands in for the pawn's buff code: result 1 tells the sender that the buff has started,
        // which a successful use depends on.
        pawn->Bind(CHashWrap("StartInstanceBuff"), [](void* data) {
            static_cast<InstanceBuffRequest*>(data)->result = 1;
            return false;
        });
        controller.AddPlayer(pawn);
        inventory.SetPlayerController(&controller);
        // Character 1 is the heroine of the pawn made above. A slot with another number finds no
        // pawn, so the use is refused.
        game.player1.characterIndex = 1;
        game.SetFlag("UsePlayer1", 1);
        // Comes last, since it takes pointers to elements that exist only once the screen has been
        // built.
        page.Setup(&game, base(), cells, frameElement(), &catalog);
    }
    void TearDown() override {
        // The pawn was created as a child of this task and goes with it, while the base fixture is
        // still set up; the pawn pointer must not be used afterwards.
        tasks.destroyChildren();
        tasks.setState(Xellib::Task::Finished);
        ScreenFixture::TearDown();
    }
    void releaseScreens() override { screen.Release(); }

    CScriptUi* base() { return screen.GetElement("item_base", 0); }
    CScriptUi* cell(int n) { return screen.GetElement("item_cursor", n); }
    CScriptUi* frameElement() { return screen.GetElement("ui_pause_smaph", 0); }

    // One frame: the page as the pause screen updates it, then the elements.
    void run(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            TestSupport::MouseInput::frame();
            page.Update();
            frame();
            // Clears the input after the frame that used it. With run(8) only the first frame sees
            // the press, and the others just let animations go on.
            Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
            row.pressed = row.held = row.repeated = 0;
        }
    }
    void openPage() {
        page.Open();
        run(2);
        // A failed assertion leaves only this helper, not the calling test.
        ASSERT_EQ(page.state, CItemPage::kActive);
    }
    void move(std::uint32_t bits) {
        repeat(bits);
        run();
    }
    // Moves and lets the cursor pass the empty cell.
    void moves(const std::vector<std::uint32_t>& list) {
        for (const std::uint32_t bits : list) {
            move(bits);
            // Waits out the pass over the empty cell, since the next move is meant for the cell
            // behind it. The limit of 12 frames ends the wait even if the page never leaves that
            // state.
            for (int i = 0; i < 12 && page.state == CItemPage::kPassing; ++i) {
                run();
            }
        }
    }

    TestSupport::TextPackFolder files;
    CMenuCtrlBase screen{&game};
    CItemPage page;
    TestSupport::RecordingTask tasks;
    TPlayerController controller;
    CGameInventory inventory{game};
    TPawn* pawn = nullptr;
};

TEST_F(ItemPageTest, TheCursorStopsAtTheEdgesAndOnlyPassesTheEmptyCell) {
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"sys_cursor_1", 100}});
    // In the 3 by 3 grid, right and down from cell 0 lead to 1 and then 4; below 4 lies the empty
    // cell 7, so the third move is refused without a sound. A pass from 6 over 7 to 8 sounds once,
    // which makes 3 sounds for three moves.
    const struct {
        const char* name;
        std::vector<std::uint32_t> moves;
        std::int32_t cell;
        std::size_t sounds;
    } cases[] = {
        {"up and left from the first cell stay", {kUp, kLeft}, 0, 0},
        {"down from the middle cell is refused", {kRight, kDown, kDown}, 4, 2},
        {"right from cell 6 passes the empty cell onto back", {kDown, kDown, kRight}, 8, 3},
        {"left from back passes it onto cell 6", {kDown, kDown, kRight, kLeft}, 6, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openPage();
        // Counted after opening, so that only the sounds of the moves enter the difference.
        const std::size_t before = sounds.audio->startsOn(5);
        moves(c.moves);
        EXPECT_EQ(page.GetCell(), c.cell);
        EXPECT_EQ(page.state, CItemPage::kActive);
        EXPECT_EQ(sounds.audio->startsOn(5) - before, c.sounds);
    }
    // The empty cell is current only while cell 6's "right" plays.
    openPage();
    move(kDown);
    move(kDown);
    move(kRight);
    EXPECT_EQ(page.GetCell(), 7);
    EXPECT_EQ(page.state, CItemPage::kPassing);
    EXPECT_TRUE(cell(6)->IsCurrentAnim("right"));
    // Enough frames for cell 6's "right" to end. The cursor then goes on to back, and the empty
    // cell is left playing "right" itself.
    run(8);
    EXPECT_EQ(page.GetCell(), 8);
    EXPECT_TRUE(cell(7)->IsCurrentAnim("right"));
}

TEST_F(ItemPageTest, AnItemIsUsedOnThePlayingHeroineOnlyWhenItCanBe) {
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"sys_ng_1", 100}, {"item_heal_use", 100}});
    // Every case sets the count, the player flag and the character index anew, because all cases
    // share one game. In the empty slot case the first player still has a heroine, so the refusal
    // shows that the second player's slot is the one consulted.
    const struct {
        const char* name;
        std::vector<std::uint32_t> moves;
        std::int32_t item;
        std::int32_t owned;
        bool firstPlayer;
        std::int32_t character;
        bool used;
    } cases[] = {
        {"a buff on the first player", {kDown}, 3, 1, true, 1, true},
        {"a buff on the second player", {kRight}, 1, 2, false, 1, true},
        {"item 4 never from here", {kDown, kRight}, 4, 2, true, 1, false},
        {"none owned", {}, 0, 0, true, 1, false},
        {"an empty player slot", {kDown}, 3, 1, false, -1, false},
        {"no pawn of that heroine", {kDown}, 3, 1, true, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game.SetItemNum(c.item, c.owned);
        game.SetFlag("UsePlayer1", c.firstPlayer ? 1 : 0);
        (c.firstPlayer ? game.player1 : game.player2).characterIndex = c.character;
        // The variable carries player and item number, as in "Player1ItemRate3" for item 3 on the
        // first player. It is reset to 0, so the 1.0 expected later can only come from this use.
        const std::string rate =
            "Player" + std::to_string(c.firstPlayer ? 1 : 2) + "ItemRate" + std::to_string(c.item);
        const bool hasRate = c.item >= 1 && c.item <= 3;
        if (hasRate) {
            game.SetVarFloat(rate.c_str(), 0.0f);
        }
        openPage();
        moves(c.moves);
        ASSERT_EQ(page.GetCell(), c.item);
        press(kDecide);
        run();
        EXPECT_EQ(sounds.effect(), c.used ? "item_heal_use" : "sys_ng_1");
        if (c.used) {
            EXPECT_TRUE(cell(c.item)->IsCurrentAnim("push"));
        }
        EXPECT_EQ(game.GetItemNum(c.item), c.used ? c.owned - 1 : c.owned);
        if (hasRate) {
            EXPECT_FLOAT_EQ(game.GetVarFloat(rate.c_str()), c.used ? 1.0f : 0.0f);
        }
        // A second update is needed before the icon and the count text show the new number. With
        // one owned and used, the text becomes "0" and the shade 0.4; with two, "1" and 1.0.
        run();
        // The counts are read again every update: the last one greys its icon.
        const float shade = game.GetItemNum(c.item) > 0 ? 1.0f : 0.4f;
        EXPECT_FLOAT_EQ(jointParam(*cell(c.item), "item_icon")->Color.x, shade);
        EXPECT_STREQ(page.countText[static_cast<std::size_t>(c.item)].data(),
                     std::to_string(game.GetItemNum(c.item)).c_str());
    }
}

TEST_F(ItemPageTest, BackOrCancelClosesThePageAndGivesTheFrameBack) {
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"sys_cancel_1", 100}});
    for (const bool viaBack : {true, false}) {
        SCOPED_TRACE(viaBack ? "back" : "cancel");
        openPage();
        EXPECT_TRUE(base()->isRendered());
        if (viaBack) {
            // Goes from 0 over 3 and 6, passes 7 and reaches 8. The last right meets the edge and
            // leaves the cursor on back.
            moves({kDown, kDown, kRight, kRight});
            ASSERT_EQ(page.GetCell(), 8);
        }
        press(viaBack ? kDecide : kCancel);
        run();
        EXPECT_EQ(page.state, CItemPage::kClosing);
        EXPECT_EQ(page.result, -2);
        EXPECT_EQ(sounds.effect(), "sys_cancel_1");
        // Closing waits for the out animation, so the page reports kClosed only after some more
        // frames.
        run(8);
        EXPECT_EQ(page.state, CItemPage::kClosed);
        EXPECT_FALSE(base()->isRendered());
        EXPECT_TRUE(frameElement()->isRendered());
    }
}

TEST_F(ItemPageTest, TheTextsFollowTheCellAndTheDescriptionIsSmallerInEnglish) {
    const struct {
        int languageCode;
        float scale;
    } cases[] = {{1, 0.528f}, {0, 0.66f}};
    // Both languages were given the same texts, so the strings stay equal and only the scale tells
    // them apart: code 1 is English with 0.528, four fifths of the 0.66 used for code 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.languageCode);
        SetTextLanguageCode(c.languageCode);
        openPage();
        move(kRight);
        EXPECT_STREQ(page.itemName.data(), "item 1");
        EXPECT_STREQ(page.description.data(), "about 1");
        EXPECT_STREQ(page.title.data(), "Items");
        EXPECT_FLOAT_EQ(base()->GetFontInfo().GetSlot(1).scale[0], c.scale);
    }
}

} // namespace
