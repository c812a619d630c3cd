#include "SampleGame/ShopContent.h"

#include "SampleGame/ShopData.h"
#include "SampleGame/StageDataTree.h"
#include "SampleGame/Writers/RingBuffWriter.h"
#include "SampleGame/Writers/UnlockTableWriter.h"

#include <array>
#include <string>

namespace TestSupport {

namespace {

constexpr std::int32_t kItems = 6;
constexpr std::int32_t kRings = 18;
// The unlock table's key of a stage's result, its kinds and the condition of a ranked chapter.
constexpr std::int32_t kResultUnlocks = 0;
constexpr std::int32_t kOpenMenu = 3;
constexpr std::int32_t kOpenShopItem = 14;
constexpr std::int32_t kOpenShopRing = 15;
constexpr std::int32_t kChapterRanked = 0;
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
    return item == kSampleItem ? kSampleItemPrice : 100 * (item + 1);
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
}

std::vector<ScreenWriter::Text> SampleShopTexts() {
    std::vector<ScreenWriter::Text> texts;
    for (const char* entry : {"Status", "Shop", "Skills"}) {
        add(texts, 0, "PREPARATION_TOP_PANEL", entry);
    }
    add(texts, 0, "PREPARATION_TOP_HELP", "Prepare for the next fight");
    add(texts, 0, "PREPARATION_TOP_KEYHELP", "keys");
    for (const char* caption : {"Level", "Health", "Power", "Defence", "Profile"}) {
        add(texts, 0, "PLAYERSTATUS", caption);
    }
    add(texts, 0, "PLAYERSTATUSSYS", "Choose a ring slot");
    add(texts, 0, "PLAYER_EQUIPRING_NULL", "No ring");
    add(texts, 0, "PLAYER_EQUIPRING_NULL_HELP", "No ring in this slot");
    add(texts, 0, "PLAYER_EQUIPRING_TITLE", "Rings");
    add(texts, 0, "PLAYERRINGREMOVE", "Take it off");
    for (const char* line : {"Shop", "Money", "Goods"}) {
        add(texts, 0, "SHOP_SYS", line);
    }
    for (const char* line : {"Buy", "", "Total", "Money", "Owned %d/%d"}) {
        add(texts, 0, "SHOP_BUY_SYS", line);
    }
    add(texts, 0, "SHOP_HELP", "Items or rings?");
    add(texts, 0, "SHOP_KEYHELP", "keys");
    add(texts, 0, "SHOP_KEYHELP", "list keys");
    add(texts, 0, "SHOP_BUY_HELP", "How many?");
    add(texts, 0, "SHOP_BUY_KEYHELP", "buy keys");
    add(texts, 0, "UNKNOWN_LISTNAME", "???");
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
    rings[kSampleRing] = {{"Health", kSampleRingHealth, kSampleRingShared}};
    // The others: a little more power, a little less defence.
    for (std::int32_t ring = 1; ring < kRings; ++ring) {
        rings[static_cast<std::size_t>(ring)] = {{"Attack", 1.1f, 1.2f}, {"Defence", 0.1f, 0.2f}};
    }
    return RingBuffDocument(rings);
}

void AddShopContent(StageDataTree& tree) {
    tree.moreDocuments.push_back({"Menu", "Shop", SampleShopPrices()});
    tree.moreDocuments.push_back({"Ring", "Buff", SampleRingBuffs()});
    const std::vector<ScreenWriter::Text> texts = SampleShopTexts();
    tree.boot.texts.insert(tree.boot.texts.end(), texts.begin(), texts.end());
}

} // namespace TestSupport
