/*
 * Plays through the shop page with pad and mouse and checks its three nested parts: the category
 * buttons, the goods list and the purchase dialog. Input moves inward with decide and back out
 * with cancel. The part that takes input is in state 2, and the list is in state 3 while the
 * dialog has taken over. The tests compare rows, help texts and sounds, and above all the counts
 * and the money written to the game. Data must be loaded before goods are opened or counts set,
 * and price changes have to be made before loading.
 */
#include "Menu/Shop/ShopScreens.h"

#include "Game/Context/GameCom.h"
#include "Platform/Store/Testing.h"
#include "tests/Menu/Shop/ShopFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace Store = Platform::Store::Testing;
using TestSupport::MouseInput;

class ShopScreensTest : public TestSupport::ShopFixture {
protected:
    // The shop open on the items with the given money, the goods list taking input when asked.
    void openWith(std::int32_t money, bool enterList = true) {
        // A test that opens goods or sets counts has to load the data itself beforehand; the flag
        // keeps it from being loaded a second time here.
        if (!loaded) {
            loadData();
        }
        game.SetVar("PlayerMoney", money);
        setUpShop();
        openShop();
        // Without this press the category buttons keep the input, so a following down press
        // switches from items to rings instead of moving in the list.
        if (enterList) {
            press(MenuPad::kDecide);
            frames(1);
        }
    }
    CScriptUi* get(const char* name, int index = 0) { return screen.GetElement(name, index); }
    bool jointShown(const char* element, const char* joint) {
        CScriptUi* e = get(element);
        return e->GetJointVisible(e->GetJointIndex(joint)) != 0;
    }
    // Down (or up) n times on the list, a frame each.
    void move(std::uint32_t button, int n) {
        // Each press gets a frame of its own, so that the list handles n separate steps.
        for (int i = 0; i < n; ++i) {
            repeat(button);
            frames(1);
        }
    }
    // Decides the entry under the cursor and lets the dialog come in.
    void openDialog() {
        // Also used where the purchase is refused: the dialog then stays in state 0 and the six
        // frames simply pass.
        press(MenuPad::kDecide);
        frames(6);
    }
    // Confirms the quantity and lets the purchase play out.
    void confirm() {
        // Eight frames cover the purchase and the closing of the dialog, after which the list
        // takes input again and the next move can follow directly.
        press(MenuPad::kDecide);
        frames(8);
    }
    // Slot 0 of a row holds the price, slot 1 the count owned and slot 2 the name.
    std::string rowText(int row, int slotIndex) { return slot(get("new_shop_pnl", row), slotIndex); }
};

TEST_F(ShopScreensTest, ItemsFillSixRowsAndRingsPageThroughEighteen) {
    openWith(0, false);
    EXPECT_EQ(category().state, 2);
    EXPECT_EQ(list().state, 0);
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(list().rows[static_cast<std::size_t>(row)].entry, row);
    }
    EXPECT_TRUE(get("new_shop_pnl", 5)->isRendered());
    EXPECT_FALSE(get("new_shop_pnl", 6)->isRendered());
    EXPECT_FALSE(jointShown("new_shop_wnd", "bar"));

    // The categories still have the input, so this changes the category and fills the list with
    // rings before the list itself is entered.
    repeat(MenuPad::kDown);
    frames(1);
    ASSERT_EQ(list().kind, 1);
    EXPECT_TRUE(get("new_shop_pnl", 6)->isRendered());
    EXPECT_TRUE(jointShown("new_shop_wnd", "bar"));
    EXPECT_TRUE(jointShown("new_shop_wnd", "scbar_frame"));
    // Row 4 holds ring 7: the rings are listed in a display order and not by their number, so rows
    // must be compared through their entry.
    EXPECT_EQ(list().rows[4].entry, 7);

    press(MenuPad::kDecide);
    frames(1);
    ASSERT_EQ(list().state, 2);
    struct Page {
        std::uint32_t button;
        std::int32_t top;
        bool sound;
    };
    // With 18 rings and 7 rows the last possible top is 11. Paging right goes 0, 7, 11 (14 is cut)
    // and then stays without a sound; paging left goes 11, 4, 0 (-3 is cut).
    for (const Page& p :
         {Page{MenuPad::kRight, 7, true}, Page{MenuPad::kRight, 11, true}, Page{MenuPad::kRight, 11, false},
          Page{MenuPad::kLeft, 4, true}, Page{MenuPad::kLeft, 0, true}, Page{MenuPad::kLeft, 0, false}}) {
        const std::size_t before = mark();
        repeat(p.button);
        frames(1);
        EXPECT_EQ(list().cursor.top, p.top);
        EXPECT_EQ(list().cursor.pos, 0) << "a page keeps the row";
        EXPECT_EQ(effectsSince(before),
                  p.sound ? std::vector<std::string>{"sys_cursor_1"} : std::vector<std::string>{});
        for (int row = 0; row < 7; ++row) {
            EXPECT_EQ(list().rows[static_cast<std::size_t>(row)].entry, ShopDisplayOrder(1, p.top + row));
        }
    }
}

TEST_F(ShopScreensTest, MovingPastAnEndIsSilentButShowsTheDescriptionAgain) {
    loadData();
    open("OpenShopItem%02d", 0);
    open("OpenShopItem%02d", 5);
    openWith(0);
    EXPECT_EQ(help0(), "item help 0");
    // Overwrites the help line, so that the check after the press can tell a description written
    // again from one that was never replaced.
    OpenMenuHelp("elsewhere", "");
    std::size_t before = mark();
    move(MenuPad::kUp, 1);
    EXPECT_TRUE(effectsSince(before).empty());
    EXPECT_EQ(help0(), "item help 0");

    move(MenuPad::kDown, 1);
    EXPECT_EQ(list().cursor.pos, 1);
    EXPECT_EQ(help0(), "???") << "closed";
    // Four more steps go from row 1 to row 5, the last item, which is open and therefore shows its
    // own text.
    move(MenuPad::kDown, 4);
    EXPECT_EQ(help0(), "item help 5");
    OpenMenuHelp("elsewhere", "");
    before = mark();
    move(MenuPad::kDown, 1);
    EXPECT_EQ(list().cursor.pos, 5);
    EXPECT_TRUE(effectsSince(before).empty());
    EXPECT_EQ(help0(), "item help 5");
}

TEST_F(ShopScreensTest, AClosedEntryShowsUnknownTextsAndAnOpenOneItsCountAndPrice) {
    loadData();
    open("OpenShopRing%02d", 0);
    setRing(0, 1);
    openWith(0, false);
    repeat(MenuPad::kDown);
    frames(1);
    EXPECT_EQ(rowText(0, 1), "1/2");
    EXPECT_EQ(rowText(0, 2), "ring 0");
    EXPECT_EQ(rowText(0, 0), "500 G");
    EXPECT_EQ(rowText(1, 1), "??");
    EXPECT_EQ(rowText(1, 2), "???");
    EXPECT_EQ(rowText(1, 0), "???");
    // A closed entry hides its name, count and price but keeps its picture.
    EXPECT_TRUE(showsIcon(get("new_shop_pnl", 1), "status_chara", "ring_02"));
    EXPECT_FALSE(showsIcon(get("new_shop_pnl", 1), "status_chara", "ring_01"));
}

TEST_F(ShopScreensTest, TheQuantityStopsAtTheRoomLeftOrTheMoney) {
    loadData();
    struct Case {
        const char* what;
        std::int32_t owned;
        std::int32_t money;
        std::int32_t most;
    };
    // Item 2 costs 80 and may be owned 9 times.
    open("OpenShopItem%02d", 2);
    openWith(0);
    move(MenuPad::kDown, 2);
    // The quantity is limited by the smaller of two values. 9 - 8 leaves room for 1; 240 / 80 pays
    // for 3 although there is room for 5; 9 - 7 leaves room for 2 although 1000 would pay for 12.
    for (const Case& c : {Case{"one unit of room", 8, 1000, 1}, Case{"money for 3, room for 5", 4, 240, 3},
                          Case{"room for 2", 7, 1000, 2}}) {
        SCOPED_TRACE(c.what);
        game.SetItemNum(2, c.owned);
        // Count and money change while the list is already open, so the dialog has to read them
        // when it opens.
        game.SetVar("PlayerMoney", c.money);
        openDialog();
        ASSERT_EQ(buy().state, 2);
        EXPECT_EQ(slot(get("item_buy_wnd"), 2), std::to_string(c.owned) + "/9 owned");
        EXPECT_TRUE(buy().arrowLeft.element->IsCurrentAnim("off"));
        EXPECT_TRUE(buy().arrowRight.element->IsCurrentAnim(c.most > 1 ? "loop" : "off"));
        // The dialog starts at one unit, so the loop begins at 2 and is skipped where only one can
        // be bought.
        for (int q = 2; q <= c.most; ++q) {
            const std::size_t before = mark();
            repeat(MenuPad::kRight);
            frames(1);
            EXPECT_EQ(buy().GetQuantity(), q);
            EXPECT_EQ(effectsSince(before), std::vector<std::string>{"sys_cursor_1"});
            EXPECT_EQ(slot(get("item_buy_wnd"), 5), std::to_string(q * 80) + " G");
        }
        // Gives the arrow time to change to its "off" animation before it is checked.
        frames(3);
        EXPECT_TRUE(buy().arrowRight.element->IsCurrentAnim("off")) << "no further unit";
        const std::size_t before = mark();
        repeat(MenuPad::kRight);
        frames(1);
        EXPECT_EQ(buy().GetQuantity(), c.most);
        EXPECT_TRUE(effectsSince(before).empty());
        // Back down to one, where the left arrow goes off; a further step down is refused.
        move(MenuPad::kLeft, c.most);
        frames(3);
        EXPECT_EQ(buy().GetQuantity(), 1);
        EXPECT_EQ(slot(get("item_buy_wnd"), 3), "1");
        EXPECT_TRUE(buy().arrowLeft.element->IsCurrentAnim("off"));
        // Leaves without buying, so the cursor stays on item 2 and the next case starts from the
        // list again.
        press(MenuPad::kCancel);
        frames(6);
        ASSERT_EQ(list().state, 2);
    }
}

TEST_F(ShopScreensTest, APurchaseWritesCountAndMoneyWithTheHeroinesVoice) {
    loadData();
    open("OpenShopItem%02d", 3);
    // Heroines are numbered in the order eko, venn, oru, so index 1 must give Venn's voice.
    game.player1.characterIndex = 1;
    openWith(1000);
    move(MenuPad::kDown, 3);
    openDialog();
    move(MenuPad::kRight, 2);
    press(MenuPad::kDecide);
    // Only one frame, to catch the dialog while it is still in its buying state; the press that
    // follows must not change the quantity.
    frames(1);
    EXPECT_EQ(sounds->voice(), "venn_buy") << "3 units, below BigPurchase";
    EXPECT_EQ(buy().state, 3);
    repeat(MenuPad::kRight);
    frames(8);
    EXPECT_EQ(game.GetItemNum(3), 3) << "the right press while buying was ignored";
    // Three units at 40 cost 120 and leave 880, the amount that the dialog and the shop window
    // show below.
    EXPECT_EQ(game.GetVar("PlayerMoney"), 1000 - 3 * 40);
    EXPECT_EQ(slot(get("item_buy_wnd"), 2), "3/9 owned");
    EXPECT_EQ(slot(get("item_buy_wnd"), 7), "880 G");
    EXPECT_EQ(list().state, 2);
    EXPECT_EQ(rowText(3, 1), "3/9");
    EXPECT_EQ(slot(get("new_shop_wnd"), 1), "880 G");
    EXPECT_EQ(help0(), "item help 3");

    // Five at once is a big purchase, voiced by the second slot's heroine when the first is not in use.
    game.SetFlag("UsePlayer1", 0);
    // -1 is no valid heroine; the purchase must still find a voice and uses the first heroine's.
    game.player2.characterIndex = -1;
    openDialog();
    // Four steps from the starting quantity of 1 make five units. With the 3 already owned that
    // gives 8, still below the maximum of 9.
    move(MenuPad::kRight, 4);
    confirm();
    EXPECT_EQ(sounds->voice(), "eko_bigbuy");
    EXPECT_EQ(game.GetItemNum(3), 8);
    EXPECT_EQ(game.GetVar("PlayerMoney"), 880 - 5 * 40);
}

TEST_F(ShopScreensTest, BuyingTheLastMissingRingUnlocksGetAllRings) {
    loadData();
    for (int j = 0; j < 18; ++j) {
        open("OpenShopRing%02d", j);
    }
    for (int j = 0; j < 17; ++j) {
        setRing(j, 1);
    }
    // 1000 pays for exactly the two rings at 500 bought in this test, which is why the money ends
    // at 0.
    openWith(1000, false);
    repeat(MenuPad::kDown);
    frames(1);
    press(MenuPad::kDecide);
    frames(1);
    // Ring 16 first: owned already, one more leaves ring 17 missing.
    move(MenuPad::kDown, 16);
    // The cursor position counts rows inside the visible window, so after scrolling the ring is
    // found through the entry of that row. The check also guards against a changed display order.
    ASSERT_EQ(list().rows[static_cast<std::size_t>(list().cursor.pos)].entry, 16);
    openDialog();
    confirm();
    EXPECT_EQ(game.GetVar("RingNum16"), 2);
    // A second copy of ring 16 brings the total to 18 rings, but ring 17 is still missing: each
    // kind has to be owned, not just the number reached.
    EXPECT_TRUE(Store::setAchievementCalls().empty());
    move(MenuPad::kDown, 1);
    ASSERT_EQ(list().rows[static_cast<std::size_t>(list().cursor.pos)].entry, 17);
    openDialog();
    confirm();
    EXPECT_EQ(game.GetVar("RingNum17"), 1);
    EXPECT_EQ(Store::setAchievementCalls(), std::vector<std::string>{"GetAllRings"});
    EXPECT_EQ(game.GetVar("PlayerMoney"), 0);
}

TEST_F(ShopScreensTest, UnpricedFullOrUnaffordableGoodsAreRefused) {
    loadData();
    struct Case {
        const char* what;
        std::int32_t row;
        std::int32_t money;
        std::int32_t owned;
    };
    // All six items are opened, so that a refusal comes from the price, the count or the money and
    // not from a closed entry.
    for (int j = 0; j < 6; ++j) {
        open("OpenShopItem%02d", j);
    }
    openWith(0);
    // Item 5 has no price (-1); item 0 costs 100 and may be owned 9 times.
    for (const Case& c : {Case{"no price", 5, 1000, 0}, Case{"fully owned", 0, 1000, 9},
                          Case{"too expensive", 0, 99, 0}, Case{"damaged money", 0, -1, 0}}) {
        SCOPED_TRACE(c.what);
        game.SetItemNum(0, c.owned);
        game.SetVar("PlayerMoney", c.money);
        // Five steps up reach the first row from any of the six, so every case starts counting
        // from the same place whichever row the last one used.
        move(MenuPad::kUp, 5);
        move(MenuPad::kDown, c.row);
        // Taken after the moves, so that their cursor sounds are not counted with the refusal.
        const std::size_t before = mark();
        openDialog();
        EXPECT_EQ(effectsSince(before), std::vector<std::string>{"sys_ng_1"});
        EXPECT_EQ(buy().state, 0);
        EXPECT_EQ(list().state, 2);
        EXPECT_EQ(game.GetVar("PlayerMoney"), c.money);
    }
}

TEST_F(ShopScreensTest, DamagedRingCountsStayWithinTheirMaximum) {
    loadData();
    open("OpenShopRing%02d", 3);
    setRing(3, 7);
    openWith(1000, false);
    repeat(MenuPad::kDown);
    frames(1);
    EXPECT_EQ(rowText(3, 1), "2/2");
    press(MenuPad::kDecide);
    frames(1);
    move(MenuPad::kDown, 3);
    const std::size_t before = mark();
    openDialog();
    EXPECT_EQ(effectsSince(before), std::vector<std::string>{"sys_ng_1"});

    // Below zero counts as none; the rows show it when the list is filled again.
    setRing(3, -4);
    // Going back to the categories and switching up and down fills the ring list again; the rows
    // do not follow a variable changed behind their back.
    press(MenuPad::kCancel);
    frames(1);
    move(MenuPad::kUp, 1);
    move(MenuPad::kDown, 1);
    EXPECT_EQ(rowText(3, 1), "0/2");
    press(MenuPad::kDecide);
    frames(1);
    move(MenuPad::kDown, 3);
    openDialog();
    move(MenuPad::kRight, 3);
    EXPECT_EQ(buy().GetQuantity(), 2);
    confirm();
    // The purchase adds to the limited count and not to the stored one: -4 counts as 0, so two
    // rings give 2, not -2.
    EXPECT_EQ(game.GetVar("RingNum03"), 2);
    EXPECT_EQ(game.GetVar("PlayerMoney"), 0);
}

TEST_F(ShopScreensTest, CancelWalksBackOutOfTheShop) {
    loadData();
    open("OpenShopItem%02d", 0);
    openWith(1000);
    openDialog();
    ASSERT_EQ(list().state, 3);
    press(MenuPad::kCancel);
    frames(1);
    // The list takes input again in the same frame as the cancel, while the dialog is still going
    // out in state 4.
    EXPECT_EQ(list().state, 2);
    EXPECT_EQ(buy().state, 4);
    frames(5);
    EXPECT_EQ(buy().state, 0);
    EXPECT_FALSE(get("item_buy_wnd")->isRendered());
    EXPECT_EQ(game.GetVar("PlayerMoney"), 1000);

    press(MenuPad::kCancel);
    frames(1);
    EXPECT_EQ(list().state, 0);
    EXPECT_EQ(category().state, 2);
    EXPECT_EQ(help0(), "pick a category");
    // Leaving the list only returns to the categories; the callback that leaves the shop is called
    // by the next cancel, from there.
    EXPECT_EQ(leaves, 0);
    const std::size_t before = mark();
    press(MenuPad::kCancel);
    frames(1);
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(category().state, 0);
    EXPECT_EQ(effectsSince(before), std::vector<std::string>{"sys_cancel_1"});
}

TEST_F(ShopScreensTest, TheMouseHoversClicksAndDragsTheList) {
    loadData();
    for (int j = 0; j < 6; ++j) {
        open("OpenShopItem%02d", j);
    }
    openWith(1000);
    // Over row 2: the cursor follows; a click decides the row under the cursor.
    MouseInput::move(600, kRowTop + 2 * kRowHeight + 10);
    frames(1);
    EXPECT_EQ(list().cursor.pos, 2);
    // Row 2 reaches from y 220 to 270, so y 230 lies inside it. The button is held for one frame
    // and then released.
    MouseInput::leftDown(600, kRowTop + 2 * kRowHeight + 10);
    frames(1);
    MouseInput::leftUp(600, kRowTop + 2 * kRowHeight + 10);
    EXPECT_EQ(list().state, 3);
    EXPECT_EQ(buy().entry, 2);
    frames(6);
    press(MenuPad::kCancel);
    frames(6);

    // The ring list's bar held at its bottom shows the last page, with a cursor sound each frame.
    press(MenuPad::kCancel);
    frames(1);
    repeat(MenuPad::kDown);
    frames(1);
    press(MenuPad::kDecide);
    frames(1);
    // The point is one pixel above the lower edge of the bar, which leads to the last top
    // position, 18 - 7 = 11.
    MouseInput::leftDown(kBarRect[0] + 10, kBarRect[3] - 1);
    std::size_t before = mark();
    frames(2);
    EXPECT_EQ(list().cursor.top, 11);
    // The second frame does not move the list any further, yet a held bar plays the sound again.
    EXPECT_EQ(effectsSince(before), (std::vector<std::string>{"sys_cursor_1", "sys_cursor_1"}));
    MouseInput::leftUp(kBarRect[0] + 10, kBarRect[3] - 1);
}

TEST_F(ShopScreensTest, AnEmptyListPlacesNoScrollBar) {
    openWith(0);
    // List 2 has no goods in this test. Placing the bar by a share of the count would divide by 0
    // and leave an infinite or undefined position in the joints, which the check below would find.
    list().SetList(2);
    frames(1);
    CScriptUi* window = get("new_shop_wnd");
    for (const char* joint : {"j_bar_top", "j_bar_under"}) {
        const Xellib::Matrix44 pose = window->GetJointPose(window->GetJointIndex(joint));
        EXPECT_TRUE(std::isfinite(pose.m[1][3])) << joint;
    }
    EXPECT_EQ(list().cursor.count, 0);
}

TEST_F(ShopScreensTest, AHugePriceWrapsNeitherTheCostNorTheMoneyLeft) {
    // Has to come before loadData(), which writes the prices into the document that the shop
    // reads.
    ringPrices[0] = {0, 2000000000};
    loadData();
    open("OpenShopRing%02d", 0);
    openWith(INT32_MAX, false);
    repeat(MenuPad::kDown);
    frames(1);
    press(MenuPad::kDecide);
    frames(1);
    openDialog();
    ASSERT_EQ(buy().state, 2);
    // INT32_MAX is 2147483647, so one ring is affordable and two are not. Calculated in 32 bits,
    // 4000000000 would wrap to a negative cost and seem payable.
    EXPECT_TRUE(buy().arrowRight.element->IsCurrentAnim("off")) << "two would cost 4000000000";
    repeat(MenuPad::kRight);
    frames(1);
    EXPECT_EQ(buy().GetQuantity(), 1);
    confirm();
    EXPECT_EQ(slot(get("item_buy_wnd"), 9), "-2000000000 G");
    EXPECT_EQ(game.GetVar("RingNum00"), 1);
    EXPECT_EQ(game.GetVar("PlayerMoney"), INT32_MAX - 2000000000);
}

} // namespace
