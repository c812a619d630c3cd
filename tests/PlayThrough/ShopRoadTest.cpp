// The equipment mode played by pad alone: money earned in the first chapter buys a ring in the shop, the
// heroine wears it, and the next chapter's stage shows what it does; a restart finds all of it again.
#include "Game/Context/GameCom.h"
#include "Game/Pawn/Health.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Player/PlayerController.h"
#include "Game/Stage/GameAction.h"
#include "Menu/PauseUiCtrl.h"
#include "Platform/D3D11/D3D11.h"
#include "SampleGame/HudContent.h"
#include "SampleGame/PauseScreenWriter.h"
#include "SampleGame/SampleRoads.h"
#include "SampleGame/ShopContent.h"
#include "SampleGame/Writers/SaveImageWriter.h"
#include "Ui/CommonUiCtrl.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Road;

constexpr const char* kHeroine = "pl00_eko";
constexpr int kRingWord = 9;

// The heroine's maximum health as her pawn holds it; -1 before her pawn is in play.
int heroineHealthMax(Xellib::Task* stage) {
    const TGameAction* action = findTask<TGameAction>(stage);
    const TPlayerController* players = action != nullptr ? action->GetPlayerController() : nullptr;
    TPawn* pawn = players != nullptr ? players->FindPlayerByName(kHeroine) : nullptr;
    const THealth* health = pawn != nullptr ? findTask<THealth>(pawn) : nullptr;
    return health != nullptr ? static_cast<int>(health->GetGauge().max + 0.5f) : -1;
}

// The draws of the shop's goods panels in the frame.
int panelDraws(ID3D11DeviceContext& device) {
    static const std::vector<std::string> names =
        TestSupport::ScreenModelNames(TestSupport::PauseScreenWriter());
    const int marker =
        static_cast<int>(TestSupport::kPauseFirstMarker) +
        static_cast<int>(std::find(names.begin(), names.end(), "new_shop_pnl") - names.begin());
    int drawn = 0;
    for (const D3D11DrawRecord& draw : device.draws()) {
        drawn += ModelMarkerOf(draw) == marker ? 1 : 0;
    }
    return drawn;
}

// What the equipment mode's pages show, each time it changes, once the device has drawn it: the shop's money
// line and purchase dialog, the ring rows, the ring slots of the status page and the ring list; in a stage,
// the heroine's maximum health. The lit row of a goods list and the purchase dialog are noted at each change,
// back and forth.
Looker shopLooker() {
    auto seen = std::make_shared<std::vector<std::string>>();
    auto last = std::make_shared<std::map<std::string, std::string>>();
    return [seen, last](const Look& look) {
        // Each line the first time it is seen.
        const auto noteFirstTimes = [&look, &seen](std::vector<std::string>& lines) {
            for (const std::string& line : lines) {
                if (std::find(seen->begin(), seen->end(), line) == seen->end()) {
                    seen->push_back(line);
                    look.note(line);
                }
            }
            lines.clear();
        };
        // A line is seen once the device has drawn each of its texts.
        const auto drawn = [&look](const std::vector<std::string>& texts) {
            return look.screen != nullptr && look.screen->shows(texts);
        };
        const auto noteChange = [&look, &last, &drawn](const std::string& key, const std::string& line,
                                                       const std::vector<std::string>& texts) {
            if (drawn(texts) && (*last)[key] != line) {
                (*last)[key] = line;
                look.note(line);
            }
        };
        if (look.sceneName == "stage") {
            if (const int health = heroineHealthMax(look.scene); health > 0) {
                look.figure("healthMax", health);
            }
            return;
        }
        const CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance();
        if (look.sceneName != "menu" || pause == nullptr) {
            return;
        }
        const CStatusScreen& status = pause->status;
        std::vector<std::string> shown;
        if (status.state == CStatusScreen::kShop) {
            const ShopListUI& list = status.shop.category.list;
            if (drawn({list.texts[1].data()})) {
                shown.push_back(std::string("shop money ") + list.texts[1].data());
            }
            const ShopBuyUI& buy = list.buy;
            if (list.state == 2 && list.kind == 1) {
                const ShopItemUI& row = list.rows[0];
                if (drawn({row.nameText.data(), row.priceText.data(), row.countText.data()})) {
                    shown.push_back(std::string("ring row ") + row.nameText.data() + " " +
                                    row.priceText.data() + " " + row.countText.data());
                }
                // The fewest draws of the ring list (no dialog over it), before and after the ring is
                // owned: the pause screen's rules add what owning it shows.
                if (look.device != nullptr) {
                    const std::string name = std::string("ring_list_draws_") + row.countText.data()[0];
                    const int draws = static_cast<int>(look.device->draws().size());
                    const auto at = look.figures->find(name);
                    look.figure(name, at == look.figures->end() ? draws : std::min(at->second, draws));
                    // The goods panels' draws: a root each, and the icon the pause screen's behaviour rule
                    // shows while the ring is owned.
                    const std::string panels =
                        std::string("ring_list_panel_draws_") + row.countText.data()[0];
                    const int drawn = panelDraws(*look.device);
                    const auto most = look.figures->find(panels);
                    look.figure(panels, most == look.figures->end() ? drawn : std::max(most->second, drawn));
                }
            }
            noteFirstTimes(shown);
            if (list.state == 2) {
                const ShopItemUI& lit = list.rows[static_cast<std::size_t>(list.cursor.pos)];
                noteChange("list",
                           "list " + std::to_string(list.kind) + " at " +
                               std::to_string(list.cursor.top + list.cursor.pos) + " " + lit.nameText.data(),
                           {lit.nameText.data()});
            }
            if (buy.state == 2) {
                noteChange(
                    "buy",
                    std::string("buy ") + buy.texts[1].data() + " " + buy.texts[2].data() + " total " +
                        buy.texts[5].data() + " money " + buy.texts[7].data(),
                    {buy.texts[1].data(), buy.texts[2].data(), buy.texts[5].data(), buy.texts[7].data()});
            }
        } else if (status.state == CStatusScreen::kRingSlots) {
            if (drawn({status.heroineName.data(), status.ringName[0].data(), status.ringName[1].data(),
                       status.ringName[2].data()})) {
                shown.push_back(std::string("status ") + status.heroineName.data() + " slots " +
                                status.ringName[0].data() + " | " + status.ringName[1].data() + " | " +
                                status.ringName[2].data());
            }
        } else if (status.state == CStatusScreen::kListOpen) {
            const CCommonWindow& window = CCommonUiCtrl::GetInstance()->commonWindow;
            std::string rows = "ring list";
            std::vector<std::string> texts;
            for (int row = 0; row < window.rows; ++row) {
                rows += std::string(" | ") + window.rowTexts[static_cast<std::size_t>(row)].data();
                texts.push_back(window.rowTexts[static_cast<std::size_t>(row)].data());
            }
            if (drawn(texts)) {
                shown.push_back(rows);
            }
        }
        noteFirstTimes(shown);
    };
}

// The first chapter pays; the equipment entry it opens leads to the shop, where the money shown drops by
// the ring's price as she buys it; the status page puts it on her, and in the next chapter's stage her
// pawn's maximum health is the ring's. A second program in the same folder finds the money, the ring and
// the choice in the save, and shows them on the same pages.
TEST(ShopRoad, MoneyEarnedBuysARingSheWearsInTheNextStageAndARestartFindsItAll) {
    GameFolder folder;
    const RunReport first = playInProcess(folder.root, TestSupport::kFirstChapterRoad, 3000, {shopLooker()});
    ASSERT_TRUE(endedInOrder(first)) << tail(first.log);
    ASSERT_EQ(first.figures.count("money"), 1u) << first.raw;
    const int money = first.figures.at("money");
    ASSERT_GE(money, TestSupport::kSampleRingPrice) << "the first chapter pays for the ring";
    const int healthBefore = first.figures.count("healthMax") != 0 ? first.figures.at("healthMax") : -1;
    ASSERT_GT(healthBefore, 0) << first.raw;

    const RunReport run =
        playInProcess(folder.root, TestSupport::kShopRoad, TestSupport::kShopRoadFrames, {shopLooker()});
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_EQ(undeclaredNames(run.log), std::vector<std::string>{});
    EXPECT_EQ(refusals(run.log), kNotCarriedYet);
    const std::string ring = TestSupport::SampleRingName(TestSupport::kSampleRing);
    const int left = money - TestSupport::kSampleRingPrice;
    const std::string price = moneyText(TestSupport::kSampleRingPrice);
    const std::string item = "Cure Gem";
    const std::string itemPrice = moneyText(TestSupport::kSampleItemPrice);
    EXPECT_TRUE(printedInOrder(run, {"Equipment: opened.", "Shop: bought 1 x " + ring + " for " + price +
                                                               ", " + moneyText(left) + " left."}));
    EXPECT_EQ(run.notes, (std::vector<std::string>{
                             "menu 1 cleared",
                             "progress " + std::to_string(money) + " 0",
                             "shop money " + moneyText(money),
                             "ring row " + ring + " " + price + " 0/2",
                             "list 1 at 0 " + ring,
                             "buy " + ring + " Owned 0/2 total " + price + " money " + moneyText(money),
                             "shop money " + moneyText(left),
                             "ring row " + ring + " " + price + " 1/2",
                             "status Eko slots No ring | No ring | No ring",
                             "ring list | Take it off | " + ring + " x1",
                             "status Eko slots " + ring + " | No ring | No ring",
                             "stage cp02_lv00spt",
                         }))
        << run.raw;
    // Once the ring is owned the list draws four more (its owned row) and one more still: the arrow the
    // pause screen's menu script raises as the ring count changes.
    ASSERT_EQ(run.figures.count("ring_list_draws_0"), 1u) << run.raw;
    ASSERT_EQ(run.figures.count("ring_list_draws_1"), 1u) << run.raw;
    EXPECT_GE(run.figures.at("ring_list_draws_1"), run.figures.at("ring_list_draws_0") + 5) << run.raw;
    // The seven goods panels draw their roots; the pause screen's behaviour rule shows each one's icon
    // joint only once the ring is owned.
    ASSERT_EQ(run.figures.count("ring_list_panel_draws_0"), 1u) << run.raw;
    ASSERT_EQ(run.figures.count("ring_list_panel_draws_1"), 1u) << run.raw;
    EXPECT_EQ(run.figures.at("ring_list_panel_draws_0"), 7) << run.raw;
    EXPECT_EQ(run.figures.at("ring_list_panel_draws_1"), 14) << run.raw;
    ASSERT_EQ(run.figures.count("healthMax"), 1u) << run.raw;
    EXPECT_EQ(run.figures.at("healthMax"), static_cast<int>(1000 * TestSupport::kSampleRingHealth))
        << "worn, the ring makes her maximum health the level's (1000) times its own " << healthBefore;
    std::vector<std::uint8_t> save = run.save;
    EXPECT_EQ(TestSupport::SaveImageWriter::recordWordOf(save, 0, kRingWord), TestSupport::kSampleRing)
        << "the stage's checkpoint saved her ring";

    const RunReport again = playInProcess(folder.root, TestSupport::kShopAfterRestartRoad,
                                          TestSupport::kShopAfterRestartFrames, {shopLooker()});
    EXPECT_TRUE(endedInOrder(again)) << tail(again.log);
    EXPECT_EQ(undeclaredNames(again.log), std::vector<std::string>{});
    // It stays in the menus: only what the menus refuse of the list.
    for (const std::string& refused : refusals(again.log)) {
        EXPECT_NE(std::find(kNotCarriedYet.begin(), kNotCarriedYet.end(), refused), kNotCarriedYet.end())
            << refused;
    }
    EXPECT_EQ(again.notes, (std::vector<std::string>{
                               "menu 1 cleared",
                               "progress " + std::to_string(left) + " 0",
                               "status Eko slots " + ring + " | No ring | No ring",
                               "shop money " + moneyText(left),
                               "ring row " + ring + " " + price + " 1/2",
                               // Down a row, a page on (the rings not for sale) and back, up again.
                               "list 1 at 0 " + ring,
                               "list 1 at 1 ???",
                               "ring row ??? ??? ??",
                               "list 1 at 8 ???",
                               "list 1 at 1 ???",
                               "list 1 at 0 " + ring,
                               // The items' list: the first one's dialog, two of it and back to one; the
                               // dialog cancelled, nothing is bought.
                               "list 0 at 0 " + item,
                               "buy " + item + " Owned 0/9 total " + itemPrice + " money " + moneyText(left),
                               "buy " + item + " Owned 0/9 total " +
                                   moneyText(2 * TestSupport::kSampleItemPrice) + " money " + moneyText(left),
                               "buy " + item + " Owned 0/9 total " + itemPrice + " money " + moneyText(left),
                           }))
        << again.raw;
}

} // namespace
