// The buffs a player gives the heroine, played by pad alone: the first chapter's money buys a power gem
// and the ring in the shop; in the next chapter, the ring worn, the pause's item page uses the gem: her
// slashes bite harder by both, and the ring gives her health back after each hurt. A restart finds the gem
// used up in the save.
#include "Game/Context/GameCom.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Pawn/Health.h"
#include "Game/Pawn/Pawn.h"
#include "Menu/PauseUiCtrl.h"
#include "Platform/D3D11/D3D11.h"
#include "SampleGame/Declarations.h"
#include "SampleGame/SampleRoads.h"
#include "SampleGame/ShopContent.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Road;

constexpr int kHealthDigits = 5;
constexpr int kItemPageState = 12;

// What the buffs do as a player sees it, in a stage: each hit a foe takes (its health's drop) counted by
// its size as "hit-<phase>-<size>", the phase "plain" until a power gem is used in the stage and "gem"
// after, with the frames of each phase's first and last hit; the rises of her health's digits once they
// have fallen, counted by their size ("health-rise-<size>") with the fewest frames between two of a size;
// on the pause's item page, the cell under the cursor with its item's name and count, noted at each
// change; in the menu's shop, the item rows with their prices and counts. All read, never written.
class BuffLooker {
public:
    Looker looker() {
        return [this](const Look& look) { see(look); };
    }

private:
    void see(const Look& look) {
        if (look.game == nullptr) {
            return;
        }
        if (look.sceneName == "menu") {
            seeShop(look);
        }
        if (look.sceneName != "stage") {
            _gemsAtStart = -1;
            return;
        }
        CGameCom& game = *look.game;
        const int gems = game.GetItemNum(TestSupport::kSampleGem);
        if (_gemsAtStart < 0) {
            _gemsAtStart = gems;
        }
        const std::string phase = gems < _gemsAtStart ? "gem" : "plain";
        seeItemPage(look);
        // The pause's opening sound and the item page's decide, heard on the sound stand-in.
        for (const std::string& cue : look.sounds) {
            if (cue == "sys_pause" || cue == "item_heal_use") {
                look.note("sound " + cue);
            }
        }

        std::map<const TPawn*, float> health;
        if (CEnemyManager* enemies = CEnemyManager::GetCurrent()) {
            for (TPawn* foe : enemies->LivePawns(-1)) {
                const THealth* part = findTask<THealth>(foe);
                if (part == nullptr) {
                    continue;
                }
                const float now = part->GetGauge().value;
                const auto before = _foeHealth.find(foe);
                if (before != _foeHealth.end() && now < before->second) {
                    const std::string name =
                        "hit-" + phase + "-" + std::to_string(std::lround(before->second - now));
                    look.figure(name, ++_counts[name]);
                    if (look.figures->count("first-" + phase + "-hit-at") == 0) {
                        look.figure("first-" + phase + "-hit-at", look.frame);
                    }
                    look.figure("last-" + phase + "-hit-at", look.frame);
                }
                health[foe] = now;
            }
        }
        _foeHealth = std::move(health);

        if (look.device == nullptr) {
            return;
        }
        _pictures.learn(look.scene);
        const int shown = _pictures.writtenNumber(look.device, kHealthDigits, "hpgauge_num",
                                                  {"num_hp_", "num_hp_red_", "num_hp_max_"});
        if (shown < 0) {
            return;
        }
        if (_shown >= 0 && shown < _shown) {
            _hurt = true;
        } else if (_hurt && shown > _shown) {
            // Each rise by its size, and the fewest frames between two of the same size.
            const int rise = shown - _shown;
            const std::string name = "health-rise-" + std::to_string(rise);
            look.figure(name, ++_counts[name]);
            const auto last = _riseAt.find(rise);
            if (last != _riseAt.end()) {
                const std::string gap = "health-rise-gap-" + std::to_string(rise);
                const auto least = look.figures->find(gap);
                const int frames = look.frame - last->second;
                look.figure(gap, least == look.figures->end() ? frames : std::min(least->second, frames));
            }
            _riseAt[rise] = look.frame;
        }
        _shown = shown;
    }

    void seeItemPage(const Look& look) {
        const CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance();
        if (pause == nullptr || pause->state != kItemPageState ||
            pause->itemPage.state != CItemPage::kActive) {
            return;
        }
        const CItemPage& page = pause->itemPage;
        const std::int32_t cell = page.GetCell();
        const std::string count = page.countText[static_cast<std::size_t>(cell)].data();
        const std::string line = "item page " + std::string(page.itemName.data()) + " count " + count;
        // Seen once the device has drawn the name and the count.
        if (line != _lastPage && look.screen != nullptr &&
            look.screen->shows({page.itemName.data(), count})) {
            _lastPage = line;
            look.note(line);
        }
    }

    void seeShop(const Look& look) {
        const CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance();
        if (pause == nullptr || pause->status.state != CStatusScreen::kShop) {
            return;
        }
        const ShopListUI& list = pause->status.shop.category.list;
        if (list.state != 2 || list.kind != 0) {
            return;
        }
        for (std::size_t n = 0; n < 2; ++n) {
            const ShopItemUI& row = list.rows[n];
            const std::string line = std::string("item row ") + row.nameText.data() + " " +
                                     row.priceText.data() + " " + row.countText.data();
            const bool drawn =
                look.screen != nullptr &&
                look.screen->shows({row.nameText.data(), row.priceText.data(), row.countText.data()});
            if (drawn && std::find(_shopSeen.begin(), _shopSeen.end(), line) == _shopSeen.end()) {
                _shopSeen.push_back(line);
                look.note(line);
            }
        }
    }

    HudPictures _pictures;
    std::map<const TPawn*, float> _foeHealth;
    std::map<std::string, int> _counts;
    int _gemsAtStart = -1;
    int _shown = -1;
    bool _hurt = false;
    std::map<int, int> _riseAt;
    std::string _lastPage;
    std::vector<std::string> _shopSeen;
};

// The size of the hits a foe took most often in the phase; -1 when it took none.
int commonHit(const RunReport& run, const std::string& phase) {
    const std::string prefix = "hit-" + phase + "-";
    int size = -1;
    int most = 0;
    for (const auto& [name, count] : run.figures) {
        if (name.rfind(prefix, 0) == 0 && count > most) {
            most = count;
            size = std::stoi(name.substr(prefix.size()));
        }
    }
    return size;
}

int figureOf(const RunReport& run, const char* name) {
    const auto found = run.figures.find(name);
    return found != run.figures.end() ? found->second : -1;
}

// The first chapter, bare: her slashes' plain hits. Then the shop and the next chapter, the ring worn: the
// item page shows the gem held, uses it and shows none left; her hits are then the plain ones times the
// ring's attack times the gem's, and her health's digits climb back after each hurt by the ring's share of
// her maximum (the ring's health buff makes that 1500) once a second. A restart finds the shop's gem row
// with none held.
TEST(BuffsRoad, TheRingAndAPowerGemFromThePauseStrengthenHerAndTheGemIsSavedAsUsed) {
    GameFolder folder;
    BuffLooker bare;
    const RunReport first = playInProcess(folder.root, TestSupport::kFirstChapterRoad, 3000, {bare.looker()});
    ASSERT_TRUE(endedInOrder(first)) << tail(first.log);
    ASSERT_GE(figureOf(first, "money"), TestSupport::kSampleRingPrice + TestSupport::kSampleGemPrice)
        << first.raw;
    const int plain = commonHit(first, "plain");
    ASSERT_GT(plain, 0) << first.raw;

    BuffLooker buffed;
    const RunReport run =
        playInProcess(folder.root, TestSupport::kBuffsRoad, TestSupport::kBuffsRoadFrames, {buffed.looker()});
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_EQ(undeclaredNames(run.log), std::vector<std::string>{});
    EXPECT_EQ(refusals(run.log), kNotCarriedYet);
    EXPECT_EQ(missingContent(run.log), std::vector<std::string>{});
    EXPECT_TRUE(notesInOrder(
        run, {"item row Cure Gem", "item row Power Gem " + moneyText(TestSupport::kSampleGemPrice) + " 0/9",
              "item row Power Gem " + moneyText(TestSupport::kSampleGemPrice) + " 1/9", "stage cp02_lv00spt",
              "sound sys_pause", "item page Cure Gem count 0", "item page Power Gem count 1",
              "sound item_heal_use", "item page Power Gem count 0"}))
        << run.raw;
    // Every slash of hers in the stage comes after the gem, on top of the ring: each factor shows in the
    // hits the zombies take (the ring alone would make them 30, the gem alone 38).
    EXPECT_EQ(commonHit(run, "plain"), -1) << run.raw;
    EXPECT_EQ(commonHit(run, "gem"),
              std::lround(plain * TestSupport::kSampleRingAttack * TestSupport::kSamplePowerGemRate))
        << run.raw;
    // The ring's regeneration: her digits climb by its share of her maximum health, a second apart.
    const int regen =
        static_cast<int>(std::lround(1000 * TestSupport::kSampleRingHealth * TestSupport::kSampleRingRegen));
    const std::string rise = "health-rise-" + std::to_string(regen);
    EXPECT_GT(figureOf(run, rise.c_str()), 3) << "her health climbs back after her hurts" << run.raw;
    EXPECT_EQ(figureOf(run, ("health-rise-gap-" + std::to_string(regen)).c_str()), 60)
        << "once a second" << run.raw;

    BuffLooker after;
    const RunReport again = playInProcess(folder.root, TestSupport::kBuffsAfterRestartRoad,
                                          TestSupport::kBuffsAfterRestartFrames, {after.looker()});
    EXPECT_TRUE(endedInOrder(again)) << tail(again.log);
    EXPECT_TRUE(
        notesInOrder(again, {"item row Power Gem " + moneyText(TestSupport::kSampleGemPrice) + " 0/9"}))
        << again.raw;
}

} // namespace
