#include "Menu/Shop/ShopTable.h"

#include "Game/Context/GameCom.h"
#include "tests/Menu/Shop/ShopFixture.h"
#include "tests/support/ErrorLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

class ShopTableTest : public TestSupport::ShopFixture {
protected:
    void load() {
        table.Load(&game);
        SetShopEnvironment({.table = &table, .game = &game});
    }
    CShopTable table;
};

TEST_F(ShopTableTest, PricesUnlocksCountsAndTheCostOfAPurchase) {
    loadData();
    open("OpenShopItem%02d", 0);
    open("OpenShopRing%02d", 4);
    game.SetVar("ItemNumMax00", 3);
    game.SetItemNum(0, 2);
    setRing(4, 1);
    game.SetVar("PlayerMoney", 1000);
    load();
    ASSERT_EQ(table.itemCount, 6);
    ASSERT_EQ(table.ringCount, 18);
    EXPECT_EQ(table.items[0].price, 100);
    EXPECT_EQ(table.items[0].maxCount, 3);
    EXPECT_EQ(table.items[0].owned, 2);
    EXPECT_STREQ(table.items[0].name.c_str(), "item 0");
    EXPECT_EQ(table.items[5].price, -1) << "an id without a price";
    EXPECT_STREQ(table.items[5].priceText.c_str(), "-1");
    EXPECT_TRUE(std::all_of(table.rings.begin(), table.rings.end(),
                            [](const CShopRecord& ring) { return ring.maxCount == 2; }));
    EXPECT_EQ(table.rings[4].owned, 1);

    // Two rings of 500 in the purchase; the closed item's units count for nothing.
    table.rings[4].quantity = 2;
    table.items[1].quantity = 3;
    table.Refresh();
    EXPECT_STREQ(table.totalText.data(), "1000 G");
    EXPECT_STREQ(table.moneyText.data(), "1000 G");
    EXPECT_STREQ(GetShopPriceText(1, 4), "500 G");
    EXPECT_STREQ(GetShopPriceText(0, 1), "???") << "closed";
    EXPECT_STREQ(table.items[1].priceText.c_str(), "250") << "a closed record keeps its price of the load";
    EXPECT_THROW(GetShopPriceText(0, 6), std::out_of_range);

    // Opened later: the flags are read when the shop page opens.
    open("OpenShopItem%02d", 1);
    table.RefreshOpenFlags();
    table.Refresh();
    EXPECT_STREQ(GetShopPriceText(0, 1), "250 G");
    EXPECT_STREQ(table.totalText.data(), "1750 G");
}

TEST_F(ShopTableTest, AnUnreadablePriceListLeavesEveryPriceUnknown) {
    // An entry before any list has no list to go to; the lists still read.
    strayPrices = {{0, 7}, {1, 9}};
    loadData();
    load();
    EXPECT_EQ(table.items[0].price, 100);
    EXPECT_EQ(table.items[1].price, 250);
    EXPECT_EQ(table.rings[0].price, 500);

    // Without the document the shop still opens, with nothing priced.
    CShopTable missing;
    Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
    CXmlReader::SetSystemDocumentPack(nullptr);
    testing::internal::CaptureStdout();
    missing.Load(&game);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(missing.items.size(), 6u);
    EXPECT_EQ(missing.rings.size(), 18u);
    for (const auto* list : missing.lists) {
        EXPECT_TRUE(
            std::all_of(list->begin(), list->end(), [](const CShopRecord& r) { return r.price == -1; }));
    }
}

// A price past the integers (a damaged value, read as negative) is refused with a line: the goods
// stand unpriced, as one the list leaves out, and the rest of the list reads.
TEST_F(ShopTableTest, ADamagedPriceIsRefusedWithALine) {
    itemPrices[2] = {2, -5};
    loadData();
    const std::string lines = TestSupport::errorLinesOf([&] { load(); });
    EXPECT_NE(lines.find("shop price list: entry 2 with price 4294967291 refused"), std::string::npos)
        << lines;
    EXPECT_EQ(table.items[2].price, -1);
    EXPECT_EQ(table.items[3].price, 40);
}

TEST_F(ShopTableTest, ACostBeyondTheIntegersIsShownAtTheirLimit) {
    ringPrices = {{0, 2000000000}};
    loadData();
    open("OpenShopRing%02d", 0);
    load();
    table.rings[0].quantity = 2;
    table.Refresh();
    EXPECT_STREQ(table.totalText.data(), "2147483647 G");
}

} // namespace
