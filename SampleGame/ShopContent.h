#pragma once
// The equipment mode's content: the shop's price lists, the rings' buffs, the item maxima, what a cleared
// first chapter opens there (the main menu's equipment entry, the first ring and the first item in the
// shop) and the texts of the preparation panel, the status page and the shop.

#include "SampleGame/Writers/ScreenWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

class StageDataTree;
class UnlockTableWriter;

// The ring a cleared first chapter puts on sale: ring kind 0, the first row of the shop's ring list. Worn,
// it raises the heroine's maximum health to the level's health times kSampleRingHealth (kSampleRingShared
// while another heroine wears one too), her attack by kSampleRingAttack and gives back kSampleRingRegen
// of her maximum health every second.
inline constexpr std::int32_t kSampleRing = 0;
inline constexpr std::int32_t kSampleRingPrice = 300;
inline constexpr float kSampleRingHealth = 1.5f;
inline constexpr float kSampleRingShared = 2.0f;
inline constexpr float kSampleRingAttack = 1.2f;
inline constexpr float kSampleRingRegen = 0.01f;
// The items on sale with it: the cure gem, and the power gem (its strength kSamplePowerGemRate,
// Declarations.h), the second row of the shop's item list.
inline constexpr std::int32_t kSampleItem = 0;
inline constexpr std::int32_t kSampleItemPrice = 50;
inline constexpr std::int32_t kSampleGem = 1;
inline constexpr std::int32_t kSampleGemPrice = 80;
// The rapid gem (the heroine moves faster) and the magic gem (nothing hurts her), the third and fourth
// rows, at their plain prices.
inline constexpr std::int32_t kSampleRapidGem = 2;
inline constexpr std::int32_t kSampleMagicGem = 3;

// Prices by id: items 0 to 5 and rings 0 to 17.
std::int32_t SampleItemPrice(std::int32_t item);
std::int32_t SampleRingPrice(std::int32_t ring);
// The ring names the shop and the status page show ("RING_NAME", category 1).
const char* SampleRingName(std::int32_t ring);

// The unlocks of a stage's result (trigger key 0) once the first chapter has a rank: the equipment entry
// (main menu entry 2), kSampleRing, kSampleItem, kSampleGem, kSampleRapidGem and kSampleMagicGem in the
// shop.
void AddShopUnlocks(UnlockTableWriter& table);

// The texts of the equipment mode's pages: the preparation panel's, the status page's and the shop's
// (category 0), the items' and rings' names (category 1) and the heroines' profiles (category 3).
std::vector<ScreenWriter::Text> SampleShopTexts();

// The price lists ("Menu", "Shop") and the rings' buffs ("Ring", "Buff").
std::vector<std::uint8_t> SampleShopPrices();
std::vector<std::uint8_t> SampleRingBuffs();
// The pause screen's rules for its shop and status pages: the goods panels' icons shown once the sample
// ring is owned ("ui_behavior_script"), and the status page's arrow raised when that count changes
// ("menu_script").
std::vector<std::uint8_t> SampleShopBehaviour();
std::vector<std::uint8_t> SampleShopMenuScript();

// The equipment mode's roads, played after the first chapter's in the same folder: kShopRoad buys the
// ring, wears it and goes on into the next chapter's stage (from frame 2000 or so; she has control
// before kShopRoadFrames); kShopAfterRestartRoad, a later run, opens the status page and then the
// shop's ring list, moves through it, and opens and cancels the first item's purchase dialog.
inline constexpr const char* kShopRoad = "roads/shop.txt";
inline constexpr int kShopRoadFrames = 2720;
inline constexpr const char* kShopAfterRestartRoad = "roads/shop-after-restart.txt";
inline constexpr int kShopAfterRestartFrames = 1960;
std::string ShopRoad();
std::string ShopAfterRestartRoad();
// Rows of a road after a save, from its start to the preparation panel (its entries take the pad from
// frame 1087).
std::string IntoPreparationRoad();

// The buffs' roads, played after the first chapter's in the same folder. kBuffsRoad buys a power gem and
// the ring, wears the ring and goes on into the next chapter's stage, where the zombies close on her; she
// opens the pause at kBuffsPauseAt, before her first slash, uses the gem on the item page, fights the
// field down (from kBuffsFightFrom) and goes back to the menu through the result, which saves, and quits.
// kBuffsAfterRestartRoad, a later run, opens the shop's item list.
inline constexpr const char* kBuffsRoad = "roads/buffs.txt";
inline constexpr int kBuffsPauseAt = 2790;
inline constexpr int kBuffsFightFrom = 3120;
inline constexpr int kBuffsRoadFrames = 4900;
inline constexpr const char* kBuffsAfterRestartRoad = "roads/buffs-after-restart.txt";
inline constexpr int kBuffsAfterRestartFrames = 1320;
std::string BuffsRoad();
std::string BuffsAfterRestartRoad();
// After the first chapter's clear: a rapid gem and a magic gem bought; in the next chapter the pause's item
// page uses the magic gem at kBuffsPauseAt (down onto it), the stick is held forwards from kGemsRunBefore,
// the pause's item page uses the rapid gem at kGemsSecondPause (right twice onto it), and the stick is held
// again from kGemsRunAfter.
inline constexpr const char* kGemsRoad = "roads/gems.txt";
inline constexpr int kGemsRunBefore = kBuffsPauseAt + 460;
inline constexpr int kGemsSecondPause = kBuffsPauseAt + 560;
inline constexpr int kGemsRunAfter = kGemsSecondPause + 460;
inline constexpr int kGemsRunFrames = 40;
inline constexpr int kGemsRoadFrames = kGemsRunAfter + 100;
std::string GemsRoad();
// The same with the rapid gem left unused (the second pause's item page decides on its empty first cell):
// the run to compare with.
inline constexpr const char* kGemsPlainRoad = "roads/gems-plain.txt";
std::string GemsPlainRoad();

// Adds the price lists, the rings' buffs and the texts to the tree.
void AddShopContent(StageDataTree& tree);

} // namespace TestSupport
