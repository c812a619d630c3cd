#include "SampleGame/ShopContent.h"

#include "SampleGame/ExtrasContent.h"
#include "SampleGame/MenuScreenWriters.h"
#include "SampleGame/SampleRoads.h"
#include "SampleGame/SampleStageTree.h"
#include "SampleGame/ShopData.h"
#include "SampleGame/StageDataTree.h"
#include "SampleGame/Writers/MenuScriptWriter.h"
#include "SampleGame/Writers/RingBuffWriter.h"
#include "SampleGame/Writers/UiScriptWriters.h"
#include "SampleGame/Writers/UnlockTableWriter.h"

#include <array>
#include <string>
#include <utility>

namespace TestSupport {

namespace {

constexpr std::int32_t kItems = 6;
constexpr std::int32_t kRings = 18;
// The main menu's equipment entry.
constexpr std::int32_t kEquipmentEntry = 2;

constexpr const char* kRingNames[kRings] = {
    "Ruby Ring",   "Garnet Ring", "Amber Ring",  "Topaz Ring",  "Jade Ring",      "Opal Ring",
    "Pearl Ring",  "Onyx Ring",   "Coral Ring",  "Agate Ring",  "Beryl Ring",     "Quartz Ring",
    "Spinel Ring", "Zircon Ring", "Iolite Ring", "Jasper Ring", "Moonstone Ring", "Star Ring"};
constexpr const char* kItemNames[] = {"Cure Gem", "Power Gem", "Rapid Gem", "Magic Gem",
                                      "Recovery", "Statue",    "Clot"};

void add(std::vector<ScreenWriter::Text>& texts, int category, const std::string& name,
         const std::string& text) {
    texts.push_back({category, name, text});
}

} // namespace

std::int32_t SampleItemPrice(std::int32_t item) {
    return item == kSampleItem ? kSampleItemPrice : item == kSampleGem ? kSampleGemPrice : 100 * (item + 1);
}

std::int32_t SampleRingPrice(std::int32_t ring) {
    return ring == kSampleRing ? kSampleRingPrice : 500 + 100 * ring;
}

const char* SampleRingName(std::int32_t ring) {
    return ring >= 0 && ring < kRings ? kRingNames[ring] : "";
}

void AddShopUnlocks(UnlockTableWriter& table) {
    const std::array<std::int32_t, 3> firstChapter = {0, 0, 0};
    table.entry(kResultUnlocks, kOpenMenu, {kEquipmentEntry, 0, 0}).condition(kChapterRanked, firstChapter);
    table.entry(kResultUnlocks, kOpenShopRing, {kSampleRing, 0, 0}).condition(kChapterRanked, firstChapter);
    table.entry(kResultUnlocks, kOpenShopItem, {kSampleItem, 0, 0}).condition(kChapterRanked, firstChapter);
    table.entry(kResultUnlocks, kOpenShopItem, {kSampleGem, 0, 0}).condition(kChapterRanked, firstChapter);
    for (std::int32_t gem : {kSampleRapidGem, kSampleMagicGem}) {
        table.entry(kResultUnlocks, kOpenShopItem, {gem, 0, 0}).condition(kChapterRanked, firstChapter);
    }
}

std::vector<ScreenWriter::Text> SampleShopTexts() {
    std::vector<ScreenWriter::Text> texts;
    // The system texts by name; a name's texts are its sub-indices in order.
    const std::vector<std::pair<const char*, std::vector<const char*>>> system = {
        {"PREPARATION_TOP_PANEL", {"Status", "Shop", "Skills"}},
        {"PREPARATION_TOP_HELP", {"Prepare for the next fight"}},
        {"PREPARATION_TOP_KEYHELP", {"keys"}},
        {"PLAYERSTATUS", {"Level", "Health", "Power", "Defence", "Profile"}},
        {"PLAYERSTATUSSYS", {"Choose a ring slot"}},
        {"PLAYER_EQUIPRING_NULL", {"No ring"}},
        {"PLAYER_EQUIPRING_NULL_HELP", {"No ring in this slot"}},
        {"PLAYER_EQUIPRING_TITLE", {"Rings"}},
        {"PLAYERRINGREMOVE", {"Take it off"}},
        {"SHOP_SYS", {"Shop", "Money", "Goods"}},
        {"SHOP_BUY_SYS", {"Buy", "", "Total", "Money", "Owned %d/%d"}},
        {"SHOP_HELP", {"Items or rings?"}},
        {"SHOP_KEYHELP", {"keys", "list keys"}},
        {"SHOP_BUY_HELP", {"How many?"}},
        {"SHOP_BUY_KEYHELP", {"buy keys"}},
        {"UNKNOWN_LISTNAME", {"???"}},
    };
    for (const auto& [name, lines] : system) {
        for (const char* line : lines) {
            add(texts, 0, name, line);
        }
    }
    for (std::int32_t ring = 0; ring < kRings; ++ring) {
        add(texts, 1, "RING_NAME", kRingNames[ring]);
        add(texts, 0, "RING_DISC", std::string("About the ") + kRingNames[ring]);
    }
    for (const char* item : kItemNames) {
        add(texts, 1, "ITEM_NAME", item);
        add(texts, 0, "ITEM_MENU_HELP", std::string("About the ") + item);
    }
    for (const char* heroine : {"Eko", "Venn", "Oru"}) {
        add(texts, 3, "STATUS_PROFILE", std::string("The profile of ") + heroine);
    }
    return texts;
}

std::vector<std::uint8_t> SampleShopPrices() {
    std::vector<ShopPrice> items;
    std::vector<ShopPrice> rings;
    for (std::int32_t item = 0; item < kItems; ++item) {
        items.emplace_back(item, SampleItemPrice(item));
    }
    for (std::int32_t ring = 0; ring < kRings; ++ring) {
        rings.emplace_back(ring, SampleRingPrice(ring));
    }
    return ShopPriceDocument(items, rings);
}

std::vector<std::uint8_t> SampleRingBuffs() {
    std::vector<std::vector<RingBuffSpec>> rings(kRings);
    rings[kSampleRing] = {{"Health", kSampleRingHealth, kSampleRingShared},
                          {"Attack", kSampleRingAttack, kSampleRingAttack},
                          {"Regen", kSampleRingRegen, kSampleRingRegen}};
    // The others: a little more power, a little less defence.
    for (std::int32_t ring = 1; ring < kRings; ++ring) {
        rings[static_cast<std::size_t>(ring)] = {{"Attack", 1.1f, 1.2f}, {"Defence", 0.1f, 0.2f}};
    }
    return RingBuffDocument(rings);
}

// Rows of the roads after a save: the decide button through the notices, the cancel button through the
// title (its intro skipped, then its decision) and on while the main menu comes up (it has no use for the
// button), then down twice on the main menu, past the survival entry, onto the equipment entry and the
// decide button, which opens the preparation panel (its entries take the pad from frame 1087).
std::string IntoPreparationRoad() {
    return "0 -\n" + RoadTaps("Pad_R_Down", 10, 770, 30) + RoadTaps("Pad_R_Right", 790, 1000, 30) +
           RoadPush("Pad_L_Down", 1020) + RoadPush("Pad_L_Down", 1040) + RoadPush("Pad_R_Down", 1070);
}

// The panel's second entry, the shop: the ring category, the first ring row, the purchase dialog and its
// buy; out of the list and the shop, back to the panel. Its first entry, the status page: the first ring
// slot, the ring list's second entry (the ring bought) worn; out of the page and the panel, up onto the
// story entry and through the story's continue into the next chapter's stage.
std::string ShopRoad() {
    return "# The shop by pad alone: a ring bought and worn, then the next chapter.\n" +
           IntoPreparationRoad() + RoadPush("Pad_L_Down", 1130) + RoadPush("Pad_R_Down", 1180) +
           RoadPush("Pad_L_Down", 1240) + RoadPush("Pad_R_Down", 1290) + RoadPush("Pad_R_Down", 1340) +
           RoadPush("Pad_R_Down", 1390) + RoadPush("Pad_R_Right", 1450) + RoadPush("Pad_R_Right", 1510) +
           RoadPush("Pad_R_Down", 1580) + RoadPush("Pad_R_Down", 1650) + RoadPush("Pad_L_Down", 1700) +
           RoadPush("Pad_R_Down", 1750) + RoadPush("Pad_R_Right", 1810) + RoadPush("Pad_R_Right", 1880) +
           RoadPush("Pad_L_Up", 1950) + RoadPush("Pad_L_Up", 1975) + RoadTaps("Pad_R_Down", 2000, 2220, 40);
}

// After a restart: the panel's status page, then its shop's ring list. In the list the cursor goes down
// a row, a page on and back, and up again; out to the categories, up onto the items and into their list,
// whose first item's purchase dialog raises the quantity to two and back to one and is cancelled.
std::string ShopAfterRestartRoad() {
    return "# The status page and the shop's rings after a restart, then its lists and dialog by pad.\n" +
           IntoPreparationRoad() + RoadPush("Pad_R_Down", 1130) + RoadPush("Pad_R_Right", 1200) +
           RoadPush("Pad_L_Down", 1270) + RoadPush("Pad_R_Down", 1320) + RoadPush("Pad_L_Down", 1390) +
           RoadPush("Pad_R_Down", 1440) + RoadPush("Pad_L_Down", 1490) + RoadPush("Pad_L_Right", 1520) +
           RoadPush("Pad_L_Left", 1550) + RoadPush("Pad_L_Up", 1580) + RoadPush("Pad_R_Right", 1610) +
           RoadPush("Pad_L_Up", 1650) + RoadPush("Pad_R_Down", 1690) + RoadPush("Pad_R_Down", 1730) +
           RoadPush("Pad_L_Right", 1790) + RoadPush("Pad_L_Left", 1830) + RoadPush("Pad_R_Right", 1870);
}

// The shop's item list: the second row, the power gem, bought; out to the categories, down onto the rings
// and the ring bought; out of the shop. Then the status page as in ShopRoad (the ring worn), the story's
// continue into the next chapter. There, before she slashes, the pause's grid goes down onto its items
// entry, the item page right onto the gem, which is used; cancel twice back to the fight. The field fought
// down, the cancel button takes the result back to the menu, where up onto quit and decide end the run.
std::string BuffsRoad() {
    constexpr int P = kBuffsPauseAt;
    constexpr int kResultFrom = 4250;
    constexpr int kQuitAt = 4700;
    return "# A power gem and the ring bought, the ring worn; in the next chapter the gem used from the "
           "pause.\n" +
           IntoPreparationRoad() + RoadPush("Pad_L_Down", 1130) + RoadPush("Pad_R_Down", 1180) +
           RoadPush("Pad_R_Down", 1240) + RoadPush("Pad_L_Down", 1290) + RoadPush("Pad_R_Down", 1340) +
           RoadPush("Pad_R_Down", 1390) + RoadPush("Pad_R_Right", 1450) + RoadPush("Pad_L_Down", 1510) +
           RoadPush("Pad_R_Down", 1560) + RoadPush("Pad_R_Down", 1610) + RoadPush("Pad_R_Down", 1660) +
           RoadPush("Pad_R_Right", 1720) + RoadPush("Pad_R_Right", 1780) + RoadPush("Pad_R_Down", 1850) +
           RoadPush("Pad_R_Down", 1920) + RoadPush("Pad_L_Down", 1970) + RoadPush("Pad_R_Down", 2020) +
           RoadPush("Pad_R_Right", 2080) + RoadPush("Pad_R_Right", 2150) + RoadPush("Pad_L_Up", 2220) +
           RoadPush("Pad_L_Up", 2245) + RoadTaps("Pad_R_Down", 2270, 2490, 40) + RoadPush("Pad_Start", P) +
           RoadPush("Pad_L_Down", P + 40) + RoadPush("Pad_R_Down", P + 60) +
           RoadPush("Pad_L_Right", P + 120) + RoadPush("Pad_R_Down", P + 160) +
           RoadPush("Pad_R_Right", P + 220) + RoadPush("Pad_R_Right", P + 300) +
           SampleFightScript(16, kBuffsFightFrom) +
           RoadTaps("Pad_R_Right", kResultFrom, kResultFrom + 300, 20) + RoadPush("Pad_L_Up", kQuitAt) +
           RoadPush("Pad_R_Down", kQuitAt + 40);
}

// The shop's item list: down onto the rapid gem, bought; onto the magic gem, bought; out of the list, the
// shop and the panel; up onto the story entry and through its continue into the next chapter. There the
// pause's item page uses the magic gem, the stick is held forwards, the item page uses the rapid gem, the
// stick again.
namespace {

std::string gemsRoad(bool rapid) {
    const auto run = [](int from) {
        return std::to_string(from) + " - 0 -1\n" + std::to_string(from + kGemsRunFrames) + " -\n";
    };
    // The pause's grid down onto its items entry, the item page; the moves onto a cell, its use; cancel
    // twice back to the fight.
    const auto use = [](int at, const std::vector<const char*>& moves) {
        std::string text =
            RoadPush("Pad_Start", at) + RoadPush("Pad_L_Down", at + 40) + RoadPush("Pad_R_Down", at + 60);
        int frame = at + 120;
        for (const char* move : moves) {
            text += RoadPush(move, frame);
            frame += 20;
        }
        return text + RoadPush("Pad_R_Down", at + 160) + RoadPush("Pad_R_Right", at + 220) +
               RoadPush("Pad_R_Right", at + 300);
    };
    return "# A rapid gem and a magic gem bought; in the next chapter both used from the pause.\n" +
           IntoPreparationRoad() + RoadPush("Pad_L_Down", 1130) + RoadPush("Pad_R_Down", 1180) +
           RoadPush("Pad_R_Down", 1240) + RoadPush("Pad_L_Down", 1290) + RoadPush("Pad_L_Down", 1310) +
           RoadPush("Pad_R_Down", 1340) + RoadPush("Pad_R_Down", 1390) + RoadPush("Pad_L_Down", 1450) +
           RoadPush("Pad_R_Down", 1500) + RoadPush("Pad_R_Down", 1550) + RoadPush("Pad_R_Right", 1610) +
           RoadPush("Pad_R_Right", 1670) + RoadPush("Pad_R_Right", 1730) + RoadPush("Pad_L_Up", 2220) +
           RoadPush("Pad_L_Up", 2245) + RoadTaps("Pad_R_Down", 2270, 2490, 40) +
           use(kBuffsPauseAt, {"Pad_L_Down"}) + run(kGemsRunBefore) +
           use(kGemsSecondPause,
               rapid ? std::vector<const char*>{"Pad_L_Right", "Pad_L_Right"} : std::vector<const char*>{}) +
           run(kGemsRunAfter);
}

} // namespace

std::string GemsRoad() {
    return gemsRoad(true);
}

std::string GemsPlainRoad() {
    return gemsRoad(false);
}

// After a restart: the shop's item list.
std::string BuffsAfterRestartRoad() {
    return "# The shop's items after a restart.\n" + IntoPreparationRoad() + RoadPush("Pad_L_Down", 1130) +
           RoadPush("Pad_R_Down", 1180) + RoadPush("Pad_R_Down", 1240);
}

namespace {

// The shop's goods panels, each with an icon joint.
constexpr std::int32_t kGoodsPanels = 7;
// The menu script's render action.
constexpr std::int32_t kRenderAction = 7;

} // namespace

std::vector<std::uint8_t> SampleShopBehaviour() {
    UiBehaviorScriptWriter rules;
    for (std::int32_t panel = 0; panel < kGoodsPanels; ++panel) {
        rules.rules.push_back(JointShownWhile("new_shop_pnl", panel, "item_icon", kRuleVar32,
                                              numberedName("RingNum%02d", kSampleRing), 1.0f));
    }
    return rules.build();
}

std::vector<std::uint8_t> SampleShopMenuScript() {
    using M = MenuScriptWriter;
    return M()
        .rule("ChangeValue", {M::Int(kRuleVar32), M::Text(numberedName("RingNum%02d", kSampleRing))},
              kRenderAction, {M::Text("ui_pause_select_arrow"), M::Int(0), M::Int(1)})
        .build();
}

void AddShopContent(StageDataTree& tree) {
    // The pause screen's status and shop pages: the goods' icons light up once the sample ring is owned,
    // and its purchase raises the arrow that points the player on to wear it.
    tree.boot.uiResources.push_back({"ui_behavior_script", "Pause", SampleShopBehaviour()});
    tree.boot.uiResources.push_back({"menu_script", "Pause", SampleShopMenuScript()});
    tree.moreDocuments.push_back({"Menu", "Shop", SampleShopPrices()});
    tree.moreDocuments.push_back({"Ring", "Buff", SampleRingBuffs()});
    const std::vector<ScreenWriter::Text> texts = SampleShopTexts();
    tree.boot.texts.insert(tree.boot.texts.end(), texts.begin(), texts.end());
}

} // namespace TestSupport
